// A read-only program stream over text held in memory, for hosts that run
// programs from strings. All of its bytes are in view, so the token reader
// scans it in place and reads and sets its positions inline, as it does a
// program file; a std::istringstream works too, through virtual calls.
#ifndef YBASIC_STREAMS_YB_PROGRAM_TEXT_H
#define YBASIC_STREAMS_YB_PROGRAM_TEXT_H

#include <ios>
#include <istream>
#include <string>
#include <utility>

#include "yb_viewed_buffer.h"

namespace yb_charspace {

class yb_text_buffer final : public yb_viewed_streambuf {
public:
    explicit yb_text_buffer(std::string text) : text_(std::move(text)) { view_at(0); }
    yb_text_buffer(const yb_text_buffer&) = delete;
    yb_text_buffer& operator=(const yb_text_buffer&) = delete;

protected:
    // Every byte is in view: past the end there is nothing more to read.
    int_type underflow() override {
        return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override {
        const off_type here = gptr() - eback();
        const off_type base = direction == std::ios_base::beg   ? 0
                              : direction == std::ios_base::cur ? here
                                                                : static_cast<off_type>(text_.size());
        return seekpos(pos_type(base + offset), which);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        const off_type target = position;
        if (!(which & std::ios_base::in) || target < 0 || target > static_cast<off_type>(text_.size()))
            return pos_type(off_type(-1));
        view_at(static_cast<std::size_t>(target));
        return position;
    }
    std::streamsize showmanyc() override {
        const std::streamsize left = egptr() - gptr();
        return left > 0 ? left : -1;
    }

private:
    void view_at(std::size_t position) {
        char* begin = &text_[0];  // the empty string has its NUL here
        view_origin_ = 0;
        setg(begin, begin + position, begin + text_.size());
    }

    std::string text_;
};

// The stream a host loads: yb_program_text program("PRINT 1\n"); engine.load(&program);
class yb_program_text final : public std::istream {
public:
    explicit yb_program_text(std::string text) : std::istream(nullptr), buffer_(std::move(text)) {
        rdbuf(&buffer_);
    }

private:
    yb_text_buffer buffer_;
};

}  // namespace yb_charspace

#endif
