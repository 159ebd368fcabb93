// The line table of a loaded program stream and the line lookup that reads
// from its marks; see yb_line_table.h.
#include "engine/yb_line_table.h"

#include <new>

#include "streams/yb_streams.h"

namespace yb_charspace {

namespace {

constexpr std::streamsize chunk_size = 4096;

// Passes the bytes from `from` up to `to` (or the end of the text when `to`
// is -1) through the line rule; the offset reached, or -1 when the buffer
// cannot be positioned or fails.
template <class EachByte>
std::int64_t read_through(std::istream& stream, std::int64_t from, std::int64_t to, EachByte each_byte) {
    std::streambuf* buffer = stream.rdbuf();
    if (buffer == nullptr) return -1;
    return on_buffer(stream, std::int64_t(-1), [&]() -> std::int64_t {
        if (buffer->pubseekpos(std::streampos(from), std::ios::in) == std::streampos(-1)) return -1;
        char chunk[chunk_size];
        std::int64_t at = from;
        while (to < 0 || at < to) {
            const std::streamsize want =
                to < 0 || to - at > chunk_size ? chunk_size : static_cast<std::streamsize>(to - at);
            const std::streamsize got = buffer->sgetn(chunk, want);
            for (std::streamsize i = 0; i < got; ++i) each_byte(chunk[i], at + i);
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
    yb_line_mark state;
    marks_.push_back(state);
    const std::int64_t stride = stride_;
    const std::int64_t end = read_through(stream, 0, -1, [&](char byte, std::int64_t offset) {
        // The mark of a stride's offset is the state before its byte.
        if (offset != 0 && offset % stride == 0) marks_.push_back(state);
        pass_line_byte(state, byte, offset);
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
    if (table != nullptr && table->built() && point <= table->length()) state = table->mark_before(point, from);
    const std::int64_t reached =
        read_through(stream, from, point, [&](char byte, std::int64_t offset) { pass_line_byte(state, byte, offset); });
    if (reached != point) return false;
    found = {state.lines + 1, state.line_start, state.previous_start};
    return true;
}

}  // namespace yb_charspace
