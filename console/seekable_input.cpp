// Keeps every byte read from the standard input so positions stay valid.
#include "console/seekable_input.h"

seekable_input_buffer::int_type seekable_input_buffer::underflow() {
    const off_type at = gptr() - eback();
    if (at < static_cast<off_type>(kept_.size())) return traits_type::to_int_type(*gptr());
    const int_type next = source_->sbumpc();
    if (traits_type::eq_int_type(next, traits_type::eof())) return next;
    kept_.push_back(traits_type::to_char_type(next));
    char* base = &kept_[0];
    setg(base, base + at, base + kept_.size());
    return next;
}

seekable_input_buffer::pos_type seekable_input_buffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                               std::ios_base::openmode which) {
    const off_type here = kept_.empty() ? 0 : gptr() - eback();
    off_type target = offset;
    if (direction == std::ios_base::cur) target = here + offset;
    // The end of a terminal or a pipe is not known before it is read: only
    // what has been read so far can be reached.
    if (direction == std::ios_base::end) target = static_cast<off_type>(kept_.size()) + offset;
    return seekpos(pos_type(target), which);
}

seekable_input_buffer::pos_type seekable_input_buffer::seekpos(pos_type position, std::ios_base::openmode which) {
    const off_type target = position;
    if (!(which & std::ios_base::in) || target < 0 || target > static_cast<off_type>(kept_.size()))
        return pos_type(off_type(-1));
    if (kept_.empty()) return pos_type(0);
    char* base = &kept_[0];
    setg(base, base + target, base + kept_.size());
    return position;
}
