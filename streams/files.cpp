// BASIC file objects: each owns its file stream and the adapter attached to
// it. A failed open is not reported here; the stream stays failed and the
// first read or value print through the adapter reports it.
#include "streams/yb_files.h"

#include "engine/yb_errors.h"
#include "storage/yb_name_table.h"

namespace yb_charspace {

std::int32_t key_of(const yb_file_base& element) { return element.number; }

yb_file_base::~yb_file_base() = default;

// Always binary reading: line ends reach the token reader unchanged.
yb_input_file::yb_input_file(const char* name, std::ios::openmode open_mode, std::int32_t file_number,
                             std::int32_t mode)
    : yb_file_base(file_number) {
    // The program file stream reads bytes unchanged; no mode is needed.
    static_cast<void>(open_mode);
    file.open(name);
    reader.set_input_stream(&file);
    reader.mode = mode;
}

// Closing first: the adapter never touches the stream, and the stream object
// goes after the adapter as members unwind.
yb_input_file::~yb_input_file() { file.close(); }

bool yb_input_file::close() {
    file.close();
    return true;
}

void yb_input_file::get_output_stream(yb_stream_base*&) { throw_error(err_file_output_of_input); }

// Writing in text mode, creating the file or emptying an existing one at once.
yb_output_file::yb_output_file(const char* name, std::ios::openmode open_mode, std::int32_t file_number,
                               std::int32_t mode)
    : yb_file_base(file_number) {
    file.open(name, open_mode | std::ios::out | std::ios::trunc);
    writer.set_output_stream(&file);
    writer.mode = mode;
}

// close flushes the buffer, so everything printed is on disk afterwards.
yb_output_file::~yb_output_file() { file.close(); }

bool yb_output_file::close() { return file.close(); }

void yb_output_file::get_input_stream(yb_istream*&) { throw_error(err_file_input_of_output); }

}  // namespace yb_charspace
