// The host callback signature and the break functor interface.
#ifndef YBASIC_ENGINE_YB_CALLBACKS_H
#define YBASIC_ENGINE_YB_CALLBACKS_H

#include <cstdint>

#include "yb_engine_fwd.h"

namespace yb_charspace {

// Called by the execution loop before and after every execution of the
// statements it is attached to. The engine never owns a functor.
class yb_functor_break_base {
public:
    virtual ~yb_functor_break_base();
    virtual void before_operator(yb_ybasic* engine) = 0;
    virtual void after_operator(yb_ybasic* engine) = 0;
};

// The eight-parameter callback; all pointers are valid only during the call.
//   partext  source text of every argument, each ending in a NUL, then a NUL
//   descrf   [0] the number of float arguments, [1..n] their 0-based positions
//   descri   the same for int arguments
//   descrc   the same for string arguments
//   parf     the float arguments in order; pari the int arguments in order
//   parc     the string arguments, each ending in a NUL, then a NUL
using yb_callback_float = float (*)(yb_ybasic* engine, const char* partext, const std::int32_t* descrf,
                                    const std::int32_t* descri, const std::int32_t* descrc, const float* parf,
                                    const std::int32_t* pari, const char* parc);
using yb_callback_int = std::int32_t (*)(yb_ybasic* engine, const char* partext, const std::int32_t* descrf,
                                         const std::int32_t* descri, const std::int32_t* descrc, const float* parf,
                                         const std::int32_t* pari, const char* parc);
using yb_callback_string = const char* (*)(yb_ybasic* engine, const char* partext, const std::int32_t* descrf,
                                           const std::int32_t* descri, const std::int32_t* descrc,
                                           const float* parf, const std::int32_t* pari, const char* parc);

// A copy of `text` (null: the empty string) as a string callback registered
// with nodelete 0 returns it: allocated with new[], which the engine releases
// with delete[] once it has copied the text.
char* make_result_text(const char* text);

}  // namespace yb_charspace

#endif
