// Reads the hover texts out of the language reference: the syntax block that
// opens each statement's section, with the first sentence after it, and the
// first table row that shows a built-in function's call.
#include "reference.h"

#include <set>
#include <sstream>
#include <vector>

#include <ybasic/interpreter.h>

// The definition has to sit in the global namespace and end in a zero byte, because
// language_reference() turns the array into a string_view that finds its length by looking for
// that byte.
extern const char language_reference_text[];

namespace ybasic_lsp {

namespace {

// Cuts at LF and drops one CR before it, so CR LF text gives the same lines. A final newline adds
// no empty line at the end.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in{std::string(text)};
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// compare() clamps the count to the text's length, so a line shorter than the prefix is just
// unequal and nothing throws.
bool starts_with(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string trim(std::string text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The words of a syntax line in upper case, without brackets.
std::vector<std::string> syntax_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise never be pushed. "FOR v = a [STEP
    // c]" gives FOR, v, =, a, STEP and c.
    for (char c : line + " ") {
        if (c == ' ' || c == '[' || c == ']' || c == ',') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// A text with its links to other sections reduced to their words: a hover has
// no document to go to.
std::string without_links(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t close = text[i] == '[' ? text.find("](", i) : std::string::npos;
        const std::size_t end = close != std::string::npos ? text.find(')', close) : std::string::npos;
        // A '[' that meets another '[' before the "](" does not open the link and is copied as it
        // is: "a [b [c](d)" becomes "a [b c". With no further '[', find gives npos, which is
        // greater than close.
        if (end != std::string::npos && text.find('[', i + 1) > close) {
            out += text.substr(i + 1, close - i - 1);
            i = end;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The first sentence of a paragraph.
std::string first_sentence(const std::string& paragraph) {
    // The cut keeps the full stop and drops the space. A paragraph with no ". " in it, such as one
    // of a single sentence, is returned whole.
    const auto end = paragraph.find(". ");
    return without_links(end == std::string::npos ? paragraph : paragraph.substr(0, end + 1));
}

// Works on the lines from `from` up to but not including `to`. The first indented block is the
// syntax, the paragraph after it gives the sentence, and each keyword found in the block gets the
// same text.
void read_statement(const std::vector<std::string>& lines, std::size_t from, std::size_t to,
                    const std::set<std::string>& keywords, std::map<std::string, std::string>& out) {
    std::size_t i = from;
    while (i < to && !starts_with(lines[i], "    ")) ++i;
    std::string block;
    std::size_t end = i;
    // An empty line neither ends the block nor enters it, so indented groups parted only by empty
    // lines are joined. `end` stays just after the last indented line, where the search for the
    // paragraph starts.
    for (std::size_t j = i; j < to; ++j) {
        if (starts_with(lines[j], "    ")) {
            block += lines[j].substr(4) + "\n";
            end = j + 1;
        } else if (!lines[j].empty()) {
            break;
        }
    }
    if (block.empty()) return;
    std::string paragraph;
    for (std::size_t j = end; j < to; ++j) {
        // Empty lines before the paragraph are skipped; the first one after it has begun ends it.
        if (lines[j].empty()) {
            if (!paragraph.empty()) break;
            continue;
        }
        if (starts_with(lines[j], "```")) break;
        paragraph += (paragraph.empty() ? "" : " ") + lines[j];
    }
    const std::string text = "```basic\n" + block + "```\n" + first_sentence(paragraph);
    // The block is read again for its keywords. A word that already has a text keeps it, so the
    // earliest section showing a keyword wins.
    std::istringstream syntax(block);
    std::string line;
    while (std::getline(syntax, line))
        for (const std::string& word : syntax_words(line))
            if (keywords.count(word) != 0 && out.count(word) == 0) out[word] = text;
}

// A row of a table of functions: | `NAME(x)`, `OTHER(x)` | result | arguments | value |,
// taken for the names that are built-in functions.
void read_function_row(const std::string& row, const std::set<std::string>& functions,
                       std::map<std::string, std::string>& out) {
    std::vector<std::string> cells;
    std::string cell;
    // Starts after the leading '|'. A cell is stored only when its closing '|' comes, so anything
    // behind the last one is dropped.
    for (std::size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '|') {
            cells.push_back(trim(cell));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    if (cells.size() < 4) return;
    const std::string text = cells[0] + " → " + cells[1] + " (" + cells[2] + "): " + cells[3];
    // Each pair of backticks in the first cell is one call. For "`A(x)`, `B(x)`" the loop finds A
    // and then B, and both get the text of the whole row.
    for (std::size_t at = cells[0].find('`'); at != std::string::npos; at = cells[0].find('`', at)) {
        const std::size_t close = cells[0].find('`', at + 1);
        if (close == std::string::npos) break;
        const std::string call = cells[0].substr(at + 1, close - at - 1);
        const std::size_t paren = call.find('(');
        if (paren != std::string::npos && functions.count(call.substr(0, paren)) != 0 &&
            out.count(call.substr(0, paren)) == 0)
            out[call.substr(0, paren)] = text;
        at = close + 1;
    }
}

}  // namespace

// One pass over the lines: a "## " heading names the part, a "### " heading opens a section in it,
// and table rows are read in whatever part they stand.
std::map<std::string, std::string> read_reference(std::string_view markdown) {
    const std::vector<std::string> lines = split_lines(markdown);
    std::set<std::string> keywords;
    for (const std::string& k : ybasic::keywords()) keywords.insert(k);
    std::set<std::string> functions;
    for (const std::string& f : ybasic::builtin_functions()) functions.insert(f);
    std::map<std::string, std::string> out;
    std::string part;
    std::size_t section = std::string::npos;
    // Reads the open section, if there is one, up to `end`. It looks at `part` when called, so it
    // must run before `part` changes.
    auto close_section = [&](std::size_t end) {
        if (section != std::string::npos && part == "Statements")
            read_statement(lines, section, end, keywords, out);
        section = std::string::npos;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (starts_with(line, "## ")) {
            // Closing first lets the last section under "Statements" still be read as a statement;
            // after the assignment it would be judged by the new part's name.
            close_section(i);
            part = line.substr(3);
        } else if (starts_with(line, "### ")) {
            close_section(i);
            section = i + 1;
        } else if (starts_with(line, "| `")) {
            read_function_row(line, functions, out);
        }
    }
    // No heading follows the last section, so the end of the text closes it.
    close_section(lines.size());
    return out;
}

// The map is built on the first call and lives until the program ends, so callers may keep
// references into it.
const std::map<std::string, std::string>& language_reference() {
    static const std::map<std::string, std::string> reference = read_reference(language_reference_text);
    return reference;
}

}  // namespace ybasic_lsp
