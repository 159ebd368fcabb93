// An open document: analysed once per change with the library's checker and
// token reader. Lines end as the engine counts them (CR, LF or CR LF), which
// is also how the protocol counts them.
#include "document.h"

#include <algorithm>

namespace ybasic_lsp {

namespace {

// The length of the UTF-8 sequence a byte starts; 1 for a byte that starts none.
int sequence_length(unsigned char byte) {
    if (byte >= 0xF0 && byte <= 0xF4) return 4;
    if (byte >= 0xE0 && byte <= 0xEF) return 3;
    if (byte >= 0xC2 && byte <= 0xDF) return 2;
    return 1;
}

}  // namespace

document::document(std::string text, bool utf8, bool analyse, const std::vector<std::string>& functions)
    : text_(std::move(text)), utf8_(utf8) {
    if (analyse) {
        tokens_ = ybasic::read_tokens(text_);
        diagnostics_ = functions.empty() ? ybasic::check(text_) : ybasic::check({{text_, {}}}, functions);
    }
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\r') {
            if (i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
        } else if (text_[i] != '\n') {
            continue;
        }
        line_starts_.push_back(static_cast<std::int64_t>(i + 1));
    }
}

position document::position_of(std::int64_t offset) const {
    offset = std::clamp<std::int64_t>(offset, 0, static_cast<std::int64_t>(text_.size()));
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    const std::size_t line = static_cast<std::size_t>(after - line_starts_.begin()) - 1;
    position where;
    where.line = static_cast<std::int64_t>(line);
    std::int64_t at = line_starts_[line];
    if (utf8_) {
        where.character = offset - at;
        return where;
    }
    while (at < offset) {
        const int length = sequence_length(static_cast<unsigned char>(text_[static_cast<std::size_t>(at)]));
        where.character += length == 4 ? 2 : 1;
        at += length;
    }
    return where;
}

std::int64_t document::offset_of(position where) const {
    if (where.line < 0) return 0;
    if (where.line >= static_cast<std::int64_t>(line_starts_.size()))
        return static_cast<std::int64_t>(text_.size());
    const std::int64_t start = line_starts_[static_cast<std::size_t>(where.line)];
    std::int64_t end = where.line + 1 < static_cast<std::int64_t>(line_starts_.size())
                           ? line_starts_[static_cast<std::size_t>(where.line + 1)]
                           : static_cast<std::int64_t>(text_.size());
    // The line's end bytes are not part of it.
    while (end > start &&
           (text_[static_cast<std::size_t>(end - 1)] == '\n' || text_[static_cast<std::size_t>(end - 1)] == '\r'))
        --end;
    if (where.character <= 0) return start;
    if (utf8_) return std::min(start + where.character, end);
    std::int64_t at = start;
    std::int64_t units = 0;
    while (at < end && units < where.character) {
        const int length = sequence_length(static_cast<unsigned char>(text_[static_cast<std::size_t>(at)]));
        units += length == 4 ? 2 : 1;
        at = std::min(at + length, end);
    }
    return at;
}

const ybasic::token* document::token_at(std::int64_t offset) const {
    // The first token that ends after the offset, or the one that ends at it.
    const auto found = std::lower_bound(
        tokens_.begin(), tokens_.end(), offset,
        [](const ybasic::token& t, std::int64_t at) { return t.offset + t.length < at; });
    for (auto it = found; it != tokens_.end() && it->offset <= offset; ++it) {
        if (it->type == ybasic::LINE_END_TOKEN) continue;
        if (offset >= it->offset && offset <= it->offset + it->length) {
            // At the boundary of two tokens the one that starts there wins.
            auto next = it + 1;
            if (offset == it->offset + it->length && next != tokens_.end() && next->offset == offset &&
                next->type != ybasic::LINE_END_TOKEN)
                return &*next;
            return &*it;
        }
    }
    return nullptr;
}

std::string_view document::word(const ybasic::token& t) const {
    std::string_view w = std::string_view(text_).substr(static_cast<std::size_t>(t.offset),
                                                        static_cast<std::size_t>(t.length));
    if (t.type == ybasic::LABEL_TOKEN && !w.empty() && w.back() == ':') w.remove_suffix(1);
    return w;
}

}  // namespace ybasic_lsp
