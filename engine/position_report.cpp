// The position report and locate: the line before, the current line and the
// line after a program stream's position, and that line's number and column,
// found by walking the stream itself byte by byte (the program text is never
// held in memory). Both decide the current line by one rule, below, and put
// the stream back where it stood, so a following run continues unaffected.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>

#include "engine/yb_engine.h"
#include "engine/yb_position_report.h"

namespace yb_charspace {

namespace {

// Longest line a report buffer holds, without its NUL.
constexpr std::size_t report_line_chars = 4095;

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

enum class walk { moved, at_start, failed };

std::streampos position_of(yb_istream& reader) { return reader.stream->tellg(); }

bool seek(yb_istream& reader, std::streampos position) {
    std::istream& s = *reader.stream;
    s.clear();
    s.seekg(position);
    return !s.fail();
}

// The byte just before the position, with the position dropping onto it. At
// position 0 the byte there is read and the position stays: the start.
walk step_back(yb_istream& reader, char& byte) {
    const std::streampos here = position_of(reader);
    if (here == std::streampos(-1)) return walk::failed;
    const bool at_start = here == std::streampos(0);
    const std::streampos target = at_start ? here : here - std::streamoff(1);
    if (!seek(reader, target)) return walk::failed;
    reader.get_byte(byte);
    if (!reader.good() || !seek(reader, target)) return walk::failed;
    return at_start ? walk::at_start : walk::moved;
}

// Reads one byte; false when the stream fails or has ended.
bool step_forward(yb_istream& reader, char& byte) {
    reader.get_byte(byte);
    return reader.good();
}

// Walks back to just after the line end before the position, or to the
// start of the stream for the first line.
walk to_line_start(yb_istream& reader) {
    for (;;) {
        char byte = '\0';
        const walk step = step_back(reader, byte);
        // The start is checked first: a line end at position 0 ends an empty
        // first line, which is then the line read from here.
        if (step != walk::moved) return step;
        if (is_line_end(byte)) return step_forward(reader, byte) ? walk::moved : walk::failed;
    }
}

// What ended a line that read_line read.
enum class line_stop { line_end, cut, stream_end };

// Reads one line without its line end (the end byte is consumed and given in
// `ended_by`), keeping at most report_line_chars characters; a null buffer
// only skips. At the end of the stream the flags are cleared so the position
// stays readable.
line_stop read_line(yb_istream& reader, char* buffer, char& ended_by) {
    std::size_t count = 0;
    line_stop stop = line_stop::cut;
    while (count < report_line_chars) {
        char byte = '\0';
        reader.get_byte(byte);
        if (!reader.good()) {
            reader.seek_end();
            stop = line_stop::stream_end;
            break;
        }
        if (is_line_end(byte)) {
            ended_by = byte;
            stop = line_stop::line_end;
            break;
        }
        if (buffer != nullptr) buffer[count] = byte;
        ++count;
    }
    if (buffer != nullptr) buffer[count] = '\0';
    return stop;
}

void read_line(yb_istream& reader, char* buffer) {
    char ended_by = '\0';
    read_line(reader, buffer, ended_by);
}

// After a line end byte just read: a carriage return may be followed by the
// line feed of its pair, which is passed too. False when a step fails.
bool pass_pair_partner(yb_istream& reader, char line_end) {
    if (line_end != '\r') return true;
    const std::streampos after_return = position_of(reader);
    char next = '\0';
    if (!step_forward(reader, next)) return false;
    return next == '\n' || seek(reader, after_return);
}

// The line rule. A position belongs to the line that holds its byte; a
// position on a line end (either byte of a carriage return and line feed)
// belongs to the line this line end ends, and the end of a text whose last
// line has no line end belongs to that last line. Gives in `point` where the
// position lies on its line: the position itself, or the carriage return for
// the line feed of a pair. False when the position lies on no line (the end
// of a text after its last line end, no position) or a step fails.
bool current_point(yb_istream& reader, std::streampos start, std::streampos& point) {
    point = start;
    char byte = '\0';
    if (!step_forward(reader, byte)) {
        // No byte here: only the end of a last line without a line end lies on a line.
        if (start == std::streampos(0) || !seek(reader, start)) return false;
        char last = '\0';
        if (step_back(reader, last) != walk::moved || is_line_end(last)) return false;
    } else if (byte == '\n') {
        char ignored = '\0';
        if (step_back(reader, ignored) == walk::failed) return false;
        char previous = '\0';
        if (step_back(reader, previous) == walk::failed) return false;
        if (previous == '\r') point = position_of(reader);
    }
    return true;
}

// The start of the line that holds the point, and of the line before it (-1
// on the first line). With a line table, read forward from its mark before
// the point; without one, walked back to byte by byte.
bool line_starts(yb_istream& reader, const yb_line_table* table, std::streampos point, std::streampos& begin,
                 std::streampos& previous) {
    previous = std::streampos(-1);
    if (table != nullptr) {
        yb_line_found found{};
        if (!find_line(*reader.stream, table, std::streamoff(point), found)) return false;
        begin = std::streampos(found.start);
        if (found.previous >= 0) previous = std::streampos(found.previous);
        return true;
    }
    if (!seek(reader, point)) return false;
    const walk line_start = to_line_start(reader);
    if (line_start == walk::failed) return false;
    begin = position_of(reader);
    if (line_start == walk::at_start) return true;

    // Onto the line end before this line: a line feed, with a carriage
    // return before it when they form a pair, or a lone carriage return.
    char end_byte = '\0';
    if (step_back(reader, end_byte) == walk::failed) return false;
    if (end_byte == '\n') {
        const std::streampos feed_at = position_of(reader);
        char before_feed = '\0';
        if (step_back(reader, before_feed) == walk::failed) return false;
        if (before_feed != '\r' && !seek(reader, feed_at)) return false;
    }
    if (to_line_start(reader) == walk::failed) return false;
    previous = position_of(reader);
    return true;
}

// Where the report starts from: the stream's position, or -1 when the stream
// has ended or failed; tellg would also set failbit on an ended stream.
std::streampos report_start(std::istream& stream) { return stream.good() ? stream.tellg() : std::streampos(-1); }

// The report itself; returns early wherever a step fails, leaving the
// buffers with what they hold so far.
void fill_report(yb_istream& reader, const yb_line_table* table, std::streampos start, char* current, char* before,
                 char* after) {
    std::streampos point;
    std::streampos line_begin;
    std::streampos previous;
    if (!current_point(reader, start, point) || !line_starts(reader, table, point, line_begin, previous)) return;

    if (previous != std::streampos(-1)) {
        if (!seek(reader, previous)) return;
        read_line(reader, before);
    }
    if (!seek(reader, line_begin)) return;
    read_line(reader, current);

    // The line after starts past the current line's end; a carriage return
    // that ended it may be followed by the line feed of its pair.
    char last = '\0';
    if (step_back(reader, last) == walk::failed) return;
    if (!step_forward(reader, last)) return;
    if (!pass_pair_partner(reader, last)) return;
    read_line(reader, after);
}

std::int32_t clamped(std::int64_t value) {
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < most ? value : most);
}

}  // namespace

