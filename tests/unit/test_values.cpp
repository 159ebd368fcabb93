// The value classes: which operand a binary operation keeps, the arithmetic
// and relation rules, the refused combinations, and the number texts.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/yb_errors.h"
#include "lexer/yb_callargs.h"
#include "streams/yb_streams.h"
#include "values/yb_values.h"

#include "test_support.h"

using namespace yb_charspace;

namespace {

// In the tables this is both the result of integer wraparound and the value expected when a float
// has no int counterpart, such as 3e9 or NaN.
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
// A NaN is unequal even to itself, so the tests never compare it with EXPECT_EQ; they check what
// it converts to, how it relates, or its text.
const float nan_value = std::numeric_limits<float>::quiet_NaN();

using yb_test::describe;
using yb_test::error_of;

// An operand as the tables write it.
struct operand {
    // Selects which of the two fields below counts. The numbering differs from type_code(), which
    // gives 0 for a float and 1 for an int, so the two must not be mixed.
    enum kind_t { i, f, s } kind;
    // A double holds every 32-bit int and every float exactly, so make() can cast back without
    // loss, even for 16777217, which a float cannot hold.
    double number;
    std::string text;
};
operand I(std::int32_t v) { return {operand::i, double(v), ""}; }
operand F(float v) { return {operand::f, double(v), ""}; }
// A plain literal passed here ends at its first NUL; to put a NUL inside an operand, pass a
// std::string built with an explicit length.
operand S(std::string t) { return {operand::s, 0.0, std::move(t)}; }

// Builds a fresh value that the caller owns. Operations write into their operands, so every check
// has to make its own pair instead of sharing one.
yb_value_ptr make(const operand& o) {
    switch (o.kind) {
        case operand::i: return make_int(static_cast<std::int32_t>(o.number));
        case operand::f: return make_float(static_cast<float>(o.number));
        case operand::s: break;
    }
    // The length counts the closing NUL, so "AB" is passed as 3 bytes. Passing it explicitly also
    // carries NUL bytes inside the text, which a plain C string would cut off.
    return make_str(static_cast<std::uint32_t>(o.text.size() + 1), o.text.c_str());
}

// The pair test prints these as bare numbers in its failure messages, counting from 0 for op_add.
enum op_t { op_add, op_subtract, op_mul, op_div, op_pow, op_assign };

// Runs the operation as a method of the left operand and returns the operand that now holds the
// result. Ownership does not move: both objects still belong to the caller's pointers, so the
// returned pointer must not be released.
yb_var* apply(op_t op, yb_var* left, yb_var* right) {
    switch (op) {
        case op_add: return left->add(right);
        case op_subtract: return left->subtract(right);
        case op_mul: return left->mul(right);
        case op_div: return left->div(right);
        case op_pow: return left->pow(right);
        case op_assign: return left->assign(right);
    }
    // Reached only for a value outside the enum; each listed operation has returned by then.
    return nullptr;
}

struct binary_case {
    const char* what;
    op_t op;
    operand left, right;
    operand result;   // class and value of the returned object
    // False only where an int on the left meets a float on the right in arithmetic: the result is
    // a float, so it has to go into the right operand. An assignment keeps its target whatever the
    // class of the source.
    bool keeps_left;  // the returned object is the left operand (the target for assign)
};

class binary_operation : public ::testing::TestWithParam<binary_case> {};

// For 7 over 2.0f, the returned pointer must be the right operand and its description must equal
// that of a newly made 3.5f. Pointer and value are checked separately, since a correct number in
// the wrong object would mislead a caller that releases the other one.
TEST_P(binary_operation, writes_result_into_operand_of_result_class) {
    const binary_case& c = GetParam();
    yb_value_ptr left(make(c.left));
    yb_value_ptr right(make(c.right));
    yb_var* kept = apply(c.op, left.get(), right.get());
    EXPECT_EQ(kept, c.keeps_left ? left.get() : right.get()) << c.what;
    yb_value_ptr expected(make(c.result));
    EXPECT_EQ(describe(kept), describe(expected.get())) << c.what;
    // The number is compared as well as the description, because float texts carry six significant
    // digits: 16777216 and 16777218 would both read 1.67772e+07.
    if (c.result.kind == operand::i) {
        std::int32_t v = 0;
        kept->get_int(v);
        EXPECT_EQ(v, static_cast<std::int32_t>(c.result.number)) << c.what;
    } else if (c.result.kind == operand::f) {
        float v = 0;
        kept->get_float(v);
        EXPECT_EQ(v, static_cast<float>(c.result.number)) << c.what;
    }
}

// Some results worked out: 65536 * 65536 is 2^32, which leaves 0 in 32 bits, and int_max * 2 is
// 2^32 - 2, which reads as -2. 3^16 is 43046721, but floats of that size are 4 apart, so 43046720
// remains. 16777217 + 1.0f must give 16777218; rounding the int to float first would give
// 16777216. 0 to the power -1 is infinite and so becomes int_min.
INSTANTIATE_TEST_SUITE_P(
    table, binary_operation,
    ::testing::Values(
        binary_case{"int add wraps", op_add, I(int_max), I(1), I(int_min), true},
        binary_case{"int subtract wraps", op_subtract, I(int_min), I(1), I(int_max), true},
        binary_case{"int mul wraps", op_mul, I(65536), I(65536), I(0), true},
        binary_case{"int mul wraps to negative", op_mul, I(int_max), I(2), I(-2), true},
        binary_case{"int div truncates", op_div, I(7), I(2), I(3), true},
        binary_case{"negative int div truncates toward zero", op_div, I(-7), I(2), I(-3), true},
        binary_case{"most negative int over -1", op_div, I(int_min), I(-1), I(int_min), true},
        binary_case{"int div by -1", op_div, I(5), I(-1), I(-5), true},
        binary_case{"int pow", op_pow, I(2), I(10), I(1024), true},
        binary_case{"int pow negative exponent", op_pow, I(2), I(-1), I(0), true},
        binary_case{"int pow above 2^24 rounds through float", op_pow, I(3), I(16), I(43046720), true},
        binary_case{"int pow of zero to -1", op_pow, I(0), I(-1), I(int_min), true},
        binary_case{"int pow beyond 32 bits", op_pow, I(2), I(31), I(int_min), true},
        binary_case{"int pow reaching most negative int", op_pow, I(-2), I(31), I(int_min), true},
        binary_case{"int over float keeps the float", op_div, I(7), F(2.0f), F(3.5f), false},
        binary_case{"float over int keeps the float", op_div, F(7.0f), I(2), F(3.5f), true},
        binary_case{"int minus float", op_subtract, I(1), F(2.5f), F(-1.5f), false},
        binary_case{"float minus int", op_subtract, F(2.5f), I(1), F(1.5f), true},
        binary_case{"int plus float", op_add, I(1), F(0.5f), F(1.5f), false},
        binary_case{"int times float", op_mul, I(3), F(0.5f), F(1.5f), false},
        binary_case{"float plus float", op_add, F(1.5f), F(2.25f), F(3.75f), true},
        binary_case{"float times float", op_mul, F(1.5f), F(-2.0f), F(-3.0f), true},
        binary_case{"float over float", op_div, F(1.0f), F(4.0f), F(0.25f), true},
        binary_case{"int to the float power", op_pow, I(4), F(0.5f), F(2.0f), false},
        binary_case{"float to the int power", op_pow, F(2.0f), I(3), F(8.0f), true},
        binary_case{"float to the float power", op_pow, F(9.0f), F(0.5f), F(3.0f), true},
        binary_case{"int exact in double before rounding", op_add, I(16777217), F(1.0f), F(16777218.0f), false},
        binary_case{"string join", op_add, S("A"), S("B"), S("AB"), true},
        binary_case{"join with empty", op_add, S(""), S("xy"), S("xy"), true},
        binary_case{"assign float to int truncates", op_assign, I(9), F(2.7f), I(2), true},
        binary_case{"assign negative float to int", op_assign, I(9), F(-2.7f), I(-2), true},
        binary_case{"assign huge float to int", op_assign, I(9), F(3e9f), I(int_min), true},
        binary_case{"assign NaN to int", op_assign, I(9), F(nan_value), I(int_min), true},
        binary_case{"assign int to float", op_assign, F(9.0f), I(1), F(1.0f), true},
        binary_case{"assign int to int", op_assign, I(9), I(-4), I(-4), true},
        binary_case{"assign float to float", op_assign, F(9.0f), F(0.25f), F(0.25f), true},
        binary_case{"assign string to string", op_assign, S("old"), S("new"), S("new"), true}));

struct refused_case {
    const char* what;
    op_t op;
    operand left, right;
    std::int32_t error;
};

class refused_operation : public ::testing::TestWithParam<refused_case> {};

// An operation that is refused must raise its error before it writes anything, so that the
// operands stay usable after the error.
TEST_P(refused_operation, raises_error_and_changes_no_operand) {
    const refused_case& c = GetParam();
    yb_value_ptr left(make(c.left));
    yb_value_ptr right(make(c.right));
    // The state is kept as text because operations work in place; a second pointer to the same
    // object would show the change on both sides.
    std::string left_before = describe(left.get());
    std::string right_before = describe(right.get());
    EXPECT_EQ(error_of([&] { apply(c.op, left.get(), right.get()); }), c.error) << c.what;
    EXPECT_EQ(describe(left.get()), left_before) << c.what;
    EXPECT_EQ(describe(right.get()), right_before) << c.what;
}

// Mixed pairs appear in both orders because the call is made on the left operand: "A" + 1 and 1 +
// "A" start from objects of different classes, and both have to refuse.
INSTANTIATE_TEST_SUITE_P(
    table, refused_operation,
    ::testing::Values(refused_case{"string minus string", op_subtract, S("A"), S("B"), err_arithmetic_string},
                      refused_case{"string plus int", op_add, S("A"), I(1), err_arithmetic_string},
                      refused_case{"int plus string", op_add, I(1), S("A"), err_arithmetic_string},
                      refused_case{"float plus string", op_add, F(1.0f), S("A"), err_arithmetic_string},
                      refused_case{"string times string", op_mul, S("A"), S("B"), err_arithmetic_string},
                      refused_case{"float over string", op_div, F(2.0f), S("A"), err_arithmetic_string},
                      refused_case{"string over int", op_div, S("A"), I(2), err_arithmetic_string},
                      refused_case{"string power", op_pow, S("A"), S("B"), err_arithmetic_string},
                      refused_case{"int power string", op_pow, I(2), S("B"), err_arithmetic_string},
                      refused_case{"int into string", op_assign, S("A"), I(1), err_arithmetic_string},
                      refused_case{"float into string", op_assign, S("A"), F(1.0f), err_arithmetic_string},
                      refused_case{"string into int", op_assign, I(1), S("A"), err_arithmetic_string},
                      refused_case{"string into float", op_assign, F(1.0f), S("A"), err_arithmetic_string}));

// Every class pair of every binary group: a string meets a number nowhere,
// and two strings only join and assign. Whatever is refused raises 52.
TEST(refused_operation, every_pair_of_classes_in_every_group) {
    // The numbers are nonzero, so division and power give ordinary results and the only possible
    // reason for a refusal is the pairing of classes.
    const operand samples[] = {I(6), F(1.5f), S("t")};
    for (op_t op : {op_add, op_subtract, op_mul, op_div, op_pow, op_assign}) {
        for (const operand& l : samples) {
            for (const operand& r : samples) {
                const bool strings = l.kind == operand::s;
                // Both operands must be strings or neither, and two strings may only be added or
                // assigned. For "t" times "t" the first part is true and the second false, so an
                // error is due; for 6 plus "t" the first part already fails. Of the 54
                // combinations, 26 are allowed.
                const bool allowed = strings == (r.kind == operand::s) &&
                                     (!strings || op == op_add || op == op_assign);
                // Made anew for each combination, since an allowed operation overwrites one of its
                // operands and would spoil the sample for the next round.
                yb_value_ptr left(make(l));
                yb_value_ptr right(make(r));
                const std::int32_t error = error_of([&] { apply(op, left.get(), right.get()); });
                // error_of() gives -1 when nothing was raised, so one comparison covers both the
                // allowed and the refused pairs.
                EXPECT_EQ(error, allowed ? -1 : err_arithmetic_string) << op << " " << l.kind << " " << r.kind;
            }
        }
    }
}

struct compare_case {
    operand left, right;
    // One of the rel_ codes. It is a plain integer, so nothing stops a caller from passing a code
    // that is no relation; refused_relation covers those.
    std::int32_t relation;
    bool expected;
};

class relation : public ::testing::TestWithParam<compare_case> {};

// Unlike arithmetic, a comparison gives its answer as a bool and may not use an operand as working
// space, so both descriptions must be the same afterwards.
TEST_P(relation, compares_without_changing_operands) {
    const compare_case& c = GetParam();
    yb_value_ptr left(make(c.left));
    yb_value_ptr right(make(c.right));
    std::string left_before = describe(left.get());
    std::string right_before = describe(right.get());
    EXPECT_EQ(left->compare(right.get(), c.relation), c.expected)
        << left_before << " rel " << c.relation << " " << right_before;
    EXPECT_EQ(describe(left.get()), left_before);
    EXPECT_EQ(describe(right.get()), right_before);
}

// With a NaN on either side only rel_not_equal holds. This means rel_less_equal cannot be computed
// as "not greater": NaN > 1 is false, and its negation would wrongly make NaN <= 1 true.
INSTANTIATE_TEST_SUITE_P(numbers, relation,
                         ::testing::Values(compare_case{I(1), F(1.0f), rel_equal, true},
                                           compare_case{I(1), I(2), rel_less, true},
                                           compare_case{I(2), I(1), rel_greater, true},
                                           compare_case{I(2), I(2), rel_less_equal, true},
                                           compare_case{I(2), I(3), rel_greater_equal, false},
                                           compare_case{I(2), I(3), rel_not_equal, true},
                                           compare_case{F(1.5f), I(1), rel_greater, true},
                                           compare_case{F(-0.0f), F(0.0f), rel_equal, true},
                                           // The int is compared exactly, not rounded to float first.
                                           compare_case{I(16777217), F(16777216.0f), rel_equal, false},
                                           compare_case{I(16777217), F(16777216.0f), rel_greater, true},
                                           compare_case{F(16777216.0f), I(16777217), rel_less, true},
                                           compare_case{F(nan_value), F(nan_value), rel_equal, false},
                                           compare_case{F(nan_value), F(1.0f), rel_less, false},
                                           compare_case{F(nan_value), F(1.0f), rel_greater, false},
                                           compare_case{F(nan_value), I(1), rel_less_equal, false},
                                           compare_case{I(1), F(nan_value), rel_greater_equal, false},
                                           compare_case{F(nan_value), F(nan_value), rel_not_equal, true},
                                           compare_case{I(1), F(nan_value), rel_not_equal, true}));

// The first differing byte decides, and length counts only when one text is the start of the
// other: "b" sorts after "abc" although it is shorter, while "ab" sorts before "abc". As for the
// unsigned rule, \xE9 is 233 and z is 122; as a signed char \xE9 would be -23 and sort first.
INSTANTIATE_TEST_SUITE_P(
    strings, relation,
    ::testing::Values(
        compare_case{S("abc"), S("abd"), rel_less, true}, compare_case{S("ab"), S("ba"), rel_less, true},
        compare_case{S("ab"), S("abc"), rel_less, true}, compare_case{S("abc"), S("ab"), rel_less, false},
        compare_case{S("abc"), S("ab"), rel_greater, true}, compare_case{S(""), S("a"), rel_less, true},
        compare_case{S(""), S(""), rel_less, false}, compare_case{S(""), S(""), rel_equal, true},
        compare_case{S("a"), S("a"), rel_equal, true}, compare_case{S("a"), S("A"), rel_equal, false},
        compare_case{S("a"), S("ab"), rel_not_equal, true}, compare_case{S("ab"), S("ab"), rel_less_equal, true},
        compare_case{S("ab"), S("abc"), rel_greater_equal, false},
        compare_case{S("b"), S("abc"), rel_greater_equal, true},
        // Bytes compare unsigned: a byte above 0x7F sorts after ASCII.
        compare_case{S("\xE9"), S("z"), rel_greater, true}, compare_case{S("z"), S("\xE9"), rel_less, true}));

struct refused_compare_case {
    operand left, right;
    std::int32_t relation;
    std::int32_t error;
};

class refused_relation : public ::testing::TestWithParam<refused_compare_case> {};

TEST_P(refused_relation, raises_error) {
    const refused_compare_case& c = GetParam();
    yb_value_ptr left(make(c.left));
    yb_value_ptr right(make(c.right));
    EXPECT_EQ(error_of([&] { left->compare(right.get(), c.relation); }), c.error);
}

// A string and a number are not simply unequal: even rel_not_equal raises an error for them. The
// cases with codes 6, -1 and 99 use operands that can be compared, so the code alone causes the
// error, and -1 covers the side below zero.
INSTANTIATE_TEST_SUITE_P(
    table, refused_relation,
    ::testing::Values(refused_compare_case{S("A"), I(1), rel_equal, err_compare_string_number},
                      refused_compare_case{I(1), S("A"), rel_less, err_compare_string_number},
                      refused_compare_case{F(1.0f), S("A"), rel_not_equal, err_compare_string_number},
                      refused_compare_case{S("A"), F(1.0f), rel_greater, err_compare_string_number},
                      refused_compare_case{I(1), I(1), 6, err_incompatible_operand},
                      refused_compare_case{F(1.0f), I(1), -1, err_incompatible_operand},
                      refused_compare_case{I(1), F(1.0f), 99, err_incompatible_operand},
                      refused_compare_case{S("a"), S("a"), 6, err_incompatible_operand}));

// negate() changes the object in place and returns that same object, not a new one.
TEST(value_unary, negate_wraps_ints_and_flips_float_sign) {
    yb_int most_negative(int_min);
    EXPECT_EQ(most_negative.negate(), &most_negative);
    // The positive counterpart, 2147483648, does not fit in 32 bits, so the value wraps back to
    // itself.
    EXPECT_EQ(most_negative.value, int_min);
    yb_int five(5);
    five.negate();
    EXPECT_EQ(five.value, -5);
    yb_float zero(0.0f);
    EXPECT_EQ(zero.negate(), &zero);
    // -0.0f == 0.0f is true, so an equality check could not tell whether the sign was flipped; the
    // sign bit can.
    EXPECT_TRUE(std::signbit(zero.value));
    yb_str text("x");
    EXPECT_EQ(error_of([&] { text.negate(); }), err_negate_string);
    // The description is the type code, a colon and the text. It shows that the refused negation
    // left the string as it was.
    EXPECT_EQ(describe(&text), "2:x");
}

// The test is exact, with no tolerance: even the smallest denormal float counts as nonzero. A
// string has no zero test at all and raises an error instead of answering false.
TEST(value_unary, is_zero_for_both_float_zeros_but_not_nan) {
    EXPECT_TRUE(yb_int(0).is_zero());
    EXPECT_FALSE(yb_int(-1).is_zero());
    EXPECT_TRUE(yb_float(0.0f).is_zero());
    EXPECT_TRUE(yb_float(-0.0f).is_zero());
    EXPECT_FALSE(yb_float(nan_value).is_zero());
    EXPECT_FALSE(yb_float(std::numeric_limits<float>::denorm_min()).is_zero());
    yb_str text("");
    EXPECT_EQ(error_of([&] { text.is_zero(); }), err_zero_test_string);
}

TEST(value_access, type_code_size_and_getters) {
    yb_float f(2.75f);
    yb_int i(-3);
    yb_str s("abc");
    yb_str empty;
    EXPECT_EQ(f.type_code(), 0);
    EXPECT_EQ(i.type_code(), 1);
    EXPECT_EQ(s.type_code(), 2);
    EXPECT_EQ(f.size(), 4u);
    EXPECT_EQ(i.size(), 4u);
    // For a string size() leaves out the closing NUL while text.length counts it, so "abc" has
    // size 3 and length 4. A default-built string therefore has size 0 but length 1.
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.text.length, 1u);

