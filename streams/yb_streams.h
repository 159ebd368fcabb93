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

// Bits of `mode`, as set by the encoding keywords of OPEN.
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
    // One unformatted byte, with the state flags an istream::get would leave.
    void get_byte(char& out) override {
        if (stream == nullptr) throw_error(err_read_input);
        stream->get(out);
    }
    void put(const char16_t& ch) override;
    void put_byte(const char& byte) override;
    void set_output_stream(std::ostream* s) override;
    void set_input_stream(std::istream* s) override;
    void get_output_stream(std::ostream*& out) override;
    void get_input_stream(std::istream*& out) override { out = stream; }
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
    void put_byte(const char& byte) override {
        if (stream == nullptr) throw_error(err_write_output);
        stream->put(byte);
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
