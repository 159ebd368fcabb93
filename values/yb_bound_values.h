// Bound values: the value of a variable the host bound to its own storage. It
// holds no number of its own but reads and writes the host's float or int,
// so the program and the host see one number. It only ever sits in a
// variable's slot: reads take a clone or its number, writes assign into it.
#ifndef YBASIC_VALUES_YB_BOUND_VALUES_H
#define YBASIC_VALUES_YB_BOUND_VALUES_H

#include <cstdint>

#include "yb_values.h"

namespace yb_charspace {

// Plain is the class the value behaves as (yb_float or yb_int), Number the
// host's storage type.
template <class Plain, class Number>
class yb_bound_value final : public yb_var {
public:
    // No number class: the evaluator and the statements reach the number
    // through the operations (a read takes a clone, a write assigns).
    explicit yb_bound_value(Number* storage) : storage_(storage) {}
    yb_bound_value(const yb_bound_value&) = delete;
    yb_bound_value& operator=(const yb_bound_value&) = delete;

#define YB_BOUND_OVERRIDE(result, name, parameters, refusal, i, f, s) result name parameters override;
    YB_VALUE_OPERATIONS(YB_BOUND_OVERRIDE)
#undef YB_BOUND_OVERRIDE

private:
    Plain plain() const { return Plain(*storage_); }

    Number* storage_;  // the host's, never owned
};

using yb_bound_float = yb_bound_value<yb_float, float>;
using yb_bound_int = yb_bound_value<yb_int, std::int32_t>;

// A new bound value over the host's storage.
yb_value_ptr make_bound(float* storage);
yb_value_ptr make_bound(std::int32_t* storage);

}  // namespace yb_charspace

#endif
