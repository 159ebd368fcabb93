// The line table of a loaded program stream and the line lookup that reads
// from its marks; see yb_line_table.h.
#include "engine/yb_line_table.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "streams/yb_streams.h"

namespace yb_charspace {

namespace {

constexpr std::streamsize chunk_size = 4096;

// Passes one byte of a text, at `offset`, through the line rule: a carriage
// return, a line feed, or a carriage return and the line feed after it end a line.
inline void pass_line_byte(yb_line_mark& state, char byte, std::int64_t offset) {
    if (byte != '\n' && byte != '\r') {
        state.after_return = false;
        return;
    }
    if (byte == '\n' && state.after_return) {
        state.line_start = offset + 1;
        state.after_return = false;
        return;
    }
    state.after_return = byte == '\r';
    ++state.lines;
    state.previous_start = state.line_start;
    state.line_start = offset + 1;
}

// pass_line_byte over `count` bytes from `offset`. A piece without carriage
// returns, as most texts are, goes from line feed to line feed.
void pass_line_piece(yb_line_mark& state, const char* piece, std::size_t count, std::int64_t offset) {
    if (count == 0) return;
    if (std::memchr(piece, '\r', count) != nullptr) {
        for (std::size_t i = 0; i < count; ++i)
            pass_line_byte(state, piece[i], offset + static_cast<std::int64_t>(i));
        return;
    }
    // Only a line feed in front pairs with a carriage return before the piece.
    if (piece[0] != '\n') state.after_return = false;
    const char* end = piece + count;
    for (const char* p = piece;;) {
        const void* feed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (feed == nullptr) break;
        p = static_cast<const char*>(feed);
        pass_line_byte(state, '\n', offset + (p - piece));
        ++p;
    }
    state.after_return = false;
}

// Hands the bytes from `from` up to `to` (or the end of the text when `to`
// is -1) to each_piece(bytes, count, offset) in pieces; the offset reached,
// or -1 when the buffer cannot be positioned or fails.
template <class EachPiece>
std::int64_t read_through(std::istream& stream, std::int64_t from, std::int64_t to, EachPiece each_piece) {
    std::streambuf* buffer = stream.rdbuf();
    if (buffer == nullptr) return -1;
    return on_buffer(stream, std::int64_t(-1), [&]() -> std::int64_t {
        if (buffer->pubseekpos(std::streampos(from), std::ios::in) == std::streampos(-1)) return -1;
        char chunk[chunk_size];
        std::int64_t at = from;
        while (to < 0 || at < to) {
            const std::streamsize want = to < 0 || to - at > chunk_size ? chunk_size
                                                                        : static_cast<std::streamsize>(to - at);
            const std::streamsize got = buffer->sgetn(chunk, want);
            if (got > 0) each_piece(chunk, static_cast<std::size_t>(got), at);
            at += got;
            if (got < want) break;
        }
        return at;
    });
}

}  // namespace

bool yb_line_table::build(std::istream& stream) {
    marks_.clear();
    length_ = -1;
    remembered_offset_ = -1;
    yb_line_mark state;
    marks_.push_back(state);
    std::int64_t next_mark = stride_;
    const std::int64_t end = read_through(
        stream, 0, -1, [&](const char* bytes, std::size_t count, std::int64_t at) {
            // The mark of a stride's offset is the state before its byte.
            for (std::size_t done = 0; done < count;) {
                const std::int64_t here = at + static_cast<std::int64_t>(done);
                if (here == next_mark) {
                    marks_.push_back(state);
                    next_mark += stride_;
                }
                const std::size_t piece = static_cast<std::size_t>(
                    std::min<std::int64_t>(static_cast<std::int64_t>(count - done), next_mark - here));
                pass_line_piece(state, bytes + done, piece, here);
                done += piece;
            }
        });
    if (end < 0) {
        marks_.clear();
        return false;
    }
    marks_.shrink_to_fit();
    length_ = end;
    return true;
}

const yb_line_mark& yb_line_table::mark_before(std::int64_t offset, std::int64_t& mark_offset) const {
    static const yb_line_mark text_start;
    mark_offset = 0;
    if (marks_.empty()) return text_start;
    std::size_t index = offset > 0 ? static_cast<std::size_t>(offset / stride_) : 0;
    if (index >= marks_.size()) index = marks_.size() - 1;
    mark_offset = static_cast<std::int64_t>(index) * stride_;
    return marks_[index];
}

bool find_line(std::istream& stream, const yb_line_table* table, std::int64_t point, yb_line_found& found) {
    yb_line_mark state;
    std::int64_t from = 0;
    const bool tabled = table != nullptr && table->built() && point <= table->length();
    if (tabled) {
        state = table->mark_before(point, from);
        const std::int64_t remembered = table->remembered_offset();
        if (remembered >= from && remembered <= point) {
            state = table->remembered();
            from = remembered;
        }
    }
    const std::int64_t reached = read_through(
        stream, from, point,
        [&](const char* bytes, std::size_t count, std::int64_t at) { pass_line_piece(state, bytes, count, at); });
    if (reached != point) return false;
    if (tabled) table->remember(point, state);
    found = {state.lines + 1, state.line_start, state.previous_start};
    return true;
}

void yb_line_tables::build_for(std::istream& program) {
    tables_.erase(std::remove_if(tables_.begin(), tables_.end(),
                                 [&](const yb_line_table& table) { return table.source() == &program; }),
                  tables_.end());
    yb_line_table table(&program);
    if (table.build(program)) tables_.push_back(std::move(table));
}

}  // namespace yb_charspace
