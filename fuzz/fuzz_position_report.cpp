// Runs the position report at every position of the fuzzer's input (at up to
// 256 evenly spaced ones in a longer input: one report walks a whole line, so
// every position of a long line would make one input take seconds) and checks
// that the stream is put back where it stood; locate at the same position must
// name the line the report shows as current. Both must give the same through
// a line table with marks every 7 bytes, as without one.
#include <ybasic/ybasic.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace yb_charspace;

namespace {

// Where each line begins, by the report's line rule: a carriage return and
// line feed are one line end, and so is either byte alone.
std::vector<std::size_t> line_starts(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        starts.push_back(i + 1);
    }
    return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::size_t> starts = line_starts(bytes);
    std::istringstream text(bytes);
    yb_line_table table(&text, 7);
    if (!table.build(text)) std::abort();
    static char current[4096], before[4096], after[4096];
    static char current_t[4096], before_t[4096], after_t[4096];
    const std::size_t stride = size / 256 + 1;
    for (std::size_t at = 0;; at = std::min(at + stride, size)) {
        text.clear();
        text.seekg(static_cast<std::streamoff>(at));
        position_report(&text, current, before, after);
        for (const char* line : {current, before, after})
            if (std::memchr(line, '\0', 4096) == nullptr) std::abort();
        if (at < size && text.tellg() != std::streampos(static_cast<std::streamoff>(at))) std::abort();
        const yb_location where = locate(&text, std::streampos(static_cast<std::streamoff>(at)));
        text.clear();
        text.seekg(static_cast<std::streamoff>(at));
        position_report(&text, &table, current_t, before_t, after_t);
        if (std::strcmp(current, current_t) != 0 || std::strcmp(before, before_t) != 0 ||
            std::strcmp(after, after_t) != 0)
            std::abort();
        const yb_location through_table = locate(&text, &table, std::streampos(static_cast<std::streamoff>(at)));
        if (through_table.line != where.line || through_table.column != where.column) std::abort();
        if (where.line == 0) {
            if (current[0] != '\0' || before[0] != '\0' || after[0] != '\0') std::abort();
        } else {
            if (static_cast<std::size_t>(where.line) > starts.size() || where.column < 1) std::abort();
            const std::size_t begin = starts[where.line - 1];
            const std::size_t shown = std::strlen(current);
            if (bytes.compare(begin, shown, current) != 0) std::abort();
            // The column is the position's own, the carriage return's for the line feed of a pair.
            const bool on_pair = at > 0 && at < size && bytes[at] == '\n' && bytes[at - 1] == '\r';
            if (begin + static_cast<std::size_t>(where.column) - 1 != (on_pair ? at - 1 : at)) std::abort();
        }
        if (at < size && text.tellg() != std::streampos(static_cast<std::streamoff>(at))) std::abort();
        if (at == size) break;
    }
    return 0;
}
