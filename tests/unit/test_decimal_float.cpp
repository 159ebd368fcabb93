// The portable decimal-to-float reader that stands in for a floating-point
// from_chars where the standard library has none: it must give the same bits
// and the same out-of-range answers as from_chars.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "values/yb_decimal_float.h"

namespace {

using yb_charspace::decimal_to_float;

// Compares both readers on one text; false (with a message) when they differ.
::testing::AssertionResult same_as_from_chars(const std::string& text) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // Both start at -1, which no unsigned text can give. On an out-of-range result from_chars
    // leaves its float unchanged, so the bit comparison below also demands that decimal_to_float
    // leave its own alone.
    float expected = -1.0f, mine = -1.0f;
    const auto reference = std::from_chars(text.data(), text.data() + text.size(), expected,
                                           std::chars_format::general);
    // from_chars stops at the first character it cannot use. Without this check a malformed text
    // would be judged by its leading part only.
    if (reference.ptr != text.data() + text.size())
        return ::testing::AssertionFailure() << "from_chars did not take the whole text " << text;
    const std::errc got = decimal_to_float(text.data(), text.data() + text.size(), mine);
    if (got != reference.ec)
        return ::testing::AssertionFailure()
               << text << ": error " << static_cast<int>(got) << " not " << static_cast<int>(reference.ec);
    // Compares bits, not values, so that a zero with the wrong sign would count as a difference.
    if (std::memcmp(&mine, &expected, sizeof mine) != 0)
        return ::testing::AssertionFailure() << text << ": " << std::hexfloat << mine << " not " << expected;
    return ::testing::AssertionSuccess();
#else
    (void)text;
    // Nothing is compared in this build, so success here says nothing about the reader. The tests
    // check have_from_chars first and report themselves as skipped.
    return ::testing::AssertionSuccess();
#endif
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
// Must follow the same condition as the #if in same_as_from_chars. If the two drifted apart, tests
// could pass without comparing anything.
constexpr bool have_from_chars = true;
#else
constexpr bool have_from_chars = false;
#endif

// The pattern must take exactly one double. The longest one used, "%.150e", needs fewer than 160
// characters, well within the buffer.
std::string format(const char* pattern, double value) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, value);
    // Drop the sign: the reader takes an unsigned text, as read_float hands it over.
    return text[0] == '-' ? std::string(text + 1) : std::string(text);
}

TEST(decimal_float, edge_cases_match_from_chars) {
    if (!have_from_chars) GTEST_SKIP() << "no floating-point from_chars to compare with";
    const std::string many_zeros(300, '0');
    // Chosen around the rounding rules and range limits. 16777217 lies halfway between the floats
    // 16777216 and 16777218 and goes to the even one, 16777216; 16777219 goes up to 16777220 for
    // the same reason. Exponents such as 99999999999 do not fit 32 bits, and with a zero in front
    // the answer is still zero, not out of range.
    const char* texts[] = {"0",
                           "0.",
                           ".0",
                           "000.000",
                           "0e99999999999",
                           "1",
                           "5.",
                           ".5",
                           "3.62",
                           "0.1",
                           "1e5",
                           "1E-2",
                           "1e+2",
                           "16777216",
                           "16777217",
                           "16777219",
                           "33554431",
                           "9999999",
                           "99999999",
                           "1e10",
                           "1e11",
                           "1e-10",
                           "1e-11",
                           "3.4028234663852886e38",
                           "3.4028235e38",
                           "3.4028235677973366e38",
                           "3.40282356779733661e38",
                           "3.4028236e38",
                           "1e38",
                           "1e39",
                           "1e99999999999",
                           "1.17549435e-38",
                           "1.1754942e-38",
                           "1e-40",
                           "1.4e-45",
                           "1.401298464324817e-45",
                           "8e-46",
                           "7.0064923216240854e-46",
                           "7.006492321624085354618647916449580656401e-46",
                           "7.0064923216240862e-46",
                           "7e-46",
                           "7.1e-46",
                           "1e-46",
                           "1e-50",
                           "1e-99999999999",
                           "00000000000000000000000000000000000000000001e-45",
                           "123456789012345678901234567890",
                           "0.000000000000000000000000000000000000001"};
    for (const char* t : texts) EXPECT_TRUE(same_as_from_chars(t));
    // Past the digits kept: a 1 far down tips a value off a halfway point.
    EXPECT_TRUE(same_as_from_chars("16777217." + many_zeros + "1"));
    // The same number without the final 1 is an exact tie and gives 16777216, while the line above
    // must give 16777218.
    EXPECT_TRUE(same_as_from_chars("16777217." + many_zeros));
    // Long runs of zeros cancelled by the exponent: this is 1, the next is 0.1 and the last is
    // 3e10. The count of digits alone must not decide that a value is out of range.
    EXPECT_TRUE(same_as_from_chars("1" + many_zeros + "e-300"));
    EXPECT_TRUE(same_as_from_chars("0." + many_zeros + "1e300"));
    EXPECT_TRUE(same_as_from_chars(many_zeros + "3" + many_zeros + "e-290"));
}