    std::int32_t n = 0;
    float x = 0;
    const char* t = nullptr;
    f.get_int(n);
    EXPECT_EQ(n, 2);
    yb_float(-2.75f).get_int(n);
    EXPECT_EQ(n, -2);
    // 1e10 is beyond the int range, where a plain C++ cast has no defined result; the getter has
    // to give int_min instead.
    yb_float(1e10f).get_int(n);
    EXPECT_EQ(n, int_min);
    i.get_float(x);
    EXPECT_EQ(x, -3.0f);
    s.get_str(t);
    EXPECT_STREQ(t, "abc");

    // Numbers convert to each other but never to or from a string, and each refused direction has
    // its own error code, so a handler can tell them apart.
    EXPECT_EQ(error_of([&] { f.get_str(t); }), err_cast_float_to_string);
    EXPECT_EQ(error_of([&] { i.get_str(t); }), err_cast_int_to_string);
    EXPECT_EQ(error_of([&] { s.get_float(x); }), err_cast_string_to_float);
    EXPECT_EQ(error_of([&] { s.get_int(n); }), err_cast_string_to_int);
}

// Two ways to build a string: with a byte count, which copies exactly that many bytes, and from a
// C string, which stops at a fixed limit.
TEST(value_strings, constructors_copy_exactly_or_bounded) {
    const char bytes[] = {'a', '\0', 'b', '\0'};
    yb_str counted(4, bytes);
    ASSERT_EQ(counted.text.length, 4u);
    // Compared by memory because strcmp would stop at the NUL in the middle and never look at the
    // b.
    EXPECT_EQ(std::memcmp(counted.text.data, bytes, 4), 0);

    std::string long_text(5000, 'q');
    yb_str bounded(long_text.c_str());
    // The limit of 4096 includes the closing NUL, so 4095 of the 5000 characters are kept.
    EXPECT_EQ(bounded.text.length, 4096u);
    EXPECT_EQ(bounded.text.data[4095], '\0');
}

