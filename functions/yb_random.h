// The pseudo-random generator behind RND and RANDOMIZE. Every engine has its
// own, so a RANDOMIZE in one engine leaves every other engine's numbers alone.
#ifndef YBASIC_FUNCTIONS_YB_RANDOM_H
#define YBASIC_FUNCTIONS_YB_RANDOM_H

#include <cstdint>

namespace yb_charspace {

// A linear congruential generator over an unsigned 32-bit state:
//   state = state * 1103515245 + 12345 (mod 2^32)
//   draw  = (state / 65536) mod 32768
// Each draw is 0 to random_draw_max. A new generator starts from
// random_initial_seed, so every new engine draws the same sequence.
constexpr std::uint32_t random_initial_seed = 1;
constexpr std::int32_t random_draw_max = 32767;

class yb_random {
public:
    void seed(std::uint32_t value) { state_ = value; }
    // The state the next draw starts from; seed(state()) goes on with the same sequence.
    std::uint32_t state() const { return state_; }
    std::int32_t draw() {
        state_ = static_cast<std::uint32_t>(state_ * 1103515245u + 12345u);
        return static_cast<std::int32_t>((state_ / 65536u) % 32768u);
    }

private:
    std::uint32_t state_ = random_initial_seed;
};

}  // namespace yb_charspace

#endif
