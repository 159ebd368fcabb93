// Scalars and arrays: the value class fixed by the name, the element layout
// and selection of arrays, and the builds that must fail without leaving
// anything allocated.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

#include <ybasic/ybasic.h>

#include "engine/yb_errors.h"
#include "storage/yb_variables.h"
#include "streams/yb_streams.h"

#include "test_support.h"

using namespace yb_charspace;

namespace {

using yb_test::describe;
using yb_test::error_of;

// The length counts the terminating NUL, so "N%" gives 3 and an empty name is passed as length 1.
yb_text_view name_of(const char* text) {
    return {text, static_cast<std::uint32_t>(std::char_traits<char>::length(text) + 1)};
}

yb_index_vector vec(std::initializer_list<std::uint32_t> values) {
    return yb_index_vector(values.begin(), static_cast<unsigned>(values.size()));
}

// Drops the NUL that the length counts; a length of 0 would wrap in the subtraction, so the name
// must hold at least its terminator.
std::string text_of(const yb_type_name& name) { return std::string(name.data, name.length - 1); }

constexpr std::uint32_t default_limit = 1u << 26;

TEST(variables, scalar_value_class_follows_the_last_character) {
    // The expected text is the type code, a colon and the printed value: 0 for float, 1 for
    // integer, 2 for string. Only the last character decides, so "%X" is a float and "$%" an
    // integer.
    struct {
        const char* name;
        const char* initial;
    } cases[] = {{"N%", "1:0"}, {"S$", "2:"}, {"X", "0:0"}, {"A1", "0:0"}, {"%X", "0:0"}, {"$%", "1:0"}};
    for (auto& c : cases) {
        yb_varone v(name_of(c.name));
        ASSERT_NE(v.value, nullptr) << c.name;
        EXPECT_EQ(describe(v.value), c.initial) << c.name;
        EXPECT_EQ(v.value_slot(), &v.value);
        EXPECT_EQ(text_of(v.key_text()), c.name);
    }
    // Length 1 is the NUL alone: there is no last character to pick a class from, and the value
    // stays null.
    yb_varone nameless(yb_text_view{"", 1});
    EXPECT_EQ(nameless.value, nullptr);
}

TEST(variables, assignment_converts_into_the_scalar_class) {
    yb_varone n(name_of("N%"));
    // Conversion to the integer class truncates, so 2.9 is stored as 2, not 3.
    yb_float value(2.9f);
    (*n.value_slot())->assign(&value);
    EXPECT_EQ(describe(n.value), "1:2");
    yb_varone s(name_of("S$"));
    // A string target does not turn a number into text; the assignment raises an error instead.
    yb_int one(1);
    EXPECT_EQ(error_of([&] { (*s.value_slot())->assign(&one); }), err_arithmetic_string);
}

TEST(variables, array_elements_start_at_the_initial_value_of_their_class) {
    yb_index_vector dims = vec({3});
    yb_vararray a(name_of("A"), dims, default_limit);
    EXPECT_EQ(dims.length, 0u);  // taken over
    EXPECT_EQ(dims.data, nullptr);
    ASSERT_EQ(a.total, 3u);
    EXPECT_EQ(a.selected, 0u);
    // Indices count from 1 while the selected position counts from 0.
    for (std::uint32_t i = 1; i <= 3; ++i) {
        a.select(vec({i}));
        EXPECT_EQ(a.selected, i - 1);
        EXPECT_EQ(describe(*a.value_slot()), "0:0");
    }
    yb_index_vector sdims = vec({2, 2});
    yb_vararray s(name_of("S$"), sdims, default_limit);
    s.select(vec({2, 2}));
    EXPECT_EQ(describe(*s.value_slot()), "2:");
}

TEST(variables, first_index_varies_fastest) {
    yb_index_vector dims = vec({2, 3});
    yb_vararray b(name_of("B%"), dims, default_limit);
    ASSERT_EQ(b.total, 6u);
    // Each multiplier is the product of the sizes before it, here 1 and 2. Cell (2, 3) is
    // therefore at (2-1)*1 + (3-1)*2 = 5.
    ASSERT_EQ(b.multipliers.length, 2u);
    EXPECT_EQ(b.multipliers.data[0], 1u);
    EXPECT_EQ(b.multipliers.data[1], 2u);
    struct {
        std::uint32_t i, j, linear;
    } cells[] = {{1, 1, 0}, {2, 1, 1}, {1, 2, 2}, {2, 2, 3}, {1, 3, 4}, {2, 3, 5}};
    for (auto& c : cells) {
        b.select(vec({c.i, c.j}));
        EXPECT_EQ(b.selected, c.linear);
        EXPECT_EQ(b.value_slot(), &b.elements->slots[c.linear]);
        // Each cell is its own value: store its linear index there.
        yb_int v(static_cast<std::int32_t>(c.linear));
        (*b.value_slot())->assign(&v);
    }
    b.select(vec({2, 3}));
    EXPECT_EQ(text_of(b.key_text()), "B%5");
    EXPECT_EQ(describe(*b.value_slot()), "1:5");

    yb_index_vector three = vec({4, 5, 6});
    yb_vararray c(name_of("C"), three, default_limit);
    // The third multiplier is 4*5 = 20, so (4, 5, 6) lands on 3*1 + 4*4 + 5*20 = 119, the last of
    // 120 elements.
    EXPECT_EQ(c.multipliers.data[2], 20u);
    c.select(vec({4, 5, 6}));
    EXPECT_EQ(c.selected, 119u);
    EXPECT_EQ(text_of(c.key_text()), "C119");
}

TEST(variables, key_text_of_an_element_is_name_and_linear_index) {
    yb_index_vector dims = vec({3});
    yb_vararray a(name_of("A"), dims, default_limit);
    a.select(vec({3}));
    EXPECT_EQ(text_of(a.key_text()), "A2");
    // The key follows the current selection, so selecting again changes the text from "A2" to
    // "A0".
    a.select(vec({1}));
    yb_type_name key = a.key_text();
    // Three characters: the name, the digit and the NUL.
    EXPECT_EQ(key.length, 3u);
    EXPECT_EQ(text_of(key), "A0");
}

TEST(variables, select_refuses_bad_indices) {
    yb_index_vector dims = vec({3, 2});
    yb_vararray a(name_of("A"), dims, default_limit);
    // Each index is held against its own size, not just the resulting position: (4, 1) would give
    // position 3, which lies inside the six elements, yet it is refused. A negative index arrives
    // as a huge unsigned number and so counts as too big, not as zero.
    struct {
        yb_index_vector indices;
        std::int32_t error;
    } cases[] = {
        {vec({1}), err_dimension_count},
        {vec({1, 1, 1}), err_dimension_count},
        {vec({0, 1}), err_zero_index},
        {vec({1, 0}), err_zero_index},
        {vec({4, 1}), err_dimension_too_big},
        {vec({1, 3}), err_dimension_too_big},
        {vec({static_cast<std::uint32_t>(-1), 1}), err_dimension_too_big},  // A(-1, 1)
    };
    for (auto& c : cases) EXPECT_EQ(error_of([&] { a.select(c.indices); }), c.error);
    // A refused selection leaves the array usable: (3, 2) gives 2*1 + 1*3 = 5.
    a.select(vec({3, 2}));
    EXPECT_EQ(a.selected, 5u);
}

TEST(variables, array_build_refuses_sizes_of_zero_or_below) {
    for (auto sizes : {vec({0}), vec({static_cast<std::uint32_t>(-2)}), vec({3, 0}),
                       vec({1u << 31, 2})}) {  // 2^31 reads as a negative size
        yb_index_vector dims(sizes);
        yb_vararray* built = nullptr;
        // When the constructor throws, new frees the object's memory and the members already built
        // are destroyed, but the array's own destructor does not run. Whatever the constructor
        // allocates must therefore already belong to a member.
        EXPECT_EQ(error_of([&] { built = new yb_vararray(name_of("A"), dims, default_limit); }),
                  err_negative_dimension);
        EXPECT_EQ(built, nullptr);  // the sanitizer build checks nothing leaked
    }
}

TEST(variables, array_build_refuses_counts_that_wrap_or_exceed_the_limit) {
    // With the limit at UINT32_MAX only detection of the wrap itself can refuse a size: 65536 *
    // 65537 wraps to 65536, which a comparison made after a 32-bit multiplication would accept.
    struct {
        yb_index_vector sizes;
        std::uint32_t limit;
    } cases[] = {
        {vec({65536, 65536}), UINT32_MAX},        // 2^32 would wrap to 0
        {vec({65536, 65537}), UINT32_MAX},        // would wrap to 65536
        {vec({2, 65536, 65536, 2}), UINT32_MAX},  // far beyond, then a later size
        {vec({8193, 8192}), default_limit},       // one row beyond 2^26
        {vec({10, 10}), 99},
    };
    for (auto& c : cases) {
        yb_vararray* built = nullptr;
        EXPECT_EQ(error_of([&] { built = new yb_vararray(name_of("A"), c.sizes, c.limit); }),
                  err_dimension_too_big);
        EXPECT_EQ(built, nullptr);
    }
    // The limit is inclusive: 100 elements pass with a limit of 100, while 99 refuses them above.
    yb_index_vector at_limit = vec({10, 10});
    yb_vararray exactly(name_of("A%"), at_limit, 100);
    EXPECT_EQ(exactly.total, 100u);
}

TEST(variables, a_zero_size_anywhere_wins_over_a_count_too_big) {
    // The first two sizes already exceed the count, so that error may only be reported once the
    // later sizes have been checked for zero.
    yb_index_vector dims = vec({65536, 65536, 0});
    EXPECT_EQ(error_of([&] { yb_vararray a(name_of("A"), dims, UINT32_MAX); }), err_negative_dimension);
}

TEST(variables, a_nameless_array_has_no_values) {
    yb_index_vector dims = vec({2});
    yb_vararray a(yb_text_view{"", 1}, dims, default_limit);
    // Layout and selection work without a name; it is the selected slot that holds null.
    a.select(vec({2}));
    EXPECT_EQ(*a.value_slot(), nullptr);
}

TEST(variables, new_value_for_name_by_suffix) {
    const yb_value_ptr v = new_value_for_name(name_of("Q$"));
    EXPECT_EQ(v->type_code(), type_string);
    // An empty view with a null pointer gives no value.
    EXPECT_EQ(new_value_for_name(yb_text_view{nullptr, 0}), nullptr);
}

// The reader takes a NUL byte as a name character: a name ending in one is a
// float's (its last character is neither "%" nor "$"), never one without a value.
TEST(variables, a_name_ending_in_a_nul_byte_is_a_float) {
    // The length of 4 takes the second NUL as the terminator, which leaves the first one as the
    // last character of the name.
    const char text[] = {'T', '$', '\0', '\0'};
    const yb_value_ptr v = new_value_for_name(yb_text_view{text, 4});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type_code(), type_float);
    std::ostringstream out;
    std::istringstream in;
    const char source[] = "T$\0\0 = 1\nA = 2\n";
    // The explicit length keeps the NUL bytes, where construction from a plain C string would stop
    // at the first; the subtraction drops the literal's own terminator.
    std::istringstream program(std::string(source, sizeof source - 1));
    yb_ybasic engine(&out, &in);
    engine.load(&program);
    // Reaching the end shows that the class was not taken from "$", since storing 1 in a string
    // would have raised an error.
    EXPECT_EQ(engine.run(), ENDFILEEND);
}

}  // namespace