TEST(value_strings, join_assignment_and_clone_keep_the_whole_text) {
    // 3000 characters fit under the C string limit, but two halves joined do not. A join,
    // assignment or clone that went through the bounded constructor would be cut to 4095
    // characters and fail here.
    std::string half(3000, 'h');
    yb_value_ptr left(make_str(half.c_str()));
    yb_value_ptr right(make_str(half.c_str()));
    left->add(right.get());
    ASSERT_EQ(left->size(), 6000u);
    // The cast is valid because a join of two strings stays in the left operand, so left still
    // points to a string object.
    EXPECT_EQ(static_cast<yb_str*>(left.get())->text.length, 6001u);

    yb_value_ptr target(make_str());
    target->assign(left.get());
    EXPECT_EQ(target->size(), 6000u);

    yb_value_ptr copy(left->clone());
    EXPECT_EQ(copy->size(), 6000u);
    EXPECT_TRUE(copy->compare(left.get(), rel_equal));
    EXPECT_NE(copy.get(), left.get());
}

// A chain of joins onto one temporary gives the same bytes as joining the
// texts at once (embedded NULs and empty texts included), while its buffer
// is reallocated only a logarithmic number of times.
TEST(value_strings, a_chain_of_joins_keeps_every_byte_and_grows_geometrically) {
    // The texts with a NUL inside are given a length, or they would end at that NUL. The two
    // 4000-character texts take the join past 4096 bytes.
    const std::vector<std::vector<std::string>> chains = {
        {"", ""},
        {"HELLO", ", ", "", "WORLD", "!"},
        {std::string("a\0b", 3), "", std::string(1, '\0'), "c"},
        {std::string(4000, 'x'), std::string(4000, 'y'), "z"},
    };
    for (const auto& chain : chains) {
        yb_value_ptr result(make(S(chain[0])));
        std::string expected = chain[0];
        for (std::size_t k = 1; k < chain.size(); ++k) {
            yb_value_ptr right(make(S(chain[k])));
            // combine_values() keeps in result whichever operand the function returns, so the loop
            // can go on joining onto result without knowing which object that is.
            combine_values(result, right, [](yb_var* l, yb_var* r) { return l->add(r); });
            expected += chain[k];
        }
        const yb_text_store& text = static_cast<yb_str*>(result.get())->text;
        ASSERT_EQ(text.length, expected.size() + 1);
        // Built by count, not from the bare pointer, so that bytes after an embedded NUL are
        // compared too.
        EXPECT_EQ(std::string(text.data, expected.size()), expected);
        EXPECT_EQ(text.data[expected.size()], '\0');
    }

    yb_value_ptr result(make(S("")));
    const std::string piece = "0123456789";
    int reallocations = 0;
    for (int k = 0; k < 5000; ++k) {
        // The buffer address is noted only to be compared after the join; by then the old buffer
        // may have been released, so it must not be read through.
        const char* before = static_cast<yb_str*>(result.get())->text.data;
        yb_value_ptr right(make(S(piece)));
        result->add(right.get());
        if (static_cast<yb_str*>(result.get())->text.data != before) ++reallocations;
    }
    EXPECT_EQ(result->size(), 50000u);
    // A buffer that doubles from one byte passes 50001 bytes after 16 steps, so 20 leaves a little
    // slack. Growing by just the ten bytes needed could reallocate on each of the 5000 joins.
    EXPECT_LE(reallocations, 20);
    // An assignment copies the text exactly: no room is carried over.
    yb_value_ptr target(make_str());
    target->assign(result.get());
    // 50000 characters plus the closing NUL.
    EXPECT_EQ(static_cast<yb_str*>(target.get())->capacity(), 50001u);
}

