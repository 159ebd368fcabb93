// The windowed read-only file buffer behind yb_program_file. Positions inside
// the blocks it holds are pointer arithmetic; only a read or a seek to a part
// of the file no block holds reaches the file.
#include "streams/yb_program_file.h"

#include "streams/yb_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace yb_charspace {

yb_window_filebuf::~yb_window_filebuf() { close(); }

bool yb_window_filebuf::open(const char* name) {
    close();
    // Pipes, sockets and devices with nothing ready are refused as they open.
    int fd = open_without_waiting(name, false);
    if (fd < 0) return false;
    struct stat info;
    // The engine seeks back for every jump; a file that cannot be read again
    // at an earlier position (a terminal) is refused like a directory.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || ::lseek(fd, 0, SEEK_CUR) < 0) {
        ::close(fd);
        return false;
    }
    descriptor_ = fd;
    file_size_ = S_ISREG(info.st_mode) ? static_cast<off_type>(info.st_size) : -1;
    forget_blocks();
    return true;
}

void yb_window_filebuf::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    file_size_ = 0;
    forget_blocks();
}

void yb_window_filebuf::forget_blocks() {
    for (std::size_t i = 0; i < block_count; ++i) {
        block_offset_[i] = -1;
        block_length_[i] = 0;
        block_used_[i] = 0;
    }
    view_origin_ = 0;
    setg(blocks_[0], blocks_[0], blocks_[0]);
}

void yb_window_filebuf::fill_block(std::size_t index, off_type offset) {
    char* const block = blocks_[index];
    std::size_t filled = 0;
    while (filled < block_size) {
        const ssize_t got = ::pread(descriptor_, block + filled, block_size - filled,
                                    static_cast<off_t>(offset + static_cast<off_type>(filled)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    block_offset_[index] = offset;
    block_length_[index] = filled;
}

void yb_window_filebuf::view_position(off_type position) {
    const off_type offset = position - position % static_cast<off_type>(block_size);
    std::size_t index = block_count;
    std::size_t oldest = 0;
    for (std::size_t i = 0; i < block_count; ++i) {
        if (block_offset_[i] == offset) index = i;
        if (block_used_[i] < block_used_[oldest]) oldest = i;
    }
    // A block that ended short may have ended at the end of the file as it
    // was then: read again when the position lies past it.
    if (index == block_count || position - offset >= static_cast<off_type>(block_length_[index])) {
        if (index == block_count) index = oldest;
        fill_block(index, offset);
    }
    block_used_[index] = ++use_clock_;
    char* const block = blocks_[index];
    const off_type length = static_cast<off_type>(block_length_[index]);
    if (position - offset > length) {
        // Past the end of the file: nothing in view, the position kept.
        view_origin_ = position;
        setg(block, block, block);
        return;
    }
    view_origin_ = offset;
    setg(block, block + (position - offset), block + length);
}

yb_window_filebuf::int_type yb_window_filebuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (descriptor_ < 0) return traits_type::eof();
    // The next byte to read lies just past what the view holds; at the end
    // of the file the view stays where it is, so a jump back finds its bytes.
    view_position(view_origin_ + (egptr() - eback()));
    if (gptr() == egptr()) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

yb_window_filebuf::pos_type yb_window_filebuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                       std::ios_base::openmode which) {
    if (descriptor_ < 0 || !(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type here = view_origin_ + (gptr() - eback());
    // The token reader asks for the position before every token.
    if (direction == std::ios_base::cur && offset == 0) return pos_type(here);
    off_type target;
    if (direction == std::ios_base::beg) {
        target = offset;
    } else if (direction == std::ios_base::cur) {
        target = here + offset;
    } else {
        if (file_size_ < 0) return pos_type(off_type(-1));
        target = file_size_ + offset;
    }
    return seekpos(pos_type(target), which);
}

yb_window_filebuf::pos_type yb_window_filebuf::seekpos(pos_type position, std::ios_base::openmode which) {
    if (descriptor_ < 0 || !(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type target = position;
    if (target < 0) return pos_type(off_type(-1));
    if (!view_seek(target)) view_position(target);
    return pos_type(target);
}

std::streamsize yb_window_filebuf::showmanyc() {
    if (descriptor_ < 0 || file_size_ < 0) return -1;
    off_type here = view_origin_ + (gptr() - eback());
    return here < file_size_ ? static_cast<std::streamsize>(file_size_ - here) : -1;
}

}  // namespace yb_charspace
