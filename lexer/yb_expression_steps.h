// The steps of the expression evaluator's sum, for the one other place that
// walks a sum itself: a join written straight into its target
// (string_join.cpp). Each is the step the sum's own loop takes.
#ifndef YBASIC_LEXER_YB_EXPRESSION_STEPS_H
#define YBASIC_LEXER_YB_EXPRESSION_STEPS_H

#include <cstdint>
#include <ios>

namespace yb_charspace {

class yb_operand;
class yb_parse_context;

// A term of a sum (a product) into the empty operand.
void eval_term_operand(yb_parse_context& context, yb_operand& out);
// The operators of a sum after its first term, which `out` holds.
void eval_sum_after_term(yb_parse_context& context, yb_operand& out);
// The literal current after the "+" at `operator_at` joined onto the string
// object `out`, and what follows it, as the sum's loop joins it.
void join_literal_term(yb_parse_context& context, yb_operand& out, std::streamoff operator_at);
// After a literal was joined onto `out` (its first `keep` characters there
// before): a product or power that follows takes it back out.
void go_on_after_joined_literal(yb_parse_context& context, yb_operand& out, std::uint32_t keep,
                                std::streamoff operator_at);
// `right`, a term's first factor, finished as a product, then added to `out`
// at the "+" at `operator_at`.
void add_term_operand(yb_parse_context& context, yb_operand& out, yb_operand& right, std::streamoff operator_at);

}  // namespace yb_charspace

#endif
