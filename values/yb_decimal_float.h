// Decimal text to float, correctly rounded, for standard libraries whose
// from_chars has no floating-point form. Whole-integer arithmetic, so every
// platform gives the same bits as a correct from_chars does.
#ifndef YBASIC_VALUES_YB_DECIMAL_FLOAT_H
#define YBASIC_VALUES_YB_DECIMAL_FLOAT_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace yb_charspace {

namespace decimal_float_detail {

// Significant digits kept. A value halfway between two floats has at most
// 115 significant digits, so digits past the first 200 only tell whether the
// value lies above the kept ones, never on which side of a halfway point.
constexpr int kept_digits = 200;

// An unsigned integer of up to words * 32 bits, least significant word first.
// The largest one needed: 201 digits times 2^k, with k at most about 860 bits.
struct big_number {
    static constexpr int words = 64;
    std::uint32_t word[words] = {};
    int used = 0;

    void multiply_add(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (int i = 0; i < used; ++i) {
            const std::uint64_t product = std::uint64_t{word[i]} * factor + carry;
            word[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) word[used++] = static_cast<std::uint32_t>(carry);
    }

    // Returns the remainder.
    std::uint32_t divide(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (int i = used - 1; i >= 0; --i) {
            const std::uint64_t part = (remainder << 32) | word[i];
            word[i] = static_cast<std::uint32_t>(part / divisor);
            remainder = part % divisor;
        }
        while (used > 0 && word[used - 1] == 0) --used;
        return static_cast<std::uint32_t>(remainder);
    }

    void shift_left(int bits) {
        const int whole = bits / 32, part = bits % 32;
        for (int i = used - 1 + whole + 1; i >= 0; --i) {
            const int from = i - whole;
            std::uint32_t high = from >= 0 && from < used ? word[from] : 0;
            std::uint32_t low = from - 1 >= 0 && from - 1 < used ? word[from - 1] : 0;
            word[i] = part == 0 ? high : (high << part) | (low >> (32 - part));
        }
        used += whole + 1;
        while (used > 0 && word[used - 1] == 0) --used;
    }

    int bit_length() const {
        if (used == 0) return 0;
        int bits = (used - 1) * 32;
        for (std::uint32_t top = word[used - 1]; top != 0; top >>= 1) ++bits;
        return bits;
    }

    bool bit(int index) const {
        if (index < 0 || index / 32 >= used) return false;
        return ((word[index / 32] >> (index % 32)) & 1u) != 0;
    }

    bool any_bit_below(int index) const {
        for (int i = 0; i < used && i * 32 < index; ++i) {
            const int count = index - i * 32;
            const std::uint32_t mask = count >= 32 ? ~0u : (1u << count) - 1;
            if ((word[i] & mask) != 0) return true;
        }
        return false;
    }

    // The bits from `index` up, as an integer; the caller keeps it below 2^32.
    std::uint32_t bits_from(int index) const {
        std::uint32_t result = 0;
        for (int i = bit_length() - 1; i >= index && i >= 0; --i) result = (result << 1) | (bit(i) ? 1u : 0u);
        return result;
    }
};

// The significant digits of a decimal text and its power of ten: the value
// is digits * 10^exponent. Digits past the kept ones leave a 1 one place
// further when any of them is nonzero: that lies strictly between the kept
// digits and the next value they could take, which is all rounding needs.
struct decimal_digits {
    char digit[kept_digits + 1];
    int count = 0;
    long long exponent = 0;
};

// Reads the digits, the decimal point and the exponent of [first, last).
inline void gather_digits(const char* first, const char* last, decimal_digits& out) {
    bool dropped_nonzero = false;
    bool fraction = false;
    const char* p = first;
    for (; p != last && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        if (out.count == 0 && *p == '0') {
            if (fraction) --out.exponent;
            continue;
        }
        if (out.count < kept_digits) {
            out.digit[out.count++] = *p;
            if (fraction) --out.exponent;
        } else {
            if (!fraction) ++out.exponent;
            if (*p != '0') dropped_nonzero = true;
        }
    }
    if (p != last) {
        ++p;
        bool negative = false;
        if (p != last && (*p == '+' || *p == '-')) negative = *p++ == '-';
        long long written = 0;
        for (; p != last; ++p)
            if (written < 100000000) written = written * 10 + (*p - '0');
        out.exponent += negative ? -written : written;
    }
    if (dropped_nonzero) {
        out.digit[out.count++] = '1';
        --out.exponent;
    }
}

// The nearest float (ties to even) to digits * 10^exponent, by whole-integer
// arithmetic; 0 or infinity when it lies beyond the float range.
inline float round_exactly(const decimal_digits& in) {
    // number = digits * 10^max(exponent, 0) * 2^shift, then divided by
    // 10^max(-exponent, 0): its integer part q and whether a remainder was left.
    big_number number;
    int i = 0;
    for (; i + 9 <= in.count; i += 9) {
        std::uint32_t chunk = 0;
        for (int j = 0; j < 9; ++j) chunk = chunk * 10 + static_cast<std::uint32_t>(in.digit[i + j] - '0');
        number.multiply_add(1000000000u, chunk);
    }
    for (; i < in.count; ++i) number.multiply_add(10, static_cast<std::uint32_t>(in.digit[i] - '0'));
    for (long long e = in.exponent; e > 0; --e) number.multiply_add(10, 0);
    const int divide_by = in.exponent < 0 ? static_cast<int>(-in.exponent) : 0;
    // At least 28 bits in q: enough for 24 kept, a rounding bit and more.
    const int divisor_bits = divide_by * 3322 / 1000 + 2;  // above log2(10^divide_by)
    int shift = 28 + divisor_bits - number.bit_length();
    if (shift < 0) shift = 0;
    number.shift_left(shift);
    bool remainder = false;
    int left = divide_by;
    for (; left >= 9; left -= 9) remainder |= number.divide(1000000000u) != 0;
    static const std::uint32_t small_powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (left > 0) remainder |= number.divide(small_powers[left]) != 0;

    // The value is (q + a fraction) * 2^-shift; its leading bit stands at
    // 2^top. A normal float keeps 24 bits; a subnormal one those from 2^-149 up.
    const int length = number.bit_length();
    const int top = length - 1 - shift;
    const int precision = top >= -126 ? 24 : top + 150;
    const int drop = length - precision;
    std::uint32_t mantissa = precision > 0 ? number.bits_from(drop) : 0;
    const bool round_bit = number.bit(drop - 1);
    const bool sticky = remainder || number.any_bit_below(drop - 1);
    if (round_bit && (sticky || (mantissa & 1u) != 0)) ++mantissa;
    return std::ldexp(static_cast<float>(mantissa), top - precision + 1);
}

}  // namespace decimal_float_detail

// Reads [first, last), which must be decimal digits with at most one decimal
// point and at least one digit, then optionally e or E, an optional sign and
// digits. Gives std::errc() with the nearest float (ties to even) in `value`,
// or std::errc::result_out_of_range, leaving `value` alone, when nonzero
// digits round to zero or the value is beyond the float range: what
// std::from_chars gives for the same text.
inline std::errc decimal_to_float(const char* first, const char* last, float& value) {
    using namespace decimal_float_detail;
    decimal_digits in;
    gather_digits(first, last, in);
    if (in.count == 0) {
        value = 0.0f;
        return std::errc();
    }
    // The value lies in [10^(count - 1 + exponent), 10^(count + exponent)).
    if (in.count - 1 + in.exponent > 38) return std::errc::result_out_of_range;  // above 10^39
    if (in.count + in.exponent < -45) return std::errc::result_out_of_range;     // below 2^-150

#if FLT_EVAL_METHOD == 0
    // Few digits and a small power of ten are both exact floats, and one
    // float operation on exact operands rounds correctly.
    if (in.count <= 7 && in.exponent >= -10 && in.exponent <= 10) {
        static const float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
        std::int32_t whole = 0;
        for (int i = 0; i < in.count; ++i) whole = whole * 10 + (in.digit[i] - '0');
        const float mantissa = static_cast<float>(whole);
        value = in.exponent >= 0 ? mantissa * powers[in.exponent] : mantissa / powers[-in.exponent];
        return std::errc();
    }
#endif

    const float result = round_exactly(in);
    if (result == 0.0f || std::isinf(result)) return std::errc::result_out_of_range;
    value = result;
    return std::errc();
}

}  // namespace yb_charspace

#endif
