// The position lines: the line before, the current line and the line after a
// program stream's position, and the line and column of a position, read from
// the stream itself (through a line table when there is one) with the stream
// put back where it stood.
#ifndef YBASIC_ENGINE_YB_POSITION_REPORT_H
#define YBASIC_ENGINE_YB_POSITION_REPORT_H

#include <cstdint>
#include <istream>

namespace yb_charspace {

class yb_line_table;

// A place in a program text: its line and the column on that line, both
// counted from 1 (the column in bytes, whatever the text's encoding). Line 0
// (column 0) when the place lies on no line.
struct yb_location {
    std::int32_t line;
    std::int32_t column;
};

// Fills the line before, the current line and the line after the stream's
// position (each at most 4095 characters; any buffer may be null) and puts the
// stream back where it was. The current line is chosen by the rule locate
// describes; an ended stream, or one at the end of its text after the last
// line end, gives three empty lines.
void position_report(std::istream* stream, char* current, char* before, char* after);

// The line and column of a position in a stream, by the line rule of
// position_report: a position on a line end belongs to the line it ends (a
// carriage return and line feed count as one line end, either byte giving the
// column of the carriage return), and the end of a text whose last line has no
// line end belongs to that line. {0, 0} for -1, for the end of a text after
// its last line end and for a position the stream cannot reach. Reads the
// stream from its start; its position and state flags are put back.
yb_location locate(std::istream* stream, std::streampos position);

// position_report and locate through a line table of the stream (null: none),
// reading forward from its mark before the position instead of from the
// start of the stream or byte by byte back to the start of the line.
void position_report(std::istream* stream, const yb_line_table* table, char* current, char* before, char* after);
yb_location locate(std::istream* stream, const yb_line_table* table, std::streampos position);

}  // namespace yb_charspace

#endif
