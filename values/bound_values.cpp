// Bound values: every operation works on a plain value made from the host's
// number at that moment, and an assignment writes the result back. The
// arithmetic operations consume their operands, which a variable's value never
// is (reads take a clone), so a bound value refuses them as an internal fault.
#include "values/yb_bound_values.h"

#include "engine/yb_errors.h"

namespace yb_charspace {

yb_value_ptr make_bound(float* storage) { return std::make_unique<yb_bound_float>(storage); }
yb_value_ptr make_bound(std::int32_t* storage) { return std::make_unique<yb_bound_int>(storage); }

// The operations that consume an operand.
#define YB_BOUND_REFUSED(name)                             \
    template <class Plain, class Number>                   \
    yb_var* yb_bound_value<Plain, Number>::name(yb_var*) { \
        throw_error(err_system);                           \
    }
#define YB_BOUND_REFUSED_GROUP(group) \
    YB_BOUND_REFUSED(group##_str)     \
    YB_BOUND_REFUSED(group##_int)     \
    YB_BOUND_REFUSED(group##_float)   \
    YB_BOUND_REFUSED(group)
YB_BOUND_REFUSED_GROUP(add)
YB_BOUND_REFUSED_GROUP(subtract)
YB_BOUND_REFUSED_GROUP(mul)
YB_BOUND_REFUSED_GROUP(div)
YB_BOUND_REFUSED_GROUP(pow)
#undef YB_BOUND_REFUSED_GROUP
#undef YB_BOUND_REFUSED

template <class Plain, class Number>
yb_var* yb_bound_value<Plain, Number>::negate() {
    throw_error(err_system);
}

// Assigning this value into a target of each class: the plain value does it.
template <class Plain, class Number>
yb_var* yb_bound_value<Plain, Number>::assign_str(yb_var* target) {
    return plain().assign_str(target);
}
template <class Plain, class Number>
yb_var* yb_bound_value<Plain, Number>::assign_int(yb_var* target) {
    return plain().assign_int(target);
}
template <class Plain, class Number>
yb_var* yb_bound_value<Plain, Number>::assign_float(yb_var* target) {
    return plain().assign_float(target);
}

// A value assigned into this one: into a plain copy, which keeps the class's
// conversions and errors, then back into the host's storage.
template <class Plain, class Number>
yb_var* yb_bound_value<Plain, Number>::assign(yb_var* value) {
    Plain target = plain();
    target.assign(value);
    *storage_ = target.value;
    return this;
}

template <class Plain, class Number>
bool yb_bound_value<Plain, Number>::compare_str(const yb_var* left, std::int32_t relation) const {
    return plain().compare_str(left, relation);
}
template <class Plain, class Number>
bool yb_bound_value<Plain, Number>::compare_int(const yb_var* left, std::int32_t relation) const {
    return plain().compare_int(left, relation);
}
template <class Plain, class Number>
bool yb_bound_value<Plain, Number>::compare_float(const yb_var* left, std::int32_t relation) const {
    return plain().compare_float(left, relation);
}
template <class Plain, class Number>
bool yb_bound_value<Plain, Number>::compare(const yb_var* right, std::int32_t relation) const {
    return plain().compare(right, relation);
}

template <class Plain, class Number>
bool yb_bound_value<Plain, Number>::is_zero() const {
    return plain().is_zero();
}
template <class Plain, class Number>
yb_value_ptr yb_bound_value<Plain, Number>::clone() const {
    return std::make_unique<Plain>(*storage_);
}
template <class Plain, class Number>
std::int32_t yb_bound_value<Plain, Number>::type_code() const {
    return plain().type_code();
}
template <class Plain, class Number>
void yb_bound_value<Plain, Number>::print(yb_stream_base* out) const {
    plain().print(out);
}
template <class Plain, class Number>
void yb_bound_value<Plain, Number>::add_to_callargs(yb_callargs* args, std::int32_t position) const {
    plain().add_to_callargs(args, position);
}
template <class Plain, class Number>
void yb_bound_value<Plain, Number>::get_str(const char*& out) const {
    plain().get_str(out);
}
template <class Plain, class Number>
void yb_bound_value<Plain, Number>::get_int(std::int32_t& out) const {
    plain().get_int(out);
}
template <class Plain, class Number>
void yb_bound_value<Plain, Number>::get_float(float& out) const {
    plain().get_float(out);
}
template <class Plain, class Number>
std::uint32_t yb_bound_value<Plain, Number>::size() const {
    return plain().size();
}

template class yb_bound_value<yb_float, float>;
template class yb_bound_value<yb_int, std::int32_t>;

}  // namespace yb_charspace
