// Host access to variables and arrays by the text a program would write:
// writing and reading scalars and elements, the type and size queries, the
// errors that propagate, and host access from inside a running callback.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <ybasic/ybasic.h>

#include "test_support.h"

using namespace yb_charspace;

namespace {

// The engine is built from the addresses of out and in, so both are declared before it: members
// are constructed in declaration order and destroyed in reverse, which keeps the streams alive for
// as long as the engine is.
struct test_engine {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine{&out, &in};
    std::istringstream program;

    // Variables and arrays outlive a call, so a test can write from the host, run a text that
    // prints, and then run another; the output piles up in out as well. The ASSERT leaves this
    // function alone, not the calling test.
    void run(const std::string& text) {
        // Loading the previous text can leave the stream at end of file, and str() replaces the
        // buffer without resetting that state, so the flags are cleared first.
        program.clear();
        program.str(text);
        engine.load(&program);
        ASSERT_EQ(ENDFILEEND, engine.run());
    }
};

using yb_test::error_of;

// Ignores its arguments and gives a constant, so an index such as USER_FUN2%()-1 has the known
// value 2.
std::int32_t three(yb_ybasic*, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                   const float*, const std::int32_t*, const char*) {
    return 3;
}

// Counts by walking the engine's table of scalars. Arrays are not part of it: after X = 1 and DIM
// A(3) the result is 1. Tests use it to show that a refused text left no variable behind.
int scalar_count(yb_ybasic& engine) {
    int count = 0;
    engine.scalars.for_each([&](yb_varone*) { ++count; });
    return count;
}

TEST(host_access, writes_and_reads_scalars_keeping_their_class) {
    test_engine t;
    EXPECT_TRUE(t.engine.writevar("VARFORUSERFUN1", 3.62f));
    float value = 0.0f;
    EXPECT_TRUE(t.engine.readvar("VARFORUSERFUN1", value));
    EXPECT_EQ(3.62f, value);
    EXPECT_EQ(type_float, t.engine.identvar("VARFORUSERFUN1"));

    // The % suffix makes the new variable an integer, so 2.7 is cut to 2 on the way in and the
    // float read gives 2.0.
    EXPECT_TRUE(t.engine.writevar("N%", 2.7f));
    EXPECT_TRUE(t.engine.readvar("N%", value));
    EXPECT_EQ(2.0f, value);
    EXPECT_EQ(type_int, t.engine.identvar("N%"));

    EXPECT_TRUE(t.engine.writevar("S$", "some text"));
    EXPECT_EQ(type_string, t.engine.identvar("S$"));

    // Blanks around the name are passed over.
    EXPECT_TRUE(t.engine.writevar("  N%\t ", 5.0f));
    EXPECT_TRUE(t.engine.readvar(" N%", value));
    EXPECT_EQ(5.0f, value);
    // VARFORUSERFUN1, N% and S$ make three: the names written with blanks reached the existing N%
    // and did not create others.
    EXPECT_EQ(3, scalar_count(t.engine));
}

// The overloads beyond float, int and C text: strings, every integer type
// (one beyond the int range arrives as its nearest float), long double, and
// the wide reads.
TEST(host_access, overloads_of_other_types_convert_as_an_assignment_would) {
    test_engine t;
    EXPECT_TRUE(t.engine.writevar("S$", std::string("from std::string")));
    // The view covers the first 6 characters and no NUL follows them, so the write has to go by
    // the length. Reading on to a terminator would store the rest of the literal too.
    EXPECT_TRUE(t.engine.writevar("V$", std::string_view("a view, cut here", 6)));
    // The length 14 takes in the NUL in the middle and the literal's own terminator, so the string
    // object really carries the characters after "up to". The same kind of text passed as a plain
    // pointer, below, simply ends at its first NUL.
    EXPECT_FALSE(t.engine.writevar("Z$", std::string("up to\0the NUL", 14)));  // no NUL inside a string
    EXPECT_TRUE(t.engine.writevar("Z$", "a C text: up to\0the NUL"));
    EXPECT_TRUE(t.engine.writevar("U%", 7u));
    EXPECT_TRUE(t.engine.writevar("L%", -9L));
    EXPECT_TRUE(t.engine.writevar("C%", std::size_t(12)));
    EXPECT_TRUE(t.engine.writevar("B%", std::int8_t(-3)));
    // 5000000000 does not fit a 32-bit variable. It goes through float, and W% then holds
    // -2147483648, while W without a suffix keeps 5e+09.
    EXPECT_TRUE(t.engine.writevar("W%", std::int64_t(5000000000)));
    EXPECT_TRUE(t.engine.writevar("W", std::int64_t(5000000000)));
    // The cast gives 2^64 - 1, whose nearest float is 2^64, printed as 1.84467e+19.
    EXPECT_TRUE(t.engine.writevar("M", std::uint64_t(-1)));
    // An unsigned value that still fits the int range is stored exactly; through float it would
    // have been rounded to 2147483648.
    EXPECT_TRUE(t.engine.writevar("H%", 2147483647u));
    EXPECT_TRUE(t.engine.writevar("D", 2.5L));
    // A semicolon puts nothing between the items, so 7, -9, 12 and -3 come out as 7-912-3. The
    // quoted bars and blanks keep the other values apart.
    t.run("PRINT S$; '|'; V$; '|'; Z$\nPRINT U%; L%; C%; B%\nPRINT W%; ' '; W; ' '; M\nPRINT H%; ' '; D\n");
    EXPECT_EQ("from std::string|a view|a C text: up to\n7-912-3\n-2147483648 5e+09 1.84467e+19\n2147483647 2.5\n",
              t.out.str());

    double wide = 0;
    EXPECT_TRUE(t.engine.readvar("D", wide));
    EXPECT_EQ(2.5, wide);
    EXPECT_TRUE(t.engine.readvar("H%", wide));
    EXPECT_EQ(2147483648.0, wide);  // through float, as the float overload gives it
    std::int64_t whole = 0;
    EXPECT_TRUE(t.engine.readvar("L%", whole));
    EXPECT_EQ(-9, whole);
    EXPECT_TRUE(t.engine.readvar("D", whole));
    EXPECT_EQ(2, whole);
    // A string variable is handled differently by the two reads: the integer one answers false,
    // the floating one raises the error.
    EXPECT_FALSE(t.engine.readvar("S$", whole));
    EXPECT_EQ(err_arithmetic_string, error_of([&] { t.engine.readvar("S$", wide); }));
}

// A character is no number: the overload that would take one is deleted.
template <class Value, class = void>
struct writes : std::false_type {};
// This specialization is chosen when the call writevar("X", Value) compiles. Overload resolution
// that picks a deleted function makes the expression ill-formed, which drops the specialization
// and leaves the false_type above.
template <class Value>
struct writes<Value, std::void_t<decltype(std::declval<yb_ybasic&>().writevar("X", std::declval<Value>()))>>
    : std::true_type {};
// Both checks run at compile time, so a character overload that became callable would stop the
// build. unsigned char counts as an integer type here, unlike char.
static_assert(!writes<char>::value && !writes<char16_t>::value && !writes<wchar_t>::value);
static_assert(writes<unsigned char>::value && writes<long long>::value && writes<std::string>::value);

TEST(host_access, every_overload_converts_as_an_assignment_would) {
    test_engine t;
    t.run(
        "ID% = 123456789\nLOW% = -2147483647 - 1\nF = 2.75\nG = -2.75\nS$ = \"text\"\n"
        "DIM A%(3)\nA%(2) = 42\n");
    // The int read of each name, and the float read where it is exact.
    const struct {
        const char* name;
        // The fraction is cut toward zero, not rounded down: 2.75 gives 2 and -2.75 gives -2.
        std::int32_t as_int;
        // Floats near 123456789 lie 8 apart, so ID% reads as 123456792, while the int read returns
        // every digit.
        float as_float;
    } reads[] = {
        {"ID%", 123456789, 123456792.0f},
        {"LOW%", -2147483647 - 1, -2147483648.0f},
        {"F", 2, 2.75f},
        {"G", -2, -2.75f},
        {"A%(2)", 42, 42.0f},
        {"A%(1 + 1)", 42, 42.0f},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.name);
        std::int32_t i = 0;
        float f = 0.0f;
        EXPECT_TRUE(t.engine.readvar(r.name, i));
        EXPECT_EQ(r.as_int, i);
        EXPECT_TRUE(t.engine.readvar(r.name, f));
        EXPECT_EQ(r.as_float, f);
    }