TEST(decimal_float, halfway_points_and_their_neighbours_match_from_chars) {
    if (!have_from_chars) GTEST_SKIP() << "no floating-point from_chars to compare with";
    std::mt19937 random(20261222);
    // The bound is one below the bits of the largest finite float, so that ++b below never reaches
    // infinity.
    std::uniform_int_distribution<std::uint32_t> bits(0, 0x7f7ffffeu);
    for (int n = 0; n < 20000; ++n) {
        std::uint32_t b = bits(random);
        float low, high;
        std::memcpy(&low, &b, sizeof low);
        // For positive floats the next bit pattern is the next larger float, so low and high have
        // no float between them.
        ++b;
        std::memcpy(&high, &b, sizeof high);
        // A double holds the halfway point exactly; printed in full it is the
        // exact decimal, and rounded to fewer digits it lands just beside it.
        const double half = (static_cast<double>(low) + static_cast<double>(high)) / 2;
        // The longest halfway points, multiples of 2^-150, have at most 113 significant digits, so
        // 151 digits print each one exactly.
        ASSERT_TRUE(same_as_from_chars(format("%.150e", half)));
        ASSERT_TRUE(same_as_from_chars(format("%.40e", half)));
        ASSERT_TRUE(same_as_from_chars(format("%.9e", half)));
        // Nine significant digits are enough to identify any float, so this text must read back as
        // low itself.
        ASSERT_TRUE(same_as_from_chars(format("%.9g", static_cast<double>(low))));
    }
}

TEST(decimal_float, random_texts_match_from_chars) {
    if (!have_from_chars) GTEST_SKIP() << "no floating-point from_chars to compare with";
    std::mt19937 random(1222);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int n = 0; n < 200000; ++n) {
        std::string text;
        // The inner pick chooses the upper limit first: about half the texts have at most 3 whole
        // digits, the others up to 30. The fraction and the exponent below are drawn the same way.
        const int whole = pick(0, pick(0, 1) == 0 ? 3 : 30);
        for (int i = 0; i < whole; ++i) text += static_cast<char>('0' + pick(0, 9));
        if (pick(0, 2) != 0) {
            text += '.';
            // At least one fraction digit is forced when there are no whole digits, because a lone
            // "." is not a number.
            const int fraction = pick(whole == 0 ? 1 : 0, pick(0, 1) == 0 ? 4 : 40);
            for (int i = 0; i < fraction; ++i) text += static_cast<char>('0' + pick(0, 9));
        }
        // The text is empty when no whole digits were drawn and the point was left out.
        if (text.empty() || text == ".") text += '7';
        if (pick(0, 1) == 0) {
            text += pick(0, 1) == 0 ? 'e' : 'E';
            const int sign = pick(0, 2);
            if (sign == 1) text += '+';
            if (sign == 2) text += '-';
            // Exponents up to 60 pass both ends of the float range, so out-of-range answers are
            // compared along with ordinary values.
            text += std::to_string(pick(0, pick(0, 1) == 0 ? 12 : 60));
        }
        ASSERT_TRUE(same_as_from_chars(text));
    }
}

}  // namespace
