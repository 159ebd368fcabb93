// BASIC files: each open file owns its file stream and the adapter bound to
// it; the engine's files table keeps them by number.
#ifndef YBASIC_STREAMS_YB_FILES_H
#define YBASIC_STREAMS_YB_FILES_H

#include <cstdint>
#include <fstream>
#include <ios>

#include "../storage/yb_memory_meter.h"
#include "yb_file_stream.h"
#include "yb_program_file.h"
#include "yb_streams.h"

namespace yb_charspace {

// An open file is charged to the memory meter, its buffer with it.
class yb_file_base : public yb_metered {
public:
    std::int32_t number;

    explicit yb_file_base(std::int32_t file_number) : number(file_number) {}
    yb_file_base(const yb_file_base&) = delete;
    yb_file_base& operator=(const yb_file_base&) = delete;
    virtual ~yb_file_base();
    virtual void get_output_stream(yb_stream_base*& out) = 0;
    virtual void get_input_stream(yb_istream*& out) = 0;
    // Closes the file's stream; false when text written to it is found lost
    // as it is flushed (a loss already shown by the stream's state, which the
    // statement that wrote reported, is not counted again).
    virtual bool close() = 0;
};

// A file opened FOR INPUT, in binary mode. A failed or refused open (a file
// that reading could wait on) leaves the stream in the failed state; the
// first read reports it.
class yb_input_file final : public yb_file_base {
public:
    yb_program_file file;
    yb_istream reader;

    yb_input_file(const char* name, std::ios::openmode open_mode, std::int32_t file_number, std::int32_t mode);
    ~yb_input_file() override;
    void get_output_stream(yb_stream_base*& out) override;  // error 97
    void get_input_stream(yb_istream*& out) override { out = &reader; }
    bool close() override;
};

// A file opened FOR OUTPUT, in text mode (created or truncated). Closing it
// flushes everything written. A file that writing could wait on is refused
// as one that cannot be opened.
class yb_output_file final : public yb_file_base {
public:
    yb_output_file_stream file;
    yb_ostream_for_file writer;

    yb_output_file(const char* name, std::ios::openmode open_mode, std::int32_t file_number, std::int32_t mode);
    ~yb_output_file() override;
    void get_output_stream(yb_stream_base*& out) override { out = &writer; }
    void get_input_stream(yb_istream*& out) override;  // error 98
    bool close() override;
};

}  // namespace yb_charspace

#endif
