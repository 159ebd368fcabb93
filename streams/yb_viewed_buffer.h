// A stream buffer whose bytes are in view: the next ones lie in memory from
// view_next() to view_end(), those read last from view_begin() to
// view_next(), and view_offset() tells the stream position of
// view_next() without a virtual call. The token reader scans such a buffer in
// place and reads and sets its positions inline; the program file's window
// buffer is one, and a host may derive its own.
#ifndef YBASIC_STREAMS_YB_VIEWED_BUFFER_H
#define YBASIC_STREAMS_YB_VIEWED_BUFFER_H

#include <cstdint>
#include <ios>
#include <streambuf>

namespace yb_charspace {

class yb_viewed_streambuf : public std::streambuf {
public:
    const char* view_begin() const { return eback(); }
    const char* view_next() const { return gptr(); }
    const char* view_end() const { return egptr(); }
    std::streamoff view_offset() const { return view_origin_ + (gptr() - eback()); }
    // The stream position of a byte in view.
    std::streamoff view_offset_of(const char* byte) const { return view_origin_ + (byte - eback()); }
    // Continues reading at a byte in view (or at view_end()).
    void view_advance(const char* next) { setg(eback(), const_cast<char*>(next), egptr()); }
    // Moves the read position `count` bytes on when they are in view; false
    // when they are not.
    bool view_skip(std::uint32_t count) {
        if (count > static_cast<std::uint64_t>(egptr() - gptr())) return false;
        gbump(static_cast<int>(count));
        return true;
    }
    // Moves the read position to `target` when the buffer holds it (the end
    // of what it holds included); false when only a real seek can.
    bool view_seek(std::streamoff target) {
        if (target < view_origin_ || target > view_origin_ + (egptr() - eback())) return false;
        setg(eback(), eback() + (target - view_origin_), egptr());
        return true;
    }

protected:
    // The stream position of eback(); a derived buffer keeps it current
    // whenever it changes its get area.
    std::streamoff view_origin_ = 0;
};

}  // namespace yb_charspace

#endif