void position_report(std::istream* stream, const yb_line_table* table, char* current, char* before, char* after) {
    for (char* buffer : {current, before, after})
        if (buffer != nullptr) buffer[0] = '\0';
    if (stream == nullptr) return;

    yb_istream reader;
    reader.stream = stream;
    const std::streampos start = report_start(*stream);
    if (start == std::streampos(-1)) {
        // A stream that has ended reports no position: nothing to show.
        reader.seek_end();
        return;
    }
    fill_report(reader, table, start, current, before, after);

    // Whatever the walk met, the stream goes back to where it stood.
    stream->clear();
    stream->seekg(start);
}

void position_report(std::istream* stream, char* current, char* before, char* after) {
    position_report(stream, nullptr, current, before, after);
}

yb_location locate(std::istream* stream, const yb_line_table* table, std::streampos position) {
    yb_location where{0, 0};
    if (stream == nullptr || position == std::streampos(-1)) return where;

    // The walk needs a stream with clear flags; its flags and position are
    // put back afterwards, an ended stream staying ended.
    const std::ios::iostate state = stream->rdstate();
    stream->clear();
    const std::streampos saved = stream->tellg();

    yb_istream reader;
    reader.stream = stream;
    std::streampos point;
    yb_line_found found{};
    if (seek(reader, position) && current_point(reader, position, point) &&
        find_line(*stream, table, std::streamoff(point), found))
        where = {clamped(found.number), clamped(std::streamoff(point) - found.start + 1)};

    stream->clear();
    if (saved != std::streampos(-1)) stream->seekg(saved);
    stream->clear(state);
    return where;
}

yb_location locate(std::istream* stream, std::streampos position) { return locate(stream, nullptr, position); }

yb_location yb_ybasic::location() {
    std::istream* stream = get_program_stream();
    if (stream == nullptr) return {0, 0};
    const yb_line_table* table = line_table_of(stream);
    const std::streampos here = report_start(*stream);
    // Right after a failure, the faulty token's column on the faulty line.
    if (fault_.token != std::streampos(-1) && here == fault_.settled) return locate(stream, table, fault_.token);
    return locate(stream, table, here);
}

yb_location yb_ybasic::location_of(std::streampos position) {
    std::istream* stream = get_program_stream();
    return locate(stream, line_table_of(stream), position);
}

void yb_ybasic::position_report(char* current, char* before, char* after) {
    std::istream* stream = get_program_stream();
    yb_charspace::position_report(stream, line_table_of(stream), current, before, after);
}

}  // namespace yb_charspace
