// A read-only program file stream for hosts that run programs from files. Its
// buffer holds a fixed window of the file, so reading a position or seeking
// inside the window costs no system call, and memory stays constant whatever
// the file's size. It behaves as a binary-mode std::ifstream does for the
// engine: a file that cannot be opened (or a directory) leaves the stream
// failed, so loading it raises error 9.
#ifndef YBASIC_STREAMS_YB_PROGRAM_FILE_H
#define YBASIC_STREAMS_YB_PROGRAM_FILE_H

#include <cstddef>
#include <istream>
#include <streambuf>

#include "yb_viewed_buffer.h"

namespace yb_charspace {

class yb_window_filebuf final : public yb_viewed_streambuf {
public:
    static constexpr std::size_t window_size = 64 * 1024;

    yb_window_filebuf() = default;
    yb_window_filebuf(const yb_window_filebuf&) = delete;
    yb_window_filebuf& operator=(const yb_window_filebuf&) = delete;
    ~yb_window_filebuf() override;

    // Opens the file for reading; false when it cannot be read as a file.
    bool open(const char* name);
    bool is_open() const { return descriptor_ >= 0; }
    void close();

protected:
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    std::streamsize showmanyc() override;

private:
    // Makes the window start at `position` (filled by the next underflow).
    // view_origin_ is the file offset of window_[0].
    void move_window(off_type position);

    int descriptor_ = -1;
    off_type file_size_ = 0;
    char window_[window_size];
};

class yb_program_file final : public std::istream {
public:
    yb_program_file() : std::istream(&buffer_) { setstate(std::ios_base::failbit); }
    explicit yb_program_file(const char* name) : yb_program_file() { open(name); }

    void open(const char* name) {
        if (buffer_.open(name))
            clear();
        else
            setstate(std::ios_base::failbit);
    }
    bool is_open() const { return buffer_.is_open(); }
    void close() { buffer_.close(); }

private:
    yb_window_filebuf buffer_;
};

}  // namespace yb_charspace

#endif
