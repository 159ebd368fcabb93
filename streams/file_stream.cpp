// Opening without waiting and the descriptor write buffer of output files.
#include "streams/yb_file_stream.h"

#if defined(YBASIC_POSIX_FILES)
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace yb_charspace {

#if defined(YBASIC_POSIX_FILES)

int open_without_waiting(const char* name, bool for_output) {
    // Not blocking: opening a named pipe with no partner would wait for one.
    const int flags = (for_output ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    int fd;
    do {
        fd = ::open(name, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat info;
    bool usable = ::fstat(fd, &info) == 0 && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode);
    if (usable && S_ISCHR(info.st_mode)) {
        // A device is taken only when it is ready now, as the null device
        // always is; a terminal waiting for a key is not.
        const short wanted = for_output ? POLLOUT : POLLIN;
        pollfd ready{fd, wanted, 0};
        usable = ::poll(&ready, 1, 0) == 1 && (ready.revents & wanted) != 0;
    }
    if (usable) {
        const int status = ::fcntl(fd, F_GETFL);
        usable = status != -1 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != -1;
    }
    if (!usable) {
        ::close(fd);
        return -1;
    }
    return fd;
}

yb_output_filebuf::~yb_output_filebuf() { close(); }

bool yb_output_filebuf::open(const char* name) {
    close();
    descriptor_ = open_without_waiting(name, true);
    if (descriptor_ < 0) return false;
    setp(buffer_, buffer_ + buffer_size);
    return true;
}

bool yb_output_filebuf::drain() {
    const char* next = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    while (left > 0 && !failed_) {
        const ssize_t count = ::write(descriptor_, next, left);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            failed_ = true;
            break;
        }
        next += count;
        left -= static_cast<std::size_t>(count);
        written_ += count;
    }
    setp(buffer_, buffer_ + buffer_size);
    return !failed_;
}

bool yb_output_filebuf::close() {
    if (descriptor_ < 0) return true;
    bool written = drain();
    // After a failed close the descriptor is gone all the same; EINTR may
    // still have lost data, so it counts as a failure too.
    if (::close(descriptor_) != 0) written = false;
    descriptor_ = -1;
    failed_ = false;
    written_ = 0;
    setp(nullptr, nullptr);
    return written;
}

yb_output_filebuf::int_type yb_output_filebuf::overflow(int_type c) {
    if (descriptor_ < 0 || !drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int yb_output_filebuf::sync() { return descriptor_ >= 0 && drain() ? 0 : -1; }

// Only the position is told (for attaching an adapter); output files are
// never repositioned.
yb_output_filebuf::pos_type yb_output_filebuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                       std::ios_base::openmode which) {
    if (descriptor_ < 0 || offset != 0 || direction != std::ios_base::cur || !(which & std::ios_base::out))
        return pos_type(off_type(-1));
    return pos_type(written_ + (pptr() - pbase()));
}

void yb_output_file_stream::open(const char* name, std::ios_base::openmode) {
    if (buffer_.open(name))
        clear();
    else
        setstate(std::ios_base::failbit);
}

#else

void yb_output_file_stream::open(const char* name, std::ios_base::openmode mode) {
    if (buffer_.open(name, mode | std::ios_base::out) != nullptr)
        clear();
    else
        setstate(std::ios_base::failbit);
}

#endif

bool yb_output_file_stream::close() {
    if (!is_open()) return true;
    const bool loss_shown = !good();
#if defined(YBASIC_POSIX_FILES)
    const bool written = buffer_.close();
#else
    const bool written = buffer_.close() != nullptr;
#endif
    setstate(std::ios_base::failbit);
    return written || loss_shown;
}

}  // namespace yb_charspace
