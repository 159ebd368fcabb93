// Keeping the place of a statement a stop interrupted until it runs again.
#include "statements/yb_paused_statement.h"

#include <utility>

namespace yb_charspace {

void yb_paused_statements::hold(std::istream* stream, std::streampos statement, std::uint32_t depth) {
    if (marked.kind == yb_statement_place::none) return;
    // A place held for this depth or a deeper one belongs to a statement
    // that did not go on: the program went elsewhere since.
    while (!held_.empty() && held_.back().depth >= depth) held_.pop_back();
    held_place place;
    place.place = std::move(marked);
    place.stream = stream;
    place.statement = statement;
    place.depth = depth;
    held_.push_back(std::move(place));
    marked = yb_statement_place();
}

bool yb_paused_statements::take(std::istream* stream, std::streampos statement, std::uint32_t depth) {
    while (!held_.empty() && held_.back().depth > depth) held_.pop_back();
    if (held_.empty() || held_.back().depth != depth) return false;
    held_place& top = held_.back();
    const bool same = top.stream == stream && top.statement == statement;
    if (same) resumed = std::move(top.place);
    held_.pop_back();
    return same;
}

void yb_paused_statements::clear() {
    held_.clear();
    marked = yb_statement_place();
    resumed = yb_statement_place();
    effect = false;
}

void yb_paused_statements::drop_resumed() { resumed = yb_statement_place(); }

}  // namespace yb_charspace