// Left and right are the same object here, so growing the left buffer also replaces the text being
// appended. The length goes from 2 to 4 to 8.
TEST(value_strings, a_string_joined_with_itself_reads_its_own_text_intact) {
    yb_value_ptr s(make(S("ab")));
    s->add(s.get());  // the old buffer is read before it goes
    s->add(s.get());
    EXPECT_EQ(describe(s.get()), "2:abababab");
}

// The originals live on the stack, while the clones are handed to owning pointers that will
// release them, so a clone must be a separate object.
TEST(value_clone, numbers_clone_into_new_objects) {
    yb_int i(42);
    yb_float f(-1.5f);
    yb_value_ptr ci(i.clone());
    yb_value_ptr cf(f.clone());
    EXPECT_NE(ci.get(), &i);
    EXPECT_EQ(describe(ci.get()), "1:42");
    EXPECT_EQ(describe(cf.get()), "0:-1.5");
}

// Floats print with up to six significant digits, without trailing zeros. 0.0001 is still written
// out, while 0.00001 switches to an exponent, and 999999.5 rounds up to a seventh digit and so
// becomes 1e+06.
TEST(value_print, writes_number_and_string_texts) {
    struct {
        yb_value_ptr value;
        const char* text;
    } cases[] = {{make_int(int_min), "-2147483648"},
                 {make_int(0), "0"},
                 {make_float(1234567.0f), "1.23457e+06"},
                 {make_float(0.00001f), "1e-05"},
                 {make_float(3.62f), "3.62"},
                 {make_float(-0.5f), "-0.5"},
                 {make_float(1.0f), "1"},
                 {make_float(0.1f), "0.1"},
                 {make_float(0.0001f), "0.0001"},
                 {make_float(100000.0f), "100000"},
                 {make_float(999999.5f), "1e+06"},
                 {make_str("caf\xC3\xA9 x"), "caf\xC3\xA9 x"}};
    // Taken by reference because each case owns its value.
    for (auto& c : cases) {
        std::ostringstream text;
        yb_ostream out;
        out.set_output_stream(&text);
        c.value->print(&out);
        EXPECT_EQ(text.str(), c.text);
    }
}

