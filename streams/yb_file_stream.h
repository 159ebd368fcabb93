// Opening files without waiting, and the output file stream of BASIC files
// and the console's -o file. Opening refuses a file that a read or a write
// could wait on for ever (a named pipe, a socket, a device with nothing
// ready); the refused stream is left failed, as one whose file cannot be
// opened. Closing tells whether everything written reached the file.
#ifndef YBASIC_STREAMS_YB_FILE_STREAM_H
#define YBASIC_STREAMS_YB_FILE_STREAM_H

#include <cstddef>
#include <fstream>
#include <ios>
#include <ostream>
#include <streambuf>

#if defined(__unix__) || defined(__APPLE__)
#define YBASIC_POSIX_FILES 1
#endif

namespace yb_charspace {

#if defined(YBASIC_POSIX_FILES)
// A descriptor for reading `name`, or for writing it (created, or emptied
// when it is a regular file); -1 when it cannot be opened or when using it
// could wait. The kind of file is checked on the open descriptor, opened
// without waiting, so nothing can be put in its place between the check and
// the use. The descriptor is returned in blocking mode.
int open_without_waiting(const char* name, bool for_output);

// A write buffer over a descriptor opened by open_without_waiting. A failed
// write loses the bytes it held; every later write fails too.
class yb_output_filebuf final : public std::streambuf {
public:
    static constexpr std::size_t buffer_size = 8192;

    yb_output_filebuf() = default;
    yb_output_filebuf(const yb_output_filebuf&) = delete;
    yb_output_filebuf& operator=(const yb_output_filebuf&) = delete;
    ~yb_output_filebuf() override;

    bool open(const char* name);
    bool is_open() const { return descriptor_ >= 0; }
    // Writes what is pending and closes; false when a write or the closing
    // failed.
    bool close();

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;

private:
    bool drain();

    int descriptor_ = -1;
    bool failed_ = false;
    off_type written_ = 0;
    char buffer_[buffer_size];
};
#endif

// An output file stream (text mode: on the platforms that translate line
// ends a line feed is written as the platform's line end).
class yb_output_file_stream final : public std::ostream {
public:
    yb_output_file_stream() : std::ostream(&buffer_) { setstate(std::ios_base::failbit); }

    // Creates the file or empties it; the stream stays failed when it cannot
    // be opened or would have to wait.
    void open(const char* name, std::ios_base::openmode mode = std::ios_base::out | std::ios_base::trunc);
    bool is_open() const { return buffer_.is_open(); }
    // Closes the file. False when bytes written were found lost in the final
    // flush while the stream was still good, that is, a loss that no earlier
    // write had shown in the stream's state.
    bool close();

private:
#if defined(YBASIC_POSIX_FILES)
    yb_output_filebuf buffer_;
#else
    std::filebuf buffer_;
#endif
};

}  // namespace yb_charspace

#endif
