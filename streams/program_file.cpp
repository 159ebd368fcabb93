// The windowed read-only file buffer behind yb_program_file. Positions inside
// the window are pointer arithmetic; only a read past the window or a seek
// out of it reaches the file.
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
    move_window(0);
    return true;
}

void yb_window_filebuf::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    file_size_ = 0;
    move_window(0);
}

void yb_window_filebuf::move_window(off_type position) {
    view_origin_ = position;
    setg(window_, window_, window_);
}

yb_window_filebuf::int_type yb_window_filebuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (descriptor_ < 0) return traits_type::eof();
    // The next byte to read lies just past what the window holds.
    off_type next = view_origin_ + (egptr() - eback());
    ssize_t got;
    do {
        got = ::pread(descriptor_, window_, window_size, static_cast<off_t>(next));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        move_window(next);
        return traits_type::eof();
    }
    view_origin_ = next;
    setg(window_, window_, window_ + got);
    return traits_type::to_int_type(*gptr());
}

yb_window_filebuf::pos_type yb_window_filebuf::seekoff(off_type offset,
                                                       std::ios_base::seekdir direction,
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

yb_window_filebuf::pos_type yb_window_filebuf::seekpos(pos_type position,
                                                       std::ios_base::openmode which) {
    if (descriptor_ < 0 || !(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type target = position;
    if (target < 0) return pos_type(off_type(-1));
    off_type filled = egptr() - eback();
    if (target >= view_origin_ && target <= view_origin_ + filled) {
        setg(eback(), eback() + (target - view_origin_), egptr());
    } else {
        move_window(target);
    }
    return pos_type(target);
}

std::streamsize yb_window_filebuf::showmanyc() {
    if (descriptor_ < 0 || file_size_ < 0) return -1;
    off_type here = view_origin_ + (gptr() - eback());
    return here < file_size_ ? static_cast<std::streamsize>(file_size_ - here) : -1;
}

}  // namespace yb_charspace