// Three faults must end in the same error: a stream that has already failed, an adapter with no
// stream attached, and no adapter at all.
TEST(value_print, refuses_a_missing_or_failed_adapter) {
    yb_int i(1);
    yb_float f(1.0f);
    yb_str s("a");
    std::ostringstream failed;
    failed.setstate(std::ios::failbit);
    yb_ostream bad;
    bad.set_output_stream(&failed);
    yb_ostream unattached;
    // The casts give the list a single element type; three different pointer types could not form
    // one.
    for (yb_var* v : {static_cast<yb_var*>(&i), static_cast<yb_var*>(&f), static_cast<yb_var*>(&s)}) {
        EXPECT_EQ(error_of([&] { v->print(&bad); }), err_write_output);
        EXPECT_EQ(error_of([&] { v->print(&unattached); }), err_write_output);
        EXPECT_EQ(error_of([&] { v->print(nullptr); }), err_write_output);
    }
    EXPECT_EQ(failed.str(), "");
}

// Each type has its own list of positions and its own list of values. Element 0 of a position list
// is the count, so the position of value k is at k + 1: the ints 1 and 7, passed as arguments 0
// and 3, give descri = 2, 0, 3 and pari = 1, 7.
TEST(value_callargs, arguments_are_sorted_by_type) {
    yb_callargs record;
    build_call_args(record);
    yb_int one(1);
    yb_float two_and_half(2.5f);
    yb_str x("x");
    yb_int seven(7);
    one.add_to_callargs(&record, 0);
    two_and_half.add_to_callargs(&record, 1);
    x.add_to_callargs(&record, 2);
    seven.add_to_callargs(&record, 3);
    EXPECT_EQ(record.descrf[0], 1);
    EXPECT_EQ(record.descrf[1], 1);
    EXPECT_EQ(record.parf[0], 2.5f);
    EXPECT_EQ(record.descri[0], 2);
    EXPECT_EQ(record.descri[1], 0);
    EXPECT_EQ(record.descri[2], 3);
    EXPECT_EQ(record.pari[0], 1);
    EXPECT_EQ(record.pari[1], 7);
    EXPECT_EQ(record.descrc[0], 1);
    EXPECT_EQ(record.descrc[1], 2);
    // The stored text includes its closing NUL, so the expected string is built with length 2.
    EXPECT_EQ(*record.parc, std::string("x\0", 2));
    // Pairs with build_call_args() above. The checks before it are EXPECTs, which carry on after a
    // failure, so this call is still reached.
    free_call_args(record);
}

