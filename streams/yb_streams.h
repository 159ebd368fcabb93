// Stream adapters: every byte the engine reads or writes passes through one.
// The byte level (get_byte, put_byte, good, eof) is the interpreter's innermost
// loop and is defined inline here; the character level encodes and decodes
// 16-bit characters in the four text encodings selected by `mode`.
#ifndef YBASIC_STREAMS_YB_STREAMS_H
#define YBASIC_STREAMS_YB_STREAMS_H

#include <cstdint>
#include <istream>
#include <new>
#include <ostream>

#include "../engine/yb_errors.h"
#include "../engine/yb_inline.h"
#include "yb_viewed_buffer.h"

namespace yb_charspace {

// Runs an operation on a stream's buffer directly, as the stream's own
// functions would run it: a buffer that fails by throwing (as a file buffer
// does on a directory) fails the stream, which is left bad, and the operation
// gives `failed`; an allocation failure is no failed stream and surfaces as
// itself. Always inlined: the adapters position a stream for every token.
template <class Result, class Operation>
YB_ALWAYS_INLINE Result on_buffer(std::ios& s, Result failed, Operation operation) {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        s.setstate(std::ios::badbit);
        return failed;
    }
}

// Bits of `mode`, as set by the encoding keywords of OPEN. The UTF-8 bit wins;
// in that form the reverse bit (modes 3 and 7) is ignored, since UTF-8 has a
// single byte order. Exactly mode_char is one byte per character; every other
// mode is two bytes, high byte first when the reverse bit is set.
enum yb_mode_bits : std::int32_t { mode_unicode = 0, mode_unicode_reverse = 1, mode_utf8 = 2, mode_char = 4 };

class yb_modestream {
public:
    std::int32_t mode = 0;
};

class yb_stream_base : public yb_modestream {
public:
    // The stream's position when it was attached; zero when none is.
    std::streampos start_position = std::streampos(0);

    yb_stream_base() = default;
    yb_stream_base(const yb_stream_base&) = default;
    yb_stream_base& operator=(const yb_stream_base&) = default;
    virtual ~yb_stream_base();
    virtual bool good() = 0;
    virtual bool eof() = 0;
    virtual char16_t get(char16_t& out) = 0;
    virtual void get_byte(char& out) = 0;
    virtual void put(const char16_t& ch) = 0;
    virtual void put_byte(const char& byte) = 0;
    virtual void set_output_stream(std::ostream* stream) = 0;
    virtual void set_input_stream(std::istream* stream) = 0;
    virtual void get_output_stream(std::ostream*& out) = 0;
    virtual void get_input_stream(std::istream*& out) = 0;
};

// Input adapter. Copying shares the stream; destroying never touches it.
class yb_istream final : public yb_stream_base {
public:
    std::istream* stream = nullptr;

    yb_istream() = default;
    yb_istream(const yb_istream&) = default;
    yb_istream& operator=(const yb_istream&) = default;
    ~yb_istream() override;

    bool good() override { return stream != nullptr && stream->good(); }
    bool eof() override { return stream == nullptr || stream->eof(); }
    char16_t get(char16_t& out) override;