    std::string text;
    EXPECT_TRUE(t.engine.readvar("S$", text));
    EXPECT_EQ("text", text);

    // The three call forms a host writes pick int, double and float.
    EXPECT_TRUE(t.engine.writevar("SCORE", 0));
    // The class comes from the name and not from the value written: SCORE has no suffix, so an int
    // 0 still makes a float variable.
    EXPECT_EQ(type_float, t.engine.identvar("SCORE"));
    EXPECT_TRUE(t.engine.writevar("X", 3.62));
    EXPECT_TRUE(t.engine.writevar("Y", 3.62f));
    EXPECT_TRUE(t.engine.writevar("ID%", -2147483647 - 1));
    // The largest int must take the int path all the way. A detour through float would give
    // 2147483648, and both the printed line and the int read below would differ.
    EXPECT_TRUE(t.engine.writevar("N%", 2147483647));
    EXPECT_TRUE(t.engine.writevar("T%", -7.9));
    EXPECT_TRUE(t.engine.writevar("A%(3)", 5));
    t.run("PRINT SCORE\nPRINT X\nPRINT Y\nPRINT ID%\nPRINT N%\nPRINT T%\nPRINT A%(3)\n");
    EXPECT_EQ("0\n3.62\n3.62\n-2147483648\n2147483647\n-7\n5\n", t.out.str());
    std::int32_t i = 0;
    EXPECT_TRUE(t.engine.readvar("N%", i));
    EXPECT_EQ(2147483647, i);
    float f = 0.0f;
    EXPECT_TRUE(t.engine.readvar("X", f));
    EXPECT_EQ(3.62f, f);
}