// store_value() takes over the value it is given, even when it raises an error. On a filled slot
// it drops the old and the new value and leaves the slot null, which is why the next store works.
TEST(value_slots, store_value_refuses_a_filled_slot) {
    yb_var* slot = nullptr;
    store_value(&slot, make_int(1));
    ASSERT_NE(slot, nullptr);
    // Both values are released (the sanitizer build checks for leaks).
    EXPECT_EQ(error_of([&] { store_value(&slot, make_int(2)); }), err_slot_not_clear_store);
    EXPECT_EQ(slot, nullptr);
    store_value(&slot, make_int(3));
    // Storing null empties a filled slot without an error, unlike storing a second value.
    store_value(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);
}

TEST(value_slots, slot_array_starts_empty_and_releases_filled_slots) {
    // Held by a plain pointer so that the release happens at the delete below, inside the test.
    yb_value_slots* slots = new yb_value_slots(3);
    ASSERT_EQ(slots->count, 3u);
    // The slots must start out null, because store_value() treats anything else as a filled slot
    // and raises an error.
    for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(slots->slots[k], nullptr);
    store_value(&slots->slots[0], make_int(1));
    // Slot 1 stays empty, so the release has to step over a null between two filled slots.
    store_value(&slots->slots[2], make_str("two"));
    delete slots;  // the sanitizer build reports a leak or a double release
}

