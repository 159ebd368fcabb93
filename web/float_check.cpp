// Prints, for a fixed series of random number texts, the bits of the float
// that read_float gives for each. Built natively and for WebAssembly, the two
// outputs must be the same: the module reads numbers as the console does.
//
//   float_check [count]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "values/yb_values.h"

namespace {

// std::mt19937's numbers are the same everywhere; the distributions are not,
// so the texts are made from its raw output only.
std::mt19937 random_numbers(20261222);
std::uint32_t below(std::uint32_t bound) { return random_numbers() % bound; }

std::string random_text() {
    std::string text;
    const std::uint32_t sign = below(4);
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    const std::uint32_t whole = below(2) == 0 ? below(4) : below(40);
    for (std::uint32_t i = 0; i < whole; ++i) text += static_cast<char>('0' + below(10));
    if (below(3) != 0) {
        text += '.';
        const std::uint32_t fraction = below(2) == 0 ? below(5) : below(45);
        for (std::uint32_t i = 0; i < fraction; ++i) text += static_cast<char>('0' + below(10));
    }
    if (below(2) == 0) {
        text += below(2) == 0 ? 'e' : 'E';
        const std::uint32_t exponent_sign = below(3);
        if (exponent_sign == 1) text += '+';
        if (exponent_sign == 2) text += '-';
        text += std::to_string(below(2) == 0 ? below(13) : below(60));
    }
    if (below(8) == 0) text += "x1";  // what follows a number is ignored
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 100000;
    for (long n = 0; n < count; ++n) {
        const std::string text = random_text();
        const float value = yb_charspace::read_float(text.c_str());
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        std::printf("%s %08x\n", text.c_str(), static_cast<unsigned>(bits));
    }
    return 0;
}