TEST(host_access, int_and_string_reads_of_the_other_kind_give_false_and_touch_nothing) {
    test_engine t;
    t.run("S$ = \"text\"\nN% = 3\nF = 1.5\n");
    // One name holds a string and the other does not exist. Both give false, and the 77 shows that
    // the output argument is left alone.
    for (const char* name : {"S$", "NOSUCH"}) {
        SCOPED_TRACE(name);
        std::int32_t i = 77;
        EXPECT_FALSE(t.engine.readvar(name, i));
        EXPECT_EQ(77, i);
    }
    for (const char* name : {"N%", "F", "NOSUCH", "7"}) {
        SCOPED_TRACE(name);
        std::string text = "kept";
        EXPECT_FALSE(t.engine.readvar(name, text));
        EXPECT_EQ("kept", text);
    }
    std::int32_t i = 77;
    std::string text = "kept";
    EXPECT_FALSE(t.engine.readvar(nullptr, i));
    EXPECT_FALSE(t.engine.readvar(nullptr, text));
    EXPECT_EQ(77, i);
    EXPECT_EQ("kept", text);
    // Writing a number to a string variable fails as the float write does.
    EXPECT_EQ(err_arithmetic_string, error_of([&] { t.engine.writevar("S$", 1); }));
    EXPECT_EQ(err_arithmetic_string, error_of([&] { t.engine.writevar("S$", 1.0); }));
}

TEST(host_access, type_mismatches_raise_52) {
    test_engine t;
    EXPECT_EQ(err_arithmetic_string, error_of([&] { t.engine.writevar("S$", 1.0f); }));
    // The scalar was created before the assignment failed.
    EXPECT_EQ(type_string, t.engine.identvar("S$"));
    // The 8.0 is a marker: the error has to be raised before anything is assigned to the caller's
    // variable.
    float value = 8.0f;
    EXPECT_EQ(err_arithmetic_string, error_of([&] { t.engine.readvar("S$", value); }));
    EXPECT_EQ(8.0f, value);
    EXPECT_EQ(err_arithmetic_string, error_of([&] { t.engine.writevar("N%", "text"); }));
}