    // The one byte read every reader goes through: the next byte, or eof,
    // with the state flags istream::get would leave (end and fail at the end;
    // bad when the buffer fails a read by throwing, as a file buffer on a
    // directory does). A good stream with no tied stream to flush is read
    // straight from its buffer; an allocation failure in the buffer surfaces
    // as itself. The stream must be attached.
    std::istream::int_type take_byte() {
        using traits = std::istream::traits_type;
        std::istream& s = *stream;
        if (s.rdstate() != std::ios::goodbit || s.tie() != nullptr) {
            char c;
            return s.get(c) ? traits::to_int_type(c) : traits::eof();
        }
        const std::istream::int_type c = on_buffer(s, traits::eof(), [&s] { return s.rdbuf()->sbumpc(); });
        if (c == traits::eof()) {
            trusted_ = nullptr;
            if (s.good()) s.setstate(std::ios::eofbit | std::ios::failbit);
        }
        return c;
    }
    // One unformatted byte; `out` keeps its value when none is read.
    void get_byte(char& out) override {
        if (stream == nullptr) throw_error(err_read_input);
        const auto c = take_byte();
        if (c != std::istream::traits_type::eof()) out = std::istream::traits_type::to_char_type(c);
    }
    // One byte for a reader that takes the end of the stream as a result:
    // true at the end, error 9 when the read fails otherwise.
    bool next_byte(char& out) {
        const auto c = take_byte();
        if (c != std::istream::traits_type::eof()) {
            out = std::istream::traits_type::to_char_type(c);
            return false;
        }
        if (stream->eof()) return true;
        throw_error(err_read_input);
    }
    void put(const char16_t& ch) override;
    void put_byte(const char& byte) override;
    void set_output_stream(std::ostream* s) override;
    void set_input_stream(std::istream* s) override;
    void get_output_stream(std::ostream*& out) override;
    void get_input_stream(std::istream*& out) override { out = stream; }
    // Reads on where `source` stands: takes its stream, encoding mode and
    // start position (a saved program place, or a file's adapter for INPUT #).
    void share_stream(const yb_istream& source) {
        if (stream != source.stream) trusted_ = nullptr;
        mode = source.mode;
        start_position = source.start_position;
        stream = source.stream;
    }

    // The stream's buffer when its bytes are in view, else null. Looked up
    // again only when the buffer changes.
    yb_viewed_streambuf* view() {
        std::streambuf* buffer = stream->rdbuf();
        if (buffer != seen_buffer_) {
            seen_buffer_ = buffer;
            view_ = dynamic_cast<yb_viewed_streambuf*>(buffer);
        }
        return view_;
    }

    // The viewed buffer when the stream may be read and positioned through it
    // directly: good, nothing tied to it and its bytes in view. Null
    // otherwise. The stream must be attached.
    yb_viewed_streambuf* direct_view() {
        std::istream& s = *stream;
        if (s.rdstate() != std::ios::goodbit || s.tie() != nullptr) return nullptr;
        return view();
    }

    // What direct_view gave when the run loop last asked, at the start of a
    // statement, while nothing that might change the stream's state or
    // buffer has happened since: no host code has run, no read has ended and
    // no seek has left the view. The token cache takes it without asking the
    // stream again; null when unknown.
    yb_viewed_streambuf* trusted_view() const { return trusted_; }
    void trust_view() { trusted_ = stream != nullptr ? direct_view() : nullptr; }
    // Forgets the trusted view, as host code is about to run; true when one
    // was trusted.
    bool distrust() {
        const bool was = trusted_ != nullptr;
        trusted_ = nullptr;
        return was;
    }

