// A read-only program file stream for hosts that run programs from files. Its
// buffer holds a fixed window of the file in a few blocks, so reading a
// position or seeking inside a block it holds costs no system call, and
// memory stays constant whatever the file's size. It behaves as a binary-mode std::ifstream does for the
// engine: a file that cannot be opened (or a directory) leaves the stream
// failed, so loading it raises error 9.
#ifndef YBASIC_STREAMS_YB_PROGRAM_FILE_H
#define YBASIC_STREAMS_YB_PROGRAM_FILE_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>

#include "yb_viewed_buffer.h"

namespace yb_charspace {

// The window is block_count blocks of block_size bytes, each holding the
// file's bytes from a multiple of block_size on; the block the read position
// lies in is the one in view. A jump to a place a block holds only changes the
// view, so a loop between places far apart (a GOSUB to the end of a long
// program) reads the file once; a seek elsewhere fills the least recently
// viewed block there at once, so the bytes are in view for the next token.
class yb_window_filebuf final : public yb_viewed_streambuf {
public:
    static constexpr std::size_t block_size = 8 * 1024;
    static constexpr std::size_t block_count = 8;
    static constexpr std::size_t window_size = block_size * block_count;

    yb_window_filebuf() { forget_blocks(); }
    yb_window_filebuf(const yb_window_filebuf&) = delete;
    yb_window_filebuf& operator=(const yb_window_filebuf&) = delete;
    ~yb_window_filebuf() override;

    // Opens the file for reading; false when it cannot be read as a file.
    bool open(const char* name);
    bool is_open() const { return descriptor_ >= 0; }
    void close();

protected:
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    std::streamsize showmanyc() override;

private:
    // Puts the byte at `position` in view: the block that holds it, read
    // from the file first when no block does. A position past what the file
    // gives leaves an empty view there. view_origin_ is the file offset of
    // eback().
    void view_position(off_type position);
    // Fills block `index` from the file at `offset`; its length is what the
    // file gave (short only at the end of the file or on a read error).
    void fill_block(std::size_t index, off_type offset);
    void forget_blocks();

    int descriptor_ = -1;
    off_type file_size_ = 0;
    // Per block: the file offset of its first byte (-1: empty), how many
    // bytes it holds and when it was last put in view.
    off_type block_offset_[block_count];
    std::size_t block_length_[block_count];
    std::uint64_t block_used_[block_count];
    std::uint64_t use_clock_ = 0;
    char blocks_[block_count][block_size];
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
