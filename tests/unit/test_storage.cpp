// The engine's own containers and name tables: exact-size texts, the cursor
// list and stack, the bucket hash and the table operations.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/yb_containers.h"
#include "storage/yb_name_table.h"

using namespace yb_charspace;

namespace {

// Drives texts, lists, stacks and name tables directly and checks not only their results but also
// their links, cursors, counts and arrays. This helper turns a literal into the view that lookups
// take; its length counts the closing zero, as a yb_type_name's does, so the two can match byte
// for byte. List tests read the nodes through contents and expect_consistent, which leave the
// cursor alone. Table tests store element objects, whose constructor and destructor keep one
// static count; a test that compares this count with a number relies on every earlier table having
// destroyed its elements.
yb_text_view name_of(const char* text) {
    return {text, static_cast<std::uint32_t>(std::char_traits<char>::length(text) + 1)};
}

// --- texts ---------------------------------------------------------------------

TEST(texts, default_name_holds_no_array_and_copies_as_such) {
    // Length 0 with no array is a state of its own, distinct from the empty text "", whose length
    // is 1 because the closing zero is stored. A copy must keep that state, and c_str must still
    // give a readable empty string although data is null.
    yb_type_name empty;
    EXPECT_EQ(empty.length, 0u);
    EXPECT_EQ(empty.data, nullptr);
    yb_type_name copy(empty);
    EXPECT_EQ(copy.length, 0u);
    EXPECT_EQ(copy.data, nullptr);
    EXPECT_TRUE(empty.equal(copy));
    EXPECT_STREQ(empty.c_str(), "");
}

TEST(texts, copies_are_exact_and_independent) {
    yb_type_name ab("AB");
    ASSERT_EQ(ab.length, 3u);
    // The length of 3 is passed to both strings because a plain construction from a C string would
    // stop at the zero, and the closing zero is part of what is compared here.
    EXPECT_EQ(std::string(ab.data, 3), std::string("AB\0", 3));
    yb_type_name copy(ab);
    EXPECT_NE(copy.data, ab.data);
    EXPECT_TRUE(copy.equal(ab));
    // Writing through the copy shows that each name has its own array: the original still starts
    // with A, and the two names now differ.
    copy.data[0] = 'X';
    EXPECT_EQ(ab.data[0], 'A');
    EXPECT_TRUE(copy.differ(ab));

    const char* before = ab.data;
    // A copy that released the old array before reading the source would lose the text here, since
    // source and target are the same object. The unchanged pointer shows that the array was not
    // even replaced.
    ab.copy_from(ab);  // copying onto itself changes nothing
    EXPECT_EQ(ab.data, before);
    EXPECT_EQ(ab.length, 3u);

    yb_type_name from_view(name_of("X1%"));
    EXPECT_EQ(from_view.length, 4u);
    EXPECT_STREQ(from_view.c_str(), "X1%");
}

TEST(texts, bounded_copy_keeps_at_most_4095_characters) {
    std::string long_text(5000, 'z');
    // Of the 5000 characters 4095 are kept, at indexes 0 to 4094, and the closing zero takes index
    // 4095, which makes the length 4096. The text of exactly 4095 characters below reaches the
    // same length without losing any.
    yb_type_name bounded(long_text.c_str());
    EXPECT_EQ(bounded.length, 4096u);
    EXPECT_EQ(bounded.data[4094], 'z');
    EXPECT_EQ(bounded.data[4095], '\0');
    std::string exact(4095, 'y');
    EXPECT_EQ(yb_type_name(exact.c_str()).length, 4096u);
    EXPECT_EQ(yb_type_name("").length, 1u);
}

TEST(texts, equality_is_by_length_and_bytes_case_sensitive) {
    // Each pair is tried with equal and with differ, which must give opposite answers. "A" and
    // "A%" already differ in length, 2 against 3, while "AB" and "AC" have the same length and
    // differ only in a byte.
    struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {{"A", "A", true}, {"A", "a", false}, {"A", "A%", false}, {"AB", "AC", false}, {"", "", true}};
    for (auto& c : cases) {
        EXPECT_EQ(yb_type_name(c.a).equal(yb_type_name(c.b)), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(yb_type_name(c.a).differ(yb_type_name(c.b)), !c.equal) << c.a << " " << c.b;
    }
}

TEST(texts, append_and_take) {
    yb_index_vector dims;
    const std::uint32_t first[] = {2, 3};
    const std::uint32_t more[] = {4};
    dims.append(first, 2);
    dims.append(more, 1);
    ASSERT_EQ(dims.length, 3u);
    EXPECT_EQ(dims.data[2], 4u);
    yb_index_vector taken;
    // take moves the array instead of copying it. The source must end with length 0 and a null
    // pointer, or two vectors would own the same array and both release it.
    taken.take(dims);
    EXPECT_EQ(dims.length, 0u);
    EXPECT_EQ(dims.data, nullptr);
    EXPECT_EQ(taken.length, 3u);
    // Appending nothing from a null pointer is allowed: a filled vector keeps its three entries,
    // and an empty one gets no array.
    taken.append(nullptr, 0);
    EXPECT_EQ(taken.length, 3u);
    yb_index_vector none;
    none.append(nullptr, 0);
    EXPECT_EQ(none.data, nullptr);  // a result of length 0 has no array
}

// --- lists and stacks ---------------------------------------------------------------

using text_list = mlist<std::string, unsigned>;

// The list is a circle, so no null link ends the walk; count alone decides when to stop. Following
// the nodes directly, rather than calling seek, leaves the cursor where the test put it.
std::vector<std::string> contents(text_list& list) {
    std::vector<std::string> out;
    auto* n = list.first;
    for (unsigned k = 0; k < list.count; ++k, n = n->next) out.push_back(n->value);
    return out;
}

// The circle must be closed both ways and the cursor must stand at index.
void expect_consistent(text_list& list) {
    // An empty list has exactly one valid form: null first, null cursor and index 0. Returning
    // here also keeps the walk below from following a null first node.
    if (list.count == 0) {
        EXPECT_EQ(list.first, nullptr);
        EXPECT_EQ(list.current, nullptr);
        EXPECT_EQ(list.index, 0u);
        return;
    }
    auto* n = list.first;
    for (unsigned k = 0; k < list.count; ++k, n = n->next) {
        EXPECT_EQ(n->next->prev, n);
        if (k == list.index) {
            EXPECT_EQ(n, list.current);
        }
    }
    // After count steps the walk must be back at the first node. A stale count or a node left in
    // the circle after a removal would make it stop somewhere else.
    EXPECT_EQ(n, list.first);
}

TEST(lists, insert_goes_before_the_cursor) {
    text_list list;
    list.insert("a");
    EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(list.index, 0u);
    EXPECT_EQ(list.first, list.current);
    EXPECT_EQ(list.first->next, list.first);
    EXPECT_EQ(list.first->prev, list.first);
    // "b" lands in front of "a", where the cursor stands. The cursor stays on "a", so its index
    // has to grow from 0 to 1 although the node it points to has not changed.
    list.insert("b");
    EXPECT_EQ(contents(list), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(list.index, 1u);
    EXPECT_EQ(list.current->value, "a");
    expect_consistent(list);
}

TEST(lists, remove_moves_the_cursor_to_successor_or_new_last) {
    text_list list;
    for (const char* v : {"c", "b", "a"}) {
        // The cursor stays on the old element after an insert, so it must return to the front each
        // time. Without the seek, "a" would go in front of "c", where the cursor still stood, and
        // the list would read b, a, c.
        list.seek(0);
        list.insert(v);
    }
    ASSERT_EQ(contents(list), (std::vector<std::string>{"a", "b", "c"}));
    // Index 2 is the last of three, so the removed node has no successor in the list's order. The
    // cursor falls back to the new last element, index 1, and does not wrap round to the first.
    list.seek(2);
    std::string gone;
    EXPECT_TRUE(list.remove(&gone));
    EXPECT_EQ(gone, "c");
    EXPECT_EQ(list.index, 1u);
    EXPECT_EQ(list.current->value, "b");
    expect_consistent(list);

    // Removing the first element moves both first and the cursor to the successor "b", and the
    // index stays 0.
    list.seek(0);
    EXPECT_TRUE(list.remove());
    EXPECT_EQ(list.first->value, "b");
    EXPECT_EQ(list.current, list.first);
    EXPECT_EQ(list.index, 0u);

    EXPECT_TRUE(list.remove());
    EXPECT_EQ(list.count, 0u);
    expect_consistent(list);
    EXPECT_FALSE(list.remove(&gone));
    list.seek(3);  // nothing to walk on
    expect_consistent(list);
}

TEST(lists, seek_reaches_every_target_from_every_cursor) {
    text_list list;
    const unsigned n = 7;
    // The test comes before the decrement, so k takes the values 6 down to 0 and the unsigned
    // counter never has to be negative to end the loop. Inserting at the front in falling order
    // leaves each element's value equal to its index.
    for (unsigned k = n; k-- > 0;) {
        list.seek(0);
        list.insert(std::to_string(k));
    }
    for (unsigned from = 0; from < n; ++from) {
        // The targets run three past the end. With seven elements, targets 7, 8 and 9 must all
        // stop at index 6, the last, instead of going round the circle.
        for (unsigned to = 0; to < n + 3; ++to) {
            list.seek(from);
            list.seek(to);
            unsigned expected = to < n ? to : n - 1;
            ASSERT_EQ(list.index, expected) << from << " -> " << to;
            ASSERT_EQ(list.current->value, std::to_string(expected)) << from << " -> " << to;
        }
    }
    expect_consistent(list);
}

// A copy that throws while an insert takes the value leaves the list as it
// was and its node owned (the sanitizer build reports a leak), whether the
// node is new or the spare one a remove kept.
TEST(lists, a_throwing_copy_leaves_the_list_unchanged) {
    // Only the assignment throws. The copy constructor does not, so a value marked to throw can
    // still be built and handed to insert, and the failure comes at the moment the value is stored
    // in its node. Declaring the copy operations also leaves the type without move operations that
    // could get round the throw.
    struct fragile {
        bool throws = false;
        fragile() = default;
        explicit fragile(bool t) : throws(t) {}
        fragile(const fragile& other) : throws(other.throws) {}
        fragile& operator=(const fragile& other) {
            if (other.throws) throw std::runtime_error("copy");
            throws = other.throws;
            return *this;
        }
    };
    mlist<fragile, unsigned> list;
    list.insert(fragile(false));
    EXPECT_THROW(list.insert(fragile(true)), std::runtime_error);  // a new node
    EXPECT_EQ(list.count, 1u);
    // This second good element exists only to be removed: its node is then kept as the spare, so
    // the next failing insert takes the other path, the one that allocates nothing.
    list.insert(fragile(false));
    ASSERT_TRUE(list.remove());  // its node becomes the spare
    EXPECT_THROW(list.insert(fragile(true)), std::runtime_error);
    EXPECT_EQ(list.count, 1u);
    EXPECT_EQ(list.first, list.current);
    EXPECT_EQ(list.first->next, list.first);
}

TEST(lists, stack_pops_in_reverse_order) {
    mstack<std::string, unsigned> stack;
    for (const char* v : {"A", "B", "C"}) {
        stack.push(v);
        EXPECT_EQ(stack.current, stack.first);
        EXPECT_EQ(stack.index, 0u);
    }
    EXPECT_EQ(stack.count, 3u);
    std::string top;
    for (const char* v : {"C", "B", "A"}) {
        ASSERT_TRUE(stack.pop(&top));
        EXPECT_EQ(top, v);
        if (stack.count) {
            EXPECT_EQ(stack.current, stack.first);
        }
    }
    EXPECT_FALSE(stack.pop(&top));
    stack.push("left for the destructor");
}

TEST(lists, stack_in_place_reuses_the_dropped_node_within_the_budget) {
    mstack<int, unsigned> stack;
    yb_memory_meter meter;
    current_memory_meter = &meter;
    stack.push_in_place([](int& v) noexcept { v = 1; });
    // The charge for one node is measured rather than written as a number, so the test does not
    // depend on the node's size.
    const std::uint64_t one_node = meter.in_use;
    ASSERT_GT(one_node, 0u);
    // Room for the one node only: a second push is refused, the stack as it was.
    meter.set_budget(one_node);
    EXPECT_ANY_THROW(stack.push_in_place([](int& v) noexcept { v = 2; }));
    EXPECT_EQ(stack.count, 1u);
    EXPECT_EQ(stack.first->value, 1);
    EXPECT_EQ(stack.first->next, stack.first);
    // A dropped top's node serves the next push, which charges nothing.
    stack.drop_top();
    EXPECT_EQ(stack.count, 0u);
    EXPECT_EQ(stack.first, nullptr);
    // Pushing 3 takes the spare node, so the meter still shows one node. The budget of 0 then
    // lifts the limit, because pushing 4 needs a second node. Before 5 goes in, 4 is dropped and
    // its node is reused, which leaves 5 above 3 for the pops below.
    for (int v : {3, 4, 5}) {
        if (v == 5) stack.drop_top();
        stack.push_in_place([v](int& slot) noexcept { slot = v; });
        EXPECT_EQ(stack.current, stack.first);
        EXPECT_EQ(stack.index, 0u);
        if (v == 3) {
            EXPECT_EQ(meter.in_use, one_node);
            meter.set_budget(0);
        }
    }
    int top = 0;
    for (int v : {5, 3}) {
        ASSERT_TRUE(stack.pop(&top));
        EXPECT_EQ(top, v);
    }
    EXPECT_EQ(stack.count, 0u);
    // clear also releases nodes kept for reuse, so the meter returns to 0. It has to run while the
    // meter is still current: meter is declared after stack and is therefore destroyed first, and
    // the stack's destructor must not find a pointer to it.
    stack.clear();
    EXPECT_EQ(meter.in_use, 0u);
    current_memory_meter = nullptr;
}

// --- name tables ----------------------------------------------------------------

struct element : yb_type_name {
    // Counts the elements that exist now. Copying is deleted, so the one constructor and the
    // destructor are the only places that change the count, and it shows directly whether a table
    // destroyed what it owned.
    static int alive;
    int tag;
    element(const char* name, int t) : yb_type_name(name), tag(t) { ++alive; }
    element(const element&) = delete;
    element& operator=(const element&) = delete;
    ~element() { --alive; }
};
int element::alive = 0;

TEST(name_tables, hash_mixes_first_character_last_two_and_length) {
    struct {
        const char* name;
        // The hashes fit the sum of the first character, the last two, the length with its closing
        // zero, and 1, modulo 256. For "X1%" that is 88 + 49 + 37 + 4 + 1 = 179; "ab" gives 296,
        // so 40. Each bucket is the hash modulo 111, which takes 179 to 68 and 228 to 6.
        unsigned hash, bucket;
    } cases[] = {{"A", 133, 22},    {"AB", 200, 89},   {"X1%", 179, 68}, {"ab", 40, 40},
                 {"AXYZB", 228, 6}, {"AQRZB", 228, 6}, {"", 2, 2}};
    mhashtable<element> table;
    for (auto& c : cases) {
        EXPECT_EQ(key_hash(name_of(c.name)), c.hash) << c.name;
        EXPECT_EQ(&table.bucket_for(name_of(c.name)) - table.buckets.get(), c.bucket) << c.name;
    }
    EXPECT_EQ(key_hash(yb_text_view{nullptr, 0}), 1u);
    EXPECT_EQ(key_hash(std::int32_t{257}), key_hash(std::int32_t{1}));
    EXPECT_EQ(key_hash(std::int32_t{-1}), 255u);
}

TEST(name_tables, keys_differ_by_case_suffix_and_bytes) {
    mhashtable<element> table;
    const char* names[] = {"A", "a", "A%", "A$", "AXYZB", "AQRZB"};
    int tag = 0;
    for (const char* n : names) table.insert_front(std::make_unique<element>(n, tag++));
    EXPECT_NE(&table.bucket_for(name_of("A")), &table.bucket_for(name_of("a")));
    tag = 0;
    for (const char* n : names) {
        element* found = table.find(name_of(n));
        ASSERT_NE(found, nullptr) << n;
        EXPECT_EQ(found->tag, tag++) << n;
    }
    // Neither miss shares a bucket with a stored name: "B" hashes to 135 and so to bucket 24,
    // "AXYZC" to 229 and so to bucket 7.
    EXPECT_EQ(table.find(name_of("B")), nullptr);
    EXPECT_EQ(table.find(name_of("AXYZC")), nullptr);
    table.clear();
    EXPECT_EQ(element::alive, 0);
}

TEST(name_tables, find_on_a_miss_changes_nothing) {
    mhashtable<element> table;
    EXPECT_EQ(table.find(name_of("A")), nullptr);
    table.insert_front(std::make_unique<element>("AXYZB", 1));
    table.insert_front(std::make_unique<element>("AQRZB", 2));
    auto& bucket = table.bucket_for(name_of("AXYZB"));
    ASSERT_EQ(bucket.count, 2u);
    ASSERT_NE(table.find(name_of("AXYZB")), nullptr);  // the cursor now stands on it
    EXPECT_EQ(bucket.index, 1u);
    // "AWWZB" also hashes to 228, because the second and third characters do not count. The search
    // therefore walks past both stored names and must still leave the cursor at index 1, on
    // "AXYZB".
    EXPECT_EQ(table.find(name_of("AWWZB")), nullptr);  // same bucket, no match
    EXPECT_EQ(bucket.index, 1u);
    EXPECT_EQ(bucket.current->value, static_cast<void*>(table.find(name_of("AXYZB"))));
    table.clear();
}

TEST(name_tables, replace_hands_back_the_old_element_and_puts_the_new_first) {
    mhashtable<element> table;
    table.insert_front(std::make_unique<element>("AXYZB", 1));
    table.insert_front(std::make_unique<element>("AQRZB", 2));
    EXPECT_EQ(table.replace(std::make_unique<element>("B", 3)), nullptr);
    // Ownership of the displaced element passes to the caller, who destroys it. The bucket still
    // holds two elements afterwards, with the new one in front of "AQRZB" rather than in the old
    // one's place.
    std::unique_ptr<element> displaced = table.replace(std::make_unique<element>("AXYZB", 4));
    ASSERT_NE(displaced, nullptr);
    EXPECT_EQ(displaced->tag, 1);
    displaced.reset();
    auto& bucket = table.bucket_for(name_of("AXYZB"));
    ASSERT_EQ(bucket.count, 2u);
    EXPECT_EQ(static_cast<element*>(bucket.first->value)->tag, 4);
    EXPECT_EQ(table.find(name_of("AXYZB"))->tag, 4);
    EXPECT_EQ(table.find(name_of("AQRZB"))->tag, 2);
    table.clear();
    EXPECT_EQ(element::alive, 0);
}

TEST(name_tables, newest_element_comes_first_in_its_bucket) {
    mhashtable<element> table;
    table.insert_front(std::make_unique<element>("AXYZB", 1));
    // This lookup puts the bucket's cursor on "AXYZB". The next insert must go to the front of the
    // bucket wherever the cursor was left.
    table.find(name_of("AXYZB"));
    table.insert_front(std::make_unique<element>("AQRZB", 2));
    auto& bucket = table.bucket_for(name_of("AQRZB"));
    EXPECT_EQ(static_cast<element*>(bucket.first->value)->tag, 2);
    std::unique_ptr<element> taken = table.take(name_of("AQRZB"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(bucket.count, 1u);
    EXPECT_EQ(table.take(name_of("AQRZB")), nullptr);
    table.clear();
}

TEST(name_tables, the_destructor_destroys_what_is_left) {
    {
        mhashtable<element> table;
        table.insert_front(std::make_unique<element>("A", 1));
        table.insert_front(std::make_unique<element>("B", 2));
        EXPECT_EQ(element::alive, 2);
    }
    EXPECT_EQ(element::alive, 0);
}

TEST(name_tables, clear_destroys_every_element) {
    mhashtable<element> table;
    for (int k = 0; k < 500; ++k) {
        std::string name = "V" + std::to_string(k);
        table.insert_front(std::make_unique<element>(name.c_str(), k));
    }
    EXPECT_EQ(element::alive, 500);
    int visited = 0;
    table.for_each([&](element*) { ++visited; });
    EXPECT_EQ(visited, 500);
    table.clear();
    EXPECT_EQ(element::alive, 0);
    EXPECT_EQ(table.find(name_of("V7")), nullptr);
    // clear empties the buckets but keeps their array, so they can still be read here.
    for (unsigned b = 0; b < table.bucket_count; ++b) EXPECT_EQ(table.buckets[b].count, 0u);
}

TEST(name_tables, a_light_table_has_no_buckets_until_used_and_grows_to_its_full_count) {
    mhashtable<element> table(name_table_buckets, light_table_buckets);
    EXPECT_EQ(table.buckets, nullptr);
    EXPECT_EQ(table.find(name_of("A")), nullptr);
    EXPECT_EQ(table.take(name_of("A")), nullptr);
    int visited = 0;
    table.for_each([&](element*) { ++visited; });
    table.clear();
    EXPECT_EQ(visited, 0);
    EXPECT_EQ(table.buckets, nullptr) << "no lookup, removal, walk or clear allocates";

    // Exactly this many elements still fit in the small array; the next insert makes the table
    // move to its full bucket count. The loops after it show that the elements moved along with
    // their tags.
    const unsigned small_load = light_table_buckets * light_table_load;
    for (unsigned k = 0; k < small_load; ++k)
        table.insert_front(std::make_unique<element>(("V" + std::to_string(k)).c_str(), static_cast<int>(k)));
    EXPECT_EQ(table.bucket_count, light_table_buckets);
    table.insert_front(std::make_unique<element>("LAST", -1));
    EXPECT_EQ(table.bucket_count, name_table_buckets);
    EXPECT_EQ(table.size(), small_load + 1);
    for (unsigned k = 0; k < small_load; ++k) {
        // The view points into a temporary string, which lives until the end of this statement.
        // The lookup is over by then, and the element found owns its own copy of the name.
        element* found = table.find(name_of(("V" + std::to_string(k)).c_str()));
        ASSERT_NE(found, nullptr) << k;
        EXPECT_EQ(found->tag, static_cast<int>(k));
    }
    EXPECT_EQ(table.find(name_of("LAST"))->tag, -1);

    // Line numbers crowd a few buckets: the index built after the growth finds them all.
    for (int n = 1000; n < 4000; ++n) table.insert_front(std::make_unique<element>(std::to_string(n).c_str(), n));
    EXPECT_TRUE(table.indexed());
    for (int n = 1000; n < 4000; n += 37) ASSERT_EQ(table.find(name_of(std::to_string(n).c_str()))->tag, n);
    EXPECT_EQ(table.replace(std::make_unique<element>("1234", 0))->tag, 1234);
    // "V3" was put in by the first loop, so this step needs small_load to be greater than 3.
    EXPECT_TRUE(table.erase(name_of("V3")));
    EXPECT_EQ(table.find(name_of("V3")), nullptr);
    table.clear();
    EXPECT_EQ(element::alive, 0);
}

}  // namespace

namespace {

TEST(name_tables, crowded_buckets_keep_every_operation_exact) {
    // Four-digit line numbers share few buckets: the hash sees only the first
    // digit, the last two and the length.
    mhashtable<element> table;
    std::vector<std::string> names;
    for (int n = 1000; n < 4000; ++n) names.push_back(std::to_string(n));
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(table.find(name_of(names[i].c_str())), nullptr);
        table.insert_front(std::make_unique<element>(names[i].c_str(), static_cast<int>(i)));
    }
    // "1234" shares its bucket with every number whose first and last two digits add up to 8,
    // whatever the second digit is. With first digits 1 to 3 that is 8, 7 and 6 digit pairs times
    // ten, or 210 elements.
    auto& bucket = table.bucket_for(name_of("1234"));
    ASSERT_GT(bucket.count, mhashtable<element>::crowded_bucket);

    for (std::size_t i = 0; i < names.size(); i += 7) {
        element* found = table.find(name_of(names[i].c_str()));
        ASSERT_NE(found, nullptr) << names[i];
        EXPECT_EQ(found->tag, static_cast<int>(i));
        auto& b = table.bucket_for(name_of(names[i].c_str()));
        // However the match was found, the bucket must look as if it had been walked to: the
        // cursor on the match and the index equal to its distance from the first node. The walk
        // below counts that distance independently.
        EXPECT_EQ(b.current->value, static_cast<void*>(found)) << "the cursor stands on the match";
        auto* walk = b.first;
        for (unsigned k = 0; k < b.index; ++k) walk = walk->next;
        EXPECT_EQ(walk, b.current) << "the index is the match's position";
    }
    const unsigned before = bucket.index;
    EXPECT_EQ(table.find(name_of("9999")), nullptr);
    EXPECT_EQ(table.find(name_of("1234x")), nullptr);
    EXPECT_EQ(bucket.index, before);

    std::unique_ptr<element> displaced = table.replace(std::make_unique<element>("1234", -1));
    ASSERT_NE(displaced, nullptr);
    // Tags are positions in names, which starts at 1000, so "1234" carries 234.
    EXPECT_EQ(displaced->tag, 234);
    displaced.reset();
    EXPECT_EQ(table.find(name_of("1234"))->tag, -1);
    EXPECT_EQ(static_cast<element*>(bucket.first->value)->tag, -1);

    EXPECT_TRUE(table.erase(name_of("2000")));
    EXPECT_FALSE(table.erase(name_of("2000")));
    EXPECT_EQ(table.find(name_of("2000")), nullptr);

    table.clear();
    EXPECT_EQ(element::alive, 0);
    // Neither the buckets nor a lookup index built for crowded ones may still answer with a
    // destroyed element, and the same name must be usable again after the clear.
    EXPECT_EQ(table.find(name_of("1500")), nullptr);
    table.insert_front(std::make_unique<element>("1500", 1));
    EXPECT_EQ(table.find(name_of("1500"))->tag, 1);
    table.clear();
}

}  // namespace