    // Positioning, as tellg and clear-then-seekg do it. A stream with nothing
    // tied to it is positioned through its buffer directly, inline when its
    // bytes are in view: the token reader reads a position for every token.
    // The caller checks for a stream.
    std::streampos tell() {
        // The trusted view is the stream's buffer, good and with nothing tied
        // to it: the position is where its reading stands.
        if (trusted_ != nullptr) return std::streampos(trusted_->view_offset());
        std::istream& s = *stream;
        if (s.tie() != nullptr) return s.tellg();
        if (s.rdstate() != std::ios::goodbit) {
            s.setstate(std::ios::failbit);
            return std::streampos(-1);
        }
        if (yb_viewed_streambuf* v = view()) return std::streampos(v->view_offset());
        return on_buffer(s, std::streampos(-1),
                         [&s] { return s.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in); });
    }
    void seek(std::streampos position) {
        // A seek in view of the trusted buffer leaves the stream good, as it was.
        if (trusted_ != nullptr && trusted_->view_seek(std::streamoff(position))) return;
        trusted_ = nullptr;
        std::istream& s = *stream;
        if (s.rdstate() != std::ios::goodbit) s.clear();
        if (s.tie() != nullptr || s.rdbuf() == nullptr) {
            s.seekg(position);
            return;
        }
        if (yb_viewed_streambuf* v = view()) {
            if (v->view_seek(std::streamoff(position))) return;
        }
        // Written out rather than through on_buffer, with the same effect: the
        // token reader seeks for every token it reads again, and through the
        // helper g++ makes this path about 0.6 % slower on a host's string stream.
        try {
            if (s.rdbuf()->pubseekpos(position, std::ios::in) == std::streampos(-1)) s.setstate(std::ios::failbit);
        } catch (const std::bad_alloc&) {
            throw;  // out of memory, not a failed stream
        } catch (...) {
            s.setstate(std::ios::badbit);
        }
    }
    void seek_end() {
        trusted_ = nullptr;
        std::istream& s = *stream;
        s.clear();
        if (s.tie() != nullptr || s.rdbuf() == nullptr) {
            s.seekg(0, std::ios::end);
            return;
        }
        on_buffer(s, false, [&s] {
            if (s.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in) == std::streampos(-1))
                s.setstate(std::ios::failbit);
            return true;
        });
    }
    // A stream that has ended reports no position (-1). This is the one place
    // that gives it one again: an ended stream is put back at its end with
    // its flags clear, any other stream is left as it stands.
    void settle_at_end() {
        if (stream->eof()) seek_end();
    }
    // The read position, where an ended stream stands at its end.
    std::streampos position_or_end() {
        settle_at_end();
        return tell();
    }
    // Steps back over the byte just read when the buffer still holds it;
    // false when only a seek can do it.
    bool unget_byte() {
        trusted_ = nullptr;
        std::istream& s = *stream;
        if (s.rdstate() != std::ios::goodbit || s.tie() != nullptr) return false;
        return on_buffer(s, false, [&s] { return s.rdbuf()->sungetc() != std::istream::traits_type::eof(); });
    }

private:
    std::streambuf* seen_buffer_ = nullptr;
    yb_viewed_streambuf* view_ = nullptr;
    yb_viewed_streambuf* trusted_ = nullptr;
};

// Output adapter; the file variant below adds the byte-order mark.
class yb_ostream : public yb_stream_base {
public:
    std::ostream* stream = nullptr;

    yb_ostream() = default;
    yb_ostream(const yb_ostream&) = default;
    yb_ostream& operator=(const yb_ostream&) = default;
    ~yb_ostream() override;

    bool good() override { return stream != nullptr && stream->good(); }
    bool eof() override { return stream == nullptr || stream->eof(); }
    char16_t get(char16_t& out) override;
    void get_byte(char& out) override;
    void put(const char16_t& ch) override;
    // As ostream::put; a good stream that needs no flush of a tied stream or
    // after each write (unitbuf) writes straight into its buffer.
    void put_byte(const char& byte) override {
        if (stream == nullptr) throw_error(err_write_output);
        std::ostream& s = *stream;
        if (s.rdstate() == std::ios::goodbit && s.tie() == nullptr && !(s.flags() & std::ios::unitbuf)) {
            using traits = std::ostream::traits_type;
            if (on_buffer(s, traits::eof(), [&] { return s.rdbuf()->sputc(byte); }) == traits::eof())
                s.setstate(std::ios::badbit);
            return;
        }
        s.put(byte);
    }
    void set_output_stream(std::ostream* s) override;
    void set_input_stream(std::istream* s) override;
    void get_output_stream(std::ostream*& out) override { out = stream; }
    void get_input_stream(std::istream*& out) override;
};

class yb_ostream_for_file final : public yb_ostream {
public:
    bool bom_written = false;

    // Writes U+FEFF first, unless already done or the mode is exactly CHAR.
    void put(const char16_t& ch) override;
};

}  // namespace yb_charspace

#endif