// 1 + 2.5f is a float and ends up in the right operand. combine_values() must then move that
// object into result and empty right; otherwise two pointers would own it.
TEST(value_slots, combine_keeps_the_returned_operand) {
    yb_value_ptr result = make_int(1);
    yb_value_ptr right(make_float(2.5f));
    combine_values(result, right, [](yb_var* l, yb_var* r) { return l->add(r); });
    EXPECT_EQ(right.get(), nullptr);
    EXPECT_EQ(describe(result.get()), "0:3.5");
}

// Values made on one thread may be released on another, and every thread's
// recycled blocks must stay its own.
TEST(value_allocation, values_cross_threads_and_blocks_are_reused_safely) {
    // Starts as 1000 null pointers. Only the maker thread fills them, and it is joined before
    // anyone else reads them, so no lock is needed.
    std::vector<yb_value_ptr> handed_over(1000);
    std::thread maker([&] {
        for (std::size_t k = 0; k < handed_over.size(); ++k)
            handed_over[k] = k % 2 ? make_int(static_cast<std::int32_t>(k)) : make_float(static_cast<float>(k));
    });
    maker.join();
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        // w is captured by value because the loop changes it while the earlier threads are still
        // running.
        workers.emplace_back([w] {
            for (int k = 0; k < 20000; ++k) {
                yb_value_ptr a(make_int(w));
                yb_value_ptr b(make_float(static_cast<float>(k)));
                yb_var* kept = a->add(b.get());  // the float keeps the sum
                // In a lambda ASSERT_EQ returns only from that lambda, so a failure stops this
                // worker while the others and the rest of the test go on.
                ASSERT_EQ(kept, b.get());
                float sum = 0;
                kept->get_float(sum);
                // Exact equality is fine here: the largest sum is 3 + 19999 = 20002, and a float
                // holds every whole number up to 2^24.
                ASSERT_EQ(sum, static_cast<float>(w + k));
            }
        });
    }
    for (auto& t : workers) t.join();
    for (std::size_t k = 0; k < handed_over.size(); ++k) {
        float v = 0;
        handed_over[k]->get_float(v);
        EXPECT_EQ(v, static_cast<float>(k));
        // Released here on the main thread, although the maker thread allocated the value.
        handed_over[k].reset();
    }
}

// --- number texts ------------------------------------------------------------

TEST(number_text, float_text_matches_default_stream_output) {
    // The fixed seed gives the same numbers on every run, so a failure can be repeated.
    std::mt19937 random(20240601);
    char buffer[number_text_size];
    auto check = [&](float v) {
        std::ostringstream reference;
        reference << v;
        // format_float() returns the length without the closing NUL but still writes one, which
        // the strlen check below confirms.
        std::size_t n = format_float(v, buffer);
        ASSERT_EQ(std::string(buffer, n), reference.str()) << "bits of " << reference.str();
        ASSERT_EQ(std::strlen(buffer), n);
    };
    // These sit where the text changes form: both zeros, the last six-digit whole number, values
    // that round into an exponent, the ends of the float range, and the infinities and NaN.
    for (float v : {0.0f, -0.0f, 1.0f, 0.1f, 3.62f, 1234567.0f, 0.00001f, 123456.0f, 999999.0f, 9999995.0f,
                    std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), nan_value})
        check(v);
    for (int k = 0; k < 200000; ++k) {
        // Random bit patterns reach all exponents, including denormals, infinities and NaNs, which
        // random decimal values would hardly hit. memcpy moves the bits without breaking the
        // aliasing rules.
        std::uint32_t bits = static_cast<std::uint32_t>(random());
        float v;
        std::memcpy(&v, &bits, sizeof v);
        check(v);
    }
    // Random patterns seldom give everyday numbers, so this adds hundredths: the remainder runs
    // from 0 to 20000000, which gives values from -100000 to 100000.
    for (int k = 0; k < 20000; ++k)
        check(static_cast<float>(static_cast<std::int32_t>(random() % 20000001) - 10000000) / 100.0f);
}

TEST(number_text, int_text_is_plain_decimal) {
    char buffer[number_text_size];
    // int_min is the hard case: its magnitude has no positive 32-bit int, so writing it by
    // negating first would overflow.
    for (std::int32_t v : {0, 7, -7, int_max, int_min}) {
        std::size_t n = format_int(v, buffer);
        EXPECT_EQ(std::string(buffer, n), std::to_string(v));
    }
}

// The fifth byte is a NUL, so the text has to be written by its length and not up to the first
// NUL.
TEST(number_text, write_text_inserts_every_byte) {
    std::ostringstream stream;
    write_text(stream, std::string("A(1,\0", 5));
    EXPECT_EQ(stream.str(), std::string("A(1,\0", 5));
}

