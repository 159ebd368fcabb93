// The line table of a loaded program stream: one mark per 64 KiB of text
// holding the line state at that offset, made while loading. The line of any
// position is then found by reading at most 64 KiB from the mark before it,
// however far it lies from the start, in memory of about one 2 000th of
// the text's size.
#ifndef YBASIC_ENGINE_YB_LINE_TABLE_H
#define YBASIC_ENGINE_YB_LINE_TABLE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

namespace yb_charspace {

// The line state at an offset of a text.
struct yb_line_mark {
    std::int64_t lines = 0;            // line ends before the offset; a carriage return and line feed count once
    std::int64_t line_start = 0;       // the start of the line that holds the offset
    std::int64_t previous_start = -1;  // the start of the line before it; -1 on the first line
    bool after_return = false;         // the byte before the offset is a carriage return
};

class yb_line_table {
public:
    static constexpr std::int64_t default_stride = std::int64_t(1) << 16;

    explicit yb_line_table(const std::istream* source, std::int64_t stride = default_stride)
        : source_(source), stride_(stride > 0 ? stride : default_stride) {}

    // Reads the whole text through the stream's buffer, from offset 0 to its
    // end; false, with no marks, when the buffer cannot be read so. The
    // stream's position is not kept: the caller puts it back.
    bool build(std::istream& stream);
    bool built() const { return length_ >= 0; }
    const std::istream* source() const { return source_; }
    // The text's length in bytes; -1 before a build succeeded.
    std::int64_t length() const { return length_; }
    std::size_t mark_count() const { return marks_.size(); }
    // The last mark at or before the offset (0 to length()), and its offset.
    const yb_line_mark& mark_before(std::int64_t offset, std::int64_t& mark_offset) const;
    // The line state find_line last reached, at `offset`: a later search for
    // a point at or after it, in the same stride or a later one, reads on
    // from there, so a debugger that steps forward line by line reads one
    // line per step. Forgotten by build.
    void remember(std::int64_t offset, const yb_line_mark& state) const {
        remembered_offset_ = offset;
        remembered_ = state;
    }
    std::int64_t remembered_offset() const { return remembered_offset_; }
    const yb_line_mark& remembered() const { return remembered_; }

private:
    const std::istream* source_;
    std::int64_t stride_;
    std::int64_t length_ = -1;
    std::vector<yb_line_mark> marks_;
    mutable std::int64_t remembered_offset_ = -1;
    mutable yb_line_mark remembered_;
};

// The line tables of the loaded program streams, one per stream.
class yb_line_tables {
public:
    // The table of a stream, or null.
    const yb_line_table* of(const std::istream* stream) const {
        for (const yb_line_table& table : tables_)
            if (table.source() == stream) return &table;
        return nullptr;
    }
    // Makes the table of a stream being loaded, replacing an older one. A
    // stream whose buffer cannot be read through from its start gets none:
    // its reports then walk the text itself. The position is not kept.
    void build_for(std::istream& program);
    // Forgets the tables of the streams that are neither `attached` nor `kept`.
    template <class Kept>
    void keep(const std::istream* attached, Kept kept) {
        tables_.erase(std::remove_if(tables_.begin(), tables_.end(),
                                     [&](const yb_line_table& table) {
                                         return table.source() != attached && !kept(table.source());
                                     }),
                      tables_.end());
    }

private:
    std::vector<yb_line_table> tables_;
};

// The line that holds the byte at `point` (a line end's byte belongs to the
// line it ends): its number from 1, its start and the start of the line
// before it (-1 for the first line). Reads the stream's buffer from the
// table's mark before the point, or from the start without a table; false
// when the text cannot be read up to the point. The position is not kept.
struct yb_line_found {
    std::int64_t number;
    std::int64_t start;
    std::int64_t previous;
};
bool find_line(std::istream& stream, const yb_line_table* table, std::int64_t point, yb_line_found& found);

}  // namespace yb_charspace

#endif
