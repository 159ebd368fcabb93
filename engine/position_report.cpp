// The position report: the line before, the current line and the line after
// a program stream's position, found by walking the stream itself byte by
// byte (the program text is never held in memory). The stream is put back
// where it stood, so a following run continues unaffected.
#include <cstddef>
#include <istream>

#include "engine/yb_engine.h"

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

// Reads one line without its line end (the end byte is consumed), keeping at
// most report_line_chars characters; a null buffer only skips. At the end of
// the stream the flags are cleared so the position stays readable.
void read_line(yb_istream& reader, char* buffer) {
    std::size_t count = 0;
    while (count < report_line_chars) {
        char byte = '\0';
        reader.get_byte(byte);
        if (!reader.good()) {
            reader.seek_end();
            break;
        }
        if (is_line_end(byte)) break;
        if (buffer != nullptr) buffer[count] = byte;
        ++count;
    }
    if (buffer != nullptr) buffer[count] = '\0';
}

// Reads the line before the one that begins at `line_begin` (not the first
// line); false when a step fails.
bool read_line_before(yb_istream& reader, std::streampos line_begin, char* before) {
    // Onto the line end before this line: a line feed, with a carriage
    // return before it when they form a pair, or a lone carriage return.
    if (!seek(reader, line_begin)) return false;
    char end_byte = '\0';
    if (step_back(reader, end_byte) == walk::failed) return false;
    if (end_byte == '\n') {
        const std::streampos feed_at = position_of(reader);
        char previous = '\0';
        if (step_back(reader, previous) == walk::failed) return false;
        if (previous != '\r' && !seek(reader, feed_at)) return false;
    }
    if (to_line_start(reader) == walk::failed) return false;
    read_line(reader, before);
    return true;
}

// Reads the line after the one whose line end the stream has just passed.
void read_line_after(yb_istream& reader, char* after) {
    // The line after starts past the current line's end; a carriage return
    // that ended it may be followed by the line feed of its pair.
    char last = '\0';
    if (step_back(reader, last) == walk::failed) return;
    if (!step_forward(reader, last)) return;
    if (last == '\r') {
        const std::streampos after_return = position_of(reader);
        char next = '\0';
        if (!step_forward(reader, next)) return;
        if (next != '\n' && !seek(reader, after_return)) return;
    }
    read_line(reader, after);
}

// The walk itself; returns early wherever a step fails, leaving the buffers
// with what they hold so far.
void fill_report(yb_istream& reader, std::streampos start, char* current, char* before, char* after) {
    char byte = '\0';
    if (!step_forward(reader, byte)) return;

    // A position on a line feed, or between the two bytes of a carriage
    // return and line feed, lies on the line end of its line.
    bool on_pair = false;
    if (byte == '\n') {
        char ignored = '\0';
        if (step_back(reader, ignored) == walk::failed) return;
        char previous = '\0';
        if (step_back(reader, previous) == walk::failed) return;
        on_pair = previous == '\r';
    }
    if (!on_pair && !seek(reader, start)) return;

    const walk line_start = to_line_start(reader);
    if (line_start == walk::failed) return;

    if (line_start == walk::at_start) {
        read_line(reader, current);
    } else {
        const std::streampos line_begin = position_of(reader);
        read_line(reader, current);
        const std::streampos line_end = position_of(reader);

        if (!read_line_before(reader, line_begin, before) || !seek(reader, line_end)) return;
    }
    read_line_after(reader, after);
}

}  // namespace

void position_report(std::istream* stream, char* current, char* before, char* after) {
    for (char* buffer : {current, before, after})
        if (buffer != nullptr) buffer[0] = '\0';
    if (stream == nullptr) return;

    yb_istream reader;
    reader.stream = stream;
    const std::streampos start = stream->tellg();
    if (start == std::streampos(-1)) {
        // A stream that has ended reports no position: nothing to show.
        reader.seek_end();
        return;
    }
    fill_report(reader, start, current, before, after);

    // Whatever the walk met, the stream goes back to where it stood.
    stream->clear();
    stream->seekg(start);
}

}  // namespace yb_charspace