// The fraction is dropped before the range counts: 2147483647.9 still gives int_max and
// -2147483648.9 still fits, while 2147483648.0 is the first value too large. Since int_min is also
// a valid result, a caller cannot take it as proof of an error.
TEST(number_text, float_to_int_truncates_or_gives_most_negative_int) {
    struct {
        double in;
        std::int32_t out;
    } cases[] = {{2.9, 2},
                 {-2.9, -2},
                 {2147483647.0, int_max},
                 {2147483647.9, int_max},
                 {2147483648.0, int_min},
                 {-2147483648.0, int_min},
                 {-2147483648.9, int_min},
                 {-2147483649.0, int_min},
                 {1e300, int_min},
                 {-std::numeric_limits<double>::infinity(), int_min},
                 {std::numeric_limits<double>::quiet_NaN(), int_min}};
    for (auto& c : cases) EXPECT_EQ(float_to_int(c.in), c.out) << c.in;
}

// Texts that hold a number that fits read exactly as formatted extraction does.
TEST(number_text, reads_match_formatted_extraction) {
    const char* texts[] = {"0",
                           "12",
                           "12AB",
                           " \t\n42",
                           "+5",
                           "-17x",
                           "1e5",
                           "007",
                           "2147483647",
                           "-2147483648",
                           "1.5e3",
                           ".5",
                           "5.",
                           "-0.25",
                           "1.5.3",
                           "1e5.3",
                           "3.62",
                           "1E-2",
                           "1e+2z",
                           "0.000000000000000000000000000000000000001",
                           "123456789012",
                           "340282346638528859811704183484516925440",
                           "-0",
                           "16777217",
                           "0x1A"};
    for (const char* t : texts) {
        std::istringstream as_int(t);
        std::int32_t i = 0;
        // A text is compared only if the stream could read it. Those it refuses, such as .5 as an
        // int, are skipped here; the next test fixes the result for such texts.
        if (as_int >> i) {
            EXPECT_EQ(read_int(t), i) << t;
        }
        std::istringstream as_float(t);
        float f = 0;
        if (as_float >> f) {
            float mine = read_float(t);
            // Compared by bits, because == would accept 0 where the text "-0" must give a negative
            // zero.
            EXPECT_EQ(std::memcmp(&mine, &f, sizeof f), 0) << t << " gives " << mine << " not " << f;
        }
    }
}

// The two readers judge a text separately. 1e39 is 1 as an int, which stops at the e, but 0 as a
// float, where it is too large; 2147483648 is the reverse. An exponent without digits, as in 1e,
// makes the whole float 0 and does not fall back to 1.
TEST(number_text, reads_give_zero_without_a_number_that_fits) {
    struct {
        const char* text;
        std::int32_t as_int;
        float as_float;
    } cases[] = {{"", 0, 0.0f},
                 {".", 0, 0.0f},
                 {"-", 0, 0.0f},
                 {"1e", 1, 0.0f},
                 {"1.5e", 1, 0.0f},
                 {"1.5e+", 1, 0.0f},
                 {"2147483648", 0, 2147483648.0f},
                 {"-2147483649", 0, -2147483649.0f},
                 {"1e39", 1, 0.0f},
                 {"-1e39", -1, 0.0f},
                 {"x1", 0, 0.0f},
                 {"- 5", 0, 0.0f},
                 {"e5", 0, 0.0f},
                 {"inf", 0, 0.0f},
                 {"nan", 0, 0.0f},
                 {"12AB", 12, 12.0f},
                 {"1.5e3", 1, 1500.0f}};
    for (auto& c : cases) {
        EXPECT_EQ(read_int(c.text), c.as_int) << c.text;
        EXPECT_EQ(read_float(c.text), c.as_float) << c.text;
    }
    // The constructors that take a text must agree with read_int() and read_float(), including
    // ignoring what follows the number.
    EXPECT_EQ(yb_int("12AB").value, 12);
    EXPECT_EQ(yb_float(".5").value, 0.5f);
}

// The digits are taken as a bit pattern, not as a positive number that could overflow, so eight F
// digits give -1 and 0x80000000 gives the most negative int.
TEST(hex_to_int, converts_32_bit_patterns) {
    struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0x1F", 31},
        {"0xff", 255},
        {"0x0", 0},
        {"0xFFFFFFFF", -1},
        {"0x80000000", INT_MIN},
        {"0x7fffffff", INT_MAX},
        // Only the lowest eight digits have a place in 32 bits.
        {"0x123456789", 0x23456789},
        {"0xF00000000000000001", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(hex_to_int(c.text), c.value) << c.text;
}

TEST(hex_to_int, refuses_bad_texts_with_error_55) {
    // With its prefix this text has 4095 characters, one more than the longest that is accepted.
    const std::string too_long = "0x" + std::string(4093, '1');
    // In turn: no digits after the prefix, no prefix, a letter that is no hexadecimal digit, a
    // sign, and too many characters. All share one error code.
    for (const char* text : {"0x", "0", "0x1g", "0x-1", too_long.c_str()}) {
        try {
            hex_to_int(text);
            // ADD_FAILURE records the failure and goes on, so the remaining texts are still tried.
            ADD_FAILURE() << "no error for " << text;
        } catch (const yb_err& e) {
            EXPECT_EQ(e.code(), err_hex_format) << text;
        }
    }
    // 4094 characters are just within the limit, and of all those ones only the last eight digits
    // remain in the result.
    EXPECT_EQ(hex_to_int(("0x" + std::string(4092, '1')).c_str()), 0x11111111);
}

}  // namespace
