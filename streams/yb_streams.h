// Stream adapters: every byte the engine reads or writes passes through one.
// The byte level (get_byte, put_byte, good, eof) is the interpreter's innermost
// loop and is defined inline here; the character level encodes and decodes
// 16-bit characters in the four text encodings selected by `mode`.
#ifndef YBASIC_STREAMS_YB_STREAMS_H
#define YBASIC_STREAMS_YB_STREAMS_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "engine/yb_errors.h"

namespace yb_charspace {

// Bits of `mode`, as set by the encoding keywords of OPEN. The UTF-8 bit wins;
// in that form the reverse bit (modes 3 and 7) is ignored, since UTF-8 has a
// single byte order. Exactly mode_char is one byte per character; every other
// mode is two bytes, high byte first when the reverse bit is set.
enum yb_mode_bits : std::int32_t {
    mode_unicode = 0,
    mode_unicode_reverse = 1,
    mode_utf8 = 2,
    mode_char = 4
};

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
    // The buffer's next byte. A buffer that fails a read by throwing (a file
    // buffer on a directory does) leaves the stream bad, as istream::get does.
    static std::istream::int_type bump(std::istream& s) {
        try {
            return s.rdbuf()->sbumpc();
        } catch (...) {
            s.setstate(std::ios::badbit);
            return std::istream::traits_type::eof();
        }
    }
    // One unformatted byte, with the state flags an istream::get would leave.
    // A good stream with no tied stream to flush reads straight from its
    // buffer; every other case takes istream::get itself.
    void get_byte(char& out) override {
        if (stream == nullptr) throw_error(err_read_input);
        std::istream& s = *stream;
        if (s.rdstate() == std::ios::goodbit && s.tie() == nullptr) {
            const auto c = bump(s);
            if (c != std::istream::traits_type::eof()) {
                out = std::istream::traits_type::to_char_type(c);
                return;
            }
            if (!s.bad()) s.setstate(std::ios::eofbit | std::ios::failbit);
            return;
        }
        s.get(out);
    }
    void put(const char16_t& ch) override;
    void put_byte(const char& byte) override;
    void set_output_stream(std::ostream* s) override;
    void set_input_stream(std::istream* s) override;
    void get_output_stream(std::ostream*& out) override;
    void get_input_stream(std::istream*& out) override { out = stream; }

    // One byte for a reader that takes the end of the stream as a result:
    // true at the end, error 9 when the read fails otherwise. The stream must
    // be attached. Flags end up as get_byte leaves them.
    // A buffer that fails a read by throwing passes the exception on: the
    // token reader, the only caller, turns it into a bad stream and error 9,
    // so this innermost read stays small enough to inline.
    bool next_byte(char& out) {
        std::istream& s = *stream;
        if (s.rdstate() == std::ios::goodbit && s.tie() == nullptr) {
            const auto c = s.rdbuf()->sbumpc();
            if (c != std::istream::traits_type::eof()) {
                out = std::istream::traits_type::to_char_type(c);
                return false;
            }
            s.setstate(std::ios::eofbit | std::ios::failbit);
            return true;
        }
        s.get(out);
        if (s.eof()) return true;
        if (!s.good()) throw_error(err_read_input);
        return false;
    }

    // Positioning, as tellg and clear-then-seekg do it. A stream with nothing
    // tied to it is positioned through its buffer directly: the token reader
    // reads a position for every token, and the sentry of tellg and seekg
    // would cost more than the read itself. The caller checks for a stream.
    std::streampos tell() {
        std::istream& s = *stream;
        if (s.tie() != nullptr) return s.tellg();
        if (s.rdstate() != std::ios::goodbit) {
            s.setstate(std::ios::failbit);
            return std::streampos(-1);
        }
        return s.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
    }
    void seek(std::streampos position) {
        std::istream& s = *stream;
        s.clear();
        if (s.tie() != nullptr || s.rdbuf() == nullptr) {
            s.seekg(position);
        } else if (s.rdbuf()->pubseekpos(position, std::ios::in) == std::streampos(-1)) {
            s.setstate(std::ios::failbit);
        }
    }
    void seek_end() {
        std::istream& s = *stream;
        s.clear();
        if (s.tie() != nullptr || s.rdbuf() == nullptr) {
            s.seekg(0, std::ios::end);
        } else if (s.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in) == std::streampos(-1)) {
            s.setstate(std::ios::failbit);
        }
    }
    // Steps back over the byte just read when the buffer still holds it;
    // false when only a seek can do it.
    bool unget_byte() {
        std::istream& s = *stream;
        if (s.rdstate() != std::ios::goodbit || s.tie() != nullptr) return false;
        return s.rdbuf()->sungetc() != std::istream::traits_type::eof();
    }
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
            if (s.rdbuf()->sputc(byte) == std::ostream::traits_type::eof()) s.setstate(std::ios::badbit);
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