TEST(host_access, texts_that_name_no_variable_give_false_and_create_nothing) {
    test_engine t;
    // A number, blank texts, a keyword, a function call, a quoted text and a name in parentheses:
    // none of them is a reference, so no value type makes the write succeed.
    for (const char* name : {"7", "", "   ", "PRINT", "ABS(1)", "'quoted'", "(X)"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(t.engine.writevar(name, 1.0f));
        EXPECT_FALSE(t.engine.writevar(name, "x"));
    }
    float value = 4.0f;
    EXPECT_FALSE(t.engine.readvar("NOSUCH", value));
    EXPECT_EQ(4.0f, value);
    EXPECT_FALSE(t.engine.writevar(nullptr, 1.0f));
    EXPECT_FALSE(t.engine.readvar(nullptr, value));
    EXPECT_EQ(0, scalar_count(t.engine));
    EXPECT_EQ(type_none, t.engine.identvar("NOSUCH"));
}

TEST(host_access, reaches_array_elements_through_index_expressions) {
    test_engine t;
    t.engine.add_apii("USER_FUN2%", three);
    t.run("DIM ARRAYFORUSERFUN1(2,3,1)\n");
    // The indices are evaluated as expressions: 1+1, 5-2 and 1 give element (2,3,1). The read
    // below reaches the same element through the callback, as 3-1 is 2.
    EXPECT_TRUE(t.engine.writevar("ARRAYFORUSERFUN1(1+1,5-2,1)", 3.62f));
    float value = 0.0f;
    EXPECT_TRUE(t.engine.readvar("ARRAYFORUSERFUN1(USER_FUN2%()-1,3,1)", value));
    EXPECT_EQ(3.62f, value);
    EXPECT_EQ(type_float, t.engine.identarray("ARRAYFORUSERFUN1"));

    std::uint32_t count = 0;
    // The result points to one size per dimension, in the order of the DIM, and count receives
    // their number.
    const std::uint32_t* sizes = t.engine.sizearray("ARRAYFORUSERFUN1", count);
    ASSERT_NE(nullptr, sizes);
    ASSERT_EQ(3u, count);
    EXPECT_EQ(2u, sizes[0]);
    EXPECT_EQ(3u, sizes[1]);
    EXPECT_EQ(1u, sizes[2]);

    // The program sees the element the host wrote.
    t.run("PRINT ARRAYFORUSERFUN1(2,3,1)\n");
    EXPECT_EQ("3.62\n", t.out.str());
}

// A slot owns its value: a host replaces it through take_value and
// store_value, the program sees the new value, and nothing leaks.
TEST(host_access, a_slot_value_is_replaced_through_take_value_and_store_value) {
    test_engine t;
    t.run("DIM B$(2)\nB$(1) = \"old\"\n");
    yb_var** scalar = t.engine.find_slot_for_write("A%");
    ASSERT_NE(nullptr, scalar);
    // Taking the value moves ownership out and leaves the slot null, which store_value requires of
    // a slot before it fills it.
    EXPECT_EQ(type_int, take_value(scalar)->type_code());
    EXPECT_EQ(nullptr, *scalar);
    store_value(scalar, make_int(7));
    yb_var** element = t.engine.find_slot_for_read("B$(1)");
    ASSERT_NE(nullptr, element);
    take_value(element);
    store_value(element, make_str("new"));
    // A filled slot refuses a second value and is left empty (error 78).
    EXPECT_EQ(err_slot_not_clear_store, error_of([&] { store_value(scalar, make_int(8)); }));
    // This store succeeds because the refused one before it emptied the slot, so the program
    // prints 9 and not 7 or 8.
    store_value(scalar, make_int(9));
    t.run("PRINT A%; B$(1)\n");
    EXPECT_EQ("9new\n", t.out.str());
}

TEST(host_access, type_and_size_queries_take_plain_names_of_their_own_kind) {
    test_engine t;
    t.run("DIM A%(4)\nDIM B$(2, 2)\nX = 1\n");
    EXPECT_EQ(type_int, t.engine.identarray("A%"));
    EXPECT_EQ(type_string, t.engine.identarray("B$"));
    EXPECT_EQ(type_none, t.engine.identvar("A%"));
    EXPECT_EQ(type_none, t.engine.identarray("X"));
    // The queries compare the name as it stands: a trailing blank or an index list finds nothing,
    // although writevar passes over blanks.
    EXPECT_EQ(type_none, t.engine.identarray("A% "));
    EXPECT_EQ(type_none, t.engine.identarray("A%(1)"));
    std::uint32_t count = 77;
    // X is a scalar, so the result is null and count keeps its 77.
    EXPECT_EQ(nullptr, t.engine.sizearray("X", count));
    EXPECT_EQ(77u, count);
    EXPECT_NE(nullptr, t.engine.sizearray("B$", count));
    EXPECT_EQ(2u, count);
}

// Exactly one variable or one element: anything after the reference, an
// index list after a name that is no array, or a label makes both return
// false; nothing is created and nothing is assigned.
TEST(host_access, a_text_that_is_not_exactly_one_reference_gives_false_and_creates_nothing) {
    test_engine t;
    t.run("X = 1\nDIM A(3)\n");
    // The list includes texts that begin with a valid reference, such as A(1)x or X + 1. The whole
    // text has to be checked before anything is stored, or X and A(1) would change.
    for (const char* name : {"X + 1", "lower case", "N% = 99", "X 1", "B(1)", "X(1)", "A(1) + 1", "A(1)x",
                             "A(1+1) 2", "A(2)(1)", "LABEL:", "X:", "A:"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(t.engine.writevar(name, 6.0f));
        EXPECT_FALSE(t.engine.writevar(name, 6));
        float value = 4.0f;
        EXPECT_FALSE(t.engine.readvar(name, value));
        EXPECT_EQ(4.0f, value);
        EXPECT_EQ(nullptr, t.engine.find_slot_for_write(name));
    }
    EXPECT_EQ(1, scalar_count(t.engine));
    EXPECT_EQ(type_none, t.engine.identvar("B"));
    EXPECT_EQ(type_none, t.engine.identarray("B"));
    // X still holds 1 and both elements are still 0, which prints as 100.
    t.run("PRINT X; A(1); A(2)\n");
    EXPECT_EQ("100\n", t.out.str());

    // Blanks inside and around the reference are passed over, in both the
    // plain and the expression form of the indices.
    for (const char* name : {" A( 2 ) ", "A (2)", "A(1 + 1)\t"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(t.engine.writevar(name, 2.5f));
    }
    float value = 0;
    EXPECT_TRUE(t.engine.readvar("A(2)", value));
    EXPECT_EQ(2.5f, value);
}

TEST(host_access, errors_of_the_reference_propagate) {
    test_engine t;
    t.run("DIM ARRAYFORUSERFUN1(2,3,1)\n");
    float value = 0.0f;
    // The sizes are 2, 3 and 1, so a first index of 3 is too big and two indices are too few. An
    // unknown name inside an index raises an error, whereas the same name as the whole text gives
    // false.
    const struct {
        const char* name;
        std::int32_t code;
    } cases[] = {
        {"ARRAYFORUSERFUN1", err_missing_lparen},
        {"ARRAYFORUSERFUN1(3,1,1)", err_dimension_too_big},
        {"ARRAYFORUSERFUN1(1,1)", err_dimension_count},
        {"ARRAYFORUSERFUN1(0,1,1)", err_size_not_positive},
        {"ARRAYFORUSERFUN1(NOSUCH,1,1)", err_undefined_variable},
        {"ARRAYFORUSERFUN1(1/0,1,1)", err_divide_by_zero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, error_of([&] { t.engine.readvar(c.name, value); }));
        EXPECT_EQ(c.code, error_of([&] { t.engine.writevar(c.name, 1.0f); }));
        // The depth has to return to 0 after each error. A level left behind would add up over
        // failed calls and bring the nesting limit closer.
        EXPECT_EQ(0, t.engine.nesting_depth);
    }
}

// A callback that reads and writes the program's variables while its own
// statement runs; the program goes on exactly where it stood.
std::int32_t peek(yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                  const float*, const std::int32_t*, const char*) {
    float x = 0.0f;
    // With X = 1 the callback returns 2, and the -1 marks a failed read. The write creates Z while
    // the calling statement is still being evaluated.
    if (!engine->readvar("X", x)) return -1;
    engine->writevar("Z", 9.0f);
    return static_cast<std::int32_t>(x) + 1;
}

TEST(host_access, inside_a_callback_leaves_the_program_where_it_stood) {
    test_engine t;
    t.engine.add_apii("PEEK%", peek);
    // Y becomes 20 only if the evaluation picks up again at "* 10" after the callback has used the
    // engine for its own reads and writes.
    t.run("X = 1\nY = PEEK%(X) * 10\nPRINT X\nPRINT Y\nPRINT Z\n");
    EXPECT_EQ("1\n20\n9\n", t.out.str());
}

// Each level reads an element whose index calls the function again.
std::int32_t deep(yb_ybasic* engine, const char*, const std::int32_t*, const std::int32_t*, const std::int32_t*,
                  const float*, const std::int32_t*, const char*) {
    float value = 0.0f;
    // Evaluating the index calls this function again before the element is reached, so the calls
    // nest until the engine raises its error, which then passes through each level.
    engine->readvar("A(DEEP%())", value);
    return 1;
}

TEST(host_access, runaway_recursion_through_host_access_ends_in_error_105) {
    test_engine t;
    t.engine.add_apii("DEEP%", deep);
    t.run("DIM A(5)\n");
    float value = 0.0f;
    EXPECT_EQ(err_nesting_too_deep, error_of([&] { t.engine.readvar("A(DEEP%())", value); }));
    // The error unwinds all levels: the depth is back at 0 and the next host write works normally.
    EXPECT_EQ(0, t.engine.nesting_depth);
    EXPECT_TRUE(t.engine.writevar("A(2)", 1.5f));
}

}  // namespace

// --- arrays without a text: the engine's errors, as DIM and a reference raise them ---

TEST(host_arrays, the_engine_raises_the_errors_of_dim_and_of_a_reference) {
    test_engine t;
    t.run("X = 1\nDIM A(3, 2)\nDIM S$(2)\n");
    const std::int32_t two[] = {2, 2};
    const std::int32_t bad[] = {2, 0};
    const std::int32_t many[21] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const std::int32_t index_zero[] = {0, 1};
    const std::int32_t index_big[] = {4, 1};
    const float floats[] = {1, 2};
    const std::string texts[] = {"a", "b"};
    // The actions capture the engine and the arrays by reference, so they have to run while those
    // locals are in scope.
    struct case_ {
        const char* what;
        std::function<void()> action;
        std::int32_t error;
    };
    const case_ cases[] = {
        {"dim of a scalar's name", [&] { t.engine.dim_array("X", two, 2); }, err_dim_missing_name},
        {"dim of a keyword", [&] { t.engine.dim_array("NEXT", two, 2); }, err_dim_missing_name},
        {"dim without sizes", [&] { t.engine.dim_array("B", two, 0); }, err_size_zero},
        {"dim with a size of 0", [&] { t.engine.dim_array("B", bad, 2); }, err_size_not_positive},
        {"dim of 21 dimensions", [&] { t.engine.dim_array("B", many, 21); }, err_too_many_dimensions},
        {"one index for two", [&] { t.engine.element_slot("A", two, 1); }, err_dimension_count},
        {"an index of 0", [&] { t.engine.element_slot("A", index_zero, 2); }, err_zero_index},
        {"an index too big", [&] { t.engine.element_slot("A", index_big, 2); }, err_dimension_too_big},
        {"a run past the end", [&] { t.engine.write_elements("A", 5, floats, 2); }, err_index_too_big},
        {"numbers into strings", [&] { t.engine.write_elements("S$", 0, floats, 2); }, err_arithmetic_string},
        {"strings into numbers", [&] { t.engine.write_elements("A", 0, texts, 2); }, err_arithmetic_string},
    };
    // The cases share one engine. Each failed call has to leave it usable for the next, and what
    // names the case that fails.
    for (const case_& k : cases) EXPECT_EQ(k.error, error_of(k.action)) << k.what;
    // A name that is no array is not an error here: the slot query gives null, and the run of
    // writes gives false.
    EXPECT_EQ(nullptr, t.engine.element_slot("X", two, 1));
    EXPECT_FALSE(t.engine.write_elements("NONE", 0, floats, 2));
    // Offsets count from 0 over the whole array while indices count from 1. A(3, 2) has 6
    // elements, so two values from offset 4 fill the last two, and the same two from offset 5 were
    // refused above.
    EXPECT_TRUE(t.engine.write_elements("A", 4, floats, 2));
    float back[6] = {};
    EXPECT_TRUE(t.engine.read_elements("A", 0, back, 6));
    EXPECT_EQ(back[5], 2.0f);
    // A(3, 2) is the last element, at offset 5, and holds 2. X is still 1 after the refused DIM of
    // its name, so the line reads 21.
    t.run("PRINT A(3, 2); X\n");
    EXPECT_EQ("21\n", t.out.str());
}
