// The checker: a program text is loaded by an engine, as a run would load
// it, for its load errors, and its token stream (engine/yb_program_scan.h)
// is searched for the traps of the dialect that a run meets silently or with
// an unhelpful error.
#include <ybasic/interpreter.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "engine/yb_engine.h"
#include "engine/yb_program_scan.h"

namespace ybasic {

namespace {

using yb_charspace::yb_program_scan;
using yb_charspace::yb_scanned_token;
namespace yb = yb_charspace;

// Turns a list of program texts that are loaded together into one sorted list of findings.
// checked_program joins a text to its token scan and line starts, and the checker's constructor
// does all the work. It loads the texts in a real engine for their errors, collects the names of
// all programs, then looks at token after token, and last compares labels and DATA between
// programs. The names have to be complete before the first token check, because an assignment
// further down can excuse a word above it. Findings pass through add, which derives line and
// column from the byte offset.
constexpr std::size_t none = static_cast<std::size_t>(-1);

std::string upper(std::string_view word) {
    std::string result(word);
    // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// An empty tail gives false, so the "1e" of 1e-5 does not pass as a number with an exponent.
bool all_digits_from(std::string_view text, std::size_t from) {
    if (from >= text.size()) return false;
    for (std::size_t i = from; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Words of other dialects that this one does not have, with what to write instead.
struct foreign_word {
    // Must be in upper case, because find_foreign compares it with the upper-cased name.
    const char* word;
    // Ends the W6 message after a colon, so it is written as a phrase without a full stop.
    const char* instead;
};
constexpr foreign_word foreign_words[] = {
    {"MOD", "for ints, A - (A / B) * B gives the remainder"},
    {"AND", "a line-form IF after THEN serves as AND"},
    {"OR", "test each condition with an IF of its own"},
    {"NOT", "turn the relation round (<> for =, >= for <)"},
    {"XOR", "test each condition with an IF of its own"},
    {"WHILE", "write the loop with IF and GOTO"},
    {"WEND", "write the loop with IF and GOTO"},
    {"DO", "write the loop with IF and GOTO"},
    {"LOOP", "write the loop with IF and GOTO"},
    {"REPEAT", "write the loop with IF and GOTO"},
    {"UNTIL", "write the loop with IF and GOTO"},
    {"ELSEIF", "nest a block IF inside the ELSE"},
    {"SELECT", "use one line-form IF for each case"},
    {"CASE", "use one line-form IF for each case"},
    {"ON", "use one line-form IF ... THEN GOTO for each target"},
    {"DEF", "compute the value in a subroutine (GOSUB and RETURN)"},
    {"FN", "compute the value in a subroutine (GOSUB and RETURN)"},
    {"SUB", "write a subroutine with a label, GOSUB and RETURN"},
    {"FUNCTION", "write a subroutine with a label, GOSUB and RETURN"},
    {"CALL", "call a subroutine with GOSUB"},
    {"SWAP", "swap through a third variable"},
    {"CLS", "there is no screen control"},
    {"LOCATE", "there is no screen control"},
};

// Case does not matter: while, While and WHILE all find the same entry. The result points into the
// static table and is null when the word is not listed.
const foreign_word* find_foreign(std::string_view word) {
    const std::string key = upper(word);
    for (const foreign_word& entry : foreign_words)
        if (key == entry.word) return &entry;
    return nullptr;
}

// Functions of other dialects with the built-in to use instead.
struct function_hint {
    const char* name;
    // Follows "for that function of other BASICs use" in the W7 message, so it has to read on from
    // there.
    const char* instead;
};
constexpr function_hint function_hints[] = {
    {"INT", "INT% (which rounds up: INT%(2.5) is 3)"},
    {"LEN", "LEN%"},
    {"SGN", "SGN%"},
    {"STR$", "D2STR$"},
    {"VAL", "STR2FLOAT or STR2INT%"},
    {"HEX$", "D2HEXSTR$"},
    {"TIME$", "CLK$"},
    {"DATE$", "DAT$"},
    {"TAN", "SIN(X) / COS(X)"},
    {"FIX", "an assignment to an int variable, which truncates"},
};

// Unlike find_foreign this compares the case too: LEN has a hint, Len has none.
const char* find_function_hint(std::string_view name) {
    for (const function_hint& entry : function_hints)
        if (name == entry.name) return entry.instead;
    return nullptr;
}

struct checked_program {
    // A view of the caller's text, which has to outlive the checker; the tokens hold only offsets
    // into it.
    std::string_view text;
    // May be empty; messages that name a program then use a general phrase.
    std::string name;
    yb_program_scan scan;
    yb::yb_line_starts lines;
    checked_program(std::string_view t, std::string n, const std::vector<std::string>& functions)
        : text(t), name(std::move(n)), scan(yb::scan_program_text(t, functions)), lines(t) {}

    const std::vector<yb_scanned_token>& tokens() const { return scan.tokens; }
    // Does not check i, so callers pass the index of an existing token. Looking ahead goes through
    // kind or keyword, which do check.
    std::string_view raw(std::size_t i) const {
        const yb_scanned_token& t = scan.tokens[i];
        return text.substr(static_cast<std::size_t>(t.offset), static_cast<std::size_t>(t.length));
    }
    // The token's text as the engine compares it: a label without its colon.
    std::string_view word(std::size_t i) const {
        std::string_view w = raw(i);
        // With the colon gone, the definition SHOW: and the jump GOSUB SHOW give the same word,
        // which check_labels relies on.
        if (scan.tokens[i].kind == yb::TK_LABEL_NAME && !w.empty()) w.remove_suffix(1);
        return w;
    }
    bool code(std::size_t i) const { return (scan.tokens[i].flags & (yb::scan_comment | yb::scan_data)) == 0; }
    // Past the last token the answer is the end of the text, so checks may look at i + 1 or i + 2
    // without testing the size, and loops that ask ends_line stop there.
    std::int32_t kind(std::size_t i) const {
        return i < scan.tokens.size() ? scan.tokens[i].kind : yb::TK_END_OF_TEXT;
    }
    bool ends_line(std::size_t i) const { return kind(i) == yb::TK_END_OF_LINE || kind(i) == yb::TK_END_OF_TEXT; }
    // Compares the text and not the token's kind. Words in comments and DATA do not count.
    bool keyword(std::size_t i, std::string_view k) const {
        return i < scan.tokens.size() && code(i) && word(i) == k;
    }
};

class checker {
public:
    checker(const std::vector<program_source>& programs, const std::vector<std::string>& functions) {
        // programs_ is filled here and not resized later, so the references that the checks take
        // into it stay valid. Its indexes match those of the caller's list.
        for (const program_source& p : programs) programs_.emplace_back(p.text, p.name, functions);
        for (const std::string& f : functions) functions_.insert(f);
        for (const std::string& f : builtin_functions()) functions_.insert(f);
        for (const std::string& k : keywords()) keywords_.insert(k);
        load_errors(programs, functions);
        collect_names();
        for (std::size_t p = 0; p < programs_.size(); ++p) {
            checked_program& program = programs_[p];
            for (std::size_t i = 0; i < program.tokens().size(); ++i) check_token(p, i);
            check_comment_errors(p);
        }
        check_labels();
        check_shared_data();
        // Sorts by program, then by place, with an error ahead of a warning at the same offset.
        // Being stable, the sort leaves findings that tie in the order they were added.
        std::stable_sort(found_.begin(), found_.end(), [](const placed& a, const placed& b) {
            if (a.program != b.program) return a.program < b.program;
            if (a.finding.offset != b.finding.offset) return a.finding.offset < b.finding.offset;
            return a.finding.error && !b.finding.error;
        });
    }

    // Moves the findings out of found_, so it is to be called once.
    std::vector<diagnostic> result() {
        std::vector<diagnostic> all;
        all.reserve(found_.size());
        for (placed& p : found_) all.push_back(std::move(p.finding));
        return all;
    }

private:
    struct placed {
        // The index into programs_, which the sort needs because names may be empty or alike.
        std::size_t program;
        diagnostic finding;
    };

    void add(std::size_t p, bool error, std::string code, std::string message, std::int64_t offset,
             std::int64_t length) {
        const checked_program& program = programs_[p];
        diagnostic d;
        d.error = error;
        d.code = std::move(code);
        d.message = std::move(message);
        d.program = program.name;
        d.offset = offset;
        // A finding covers at least one byte, so an editor has something to mark even where an
        // empty token or the end of the text is meant.
        d.length = length > 0 ? length : 1;
        program.lines.place(offset, d.line, d.column);
        found_.push_back({p, std::move(d)});
    }
    void warn(std::size_t p, std::size_t i, int number, std::string message) {
        const yb_scanned_token& t = programs_[p].tokens()[i];
        add(p, false, "W" + std::to_string(number), std::move(message), t.offset, t.length);
    }
    // Marks from the start of the first token to the end of the last. For 1e-5 at offset 4 the
    // tokens start at 4, 6 and 7, and 7 + 1 - 4 gives a length of 4.
    void warn_span(std::size_t p, std::size_t first, std::size_t last, int number, std::string message) {
        const yb_scanned_token& a = programs_[p].tokens()[first];
        const yb_scanned_token& b = programs_[p].tokens()[last];
        add(p, false, "W" + std::to_string(number), std::move(message), a.offset, b.offset + b.length - a.offset);
    }

    // The errors loading raises, as a run would meet them, with their
    // places; a duplicate label is reported for every copy by check_labels,
    // and an error after it that loading did not reach from the scan.
    void load_errors(const std::vector<program_source>& sources, const std::vector<std::string>& functions) {
        // The engine gets streams of its own, so it neither writes to the caller's output nor
        // takes the caller's input.
        std::ostringstream no_output;
        std::istringstream no_input;
        yb::yb_ybasic engine(&no_output, &no_input);
        for (const std::string& name : functions)
            engine.add_float_function(name.c_str(), [](yb::yb_ybasic&, const yb::yb_args&) { return 0.0f; });
        // One engine takes all texts in turn, so a clash between two programs, such as a label in
        // both, shows up as it would in a run.
        for (std::size_t p = 0; p < sources.size(); ++p) {
            checked_program& program = programs_[p];
            std::int32_t code = 0;
            try {
                engine.load_text(sources[p].text, sources[p].name);
            } catch (const yb::yb_err& error) {
                code = error.code();
                // The code is kept even though the duplicate label is not reported here: the
                // comparison with the scan's error below still needs it.
                if (code != yb::err_duplicate_label) {
                    const yb::yb_location where = engine.location();
                    // The scan's offset serves only when the engine has no line to tell; otherwise
                    // the engine's own location wins.
                    std::int64_t offset = program.scan.error_offset;
                    if (where.line > 0) offset = offset_of(program, where.line, where.column);
                    add(p, true, "E" + std::to_string(code), error.what(), offset, 1);
                }
            }
            const std::int32_t scanned = program.scan.error;
            // An equal code is taken for the same error and not reported twice. If loading stopped
            // at a duplicate label (10) and the scan found a missing quote (57), the 57 is still
            // added.
            if (scanned != 0 && scanned != code) {
                add(p, true, "E" + std::to_string(scanned), yb::yb_err(scanned).what(), program.scan.error_offset,
                    1);
            }
        }
    }

    static std::int64_t offset_of(const checked_program& program, int line, int column) {
        // The line's start is found by walking its line ends, as the line starts count them.
        std::int64_t offset = 0;
        // Lines and columns count from 1, so column 1 adds nothing to the line's start.
        int at_line = 1;
        const std::string_view text = program.text;
        while (at_line < line && offset < static_cast<std::int64_t>(text.size())) {
            const char c = text[static_cast<std::size_t>(offset)];
            ++offset;
            if (c == '\r' && offset < static_cast<std::int64_t>(text.size()) &&
                text[static_cast<std::size_t>(offset)] == '\n')
                ++offset;
            if (c == '\r' || c == '\n') ++at_line;
        }
        // Capped at the text's size, which is also where a line past the end leads.
        return std::min<std::int64_t>(offset + column - 1, static_cast<std::int64_t>(text.size()));
    }

    // Names a statement assigns (so a word that looks like a keyword is a
    // variable on purpose), arrays DIM creates, labels and their places.
    void collect_names() {
        for (std::size_t p = 0; p < programs_.size(); ++p) {
            const checked_program& program = programs_[p];
            const std::size_t count = program.tokens().size();
            for (std::size_t i = 0; i < count; ++i) {
                // Words in comments and DATA assign nothing, so they must not excuse a name
                // elsewhere.
                if (!program.code(i)) continue;
                const std::int32_t kind = program.kind(i);
                if (program.tokens()[i].has(yb::scan_label_definition)) {
                    continue;
                }
                // The place decides as well as the equals sign: in IF MOD = 1 THEN the name
                // follows IF, so it is a comparison and MOD can still draw W6.
                if (kind == yb::TK_NEW_NAME && program.kind(i + 1) == yb::TK_EQUAL && starts_statement(program, i))
                    assigned_.insert(std::string(program.word(i)));
                if (kind == yb::TK_OPERATOR_NAME) {
                    const std::string_view k = program.word(i);
                    if (k == "DATA") has_data_.insert(p);
                    if (k == "FOR") has_for_ = true;
                    // Only DIM fills dimensioned_. READ and INPUT give values to their names, so
                    // those go to assigned_.
                    if (k == "DIM" || k == "READ" || k == "INPUT") collect_list(program, i, k == "DIM");
                }
            }
        }
    }

    // A name followed by "=" begins an assignment where a statement begins:
    // at a line's start or after a label, THEN, ELSE, LET or FOR, or after
    // the end of an expression of the statement before it.
    static bool starts_statement(const checked_program& program, std::size_t i) {
        if (i == 0) return true;
        const std::size_t b = i - 1;
        const std::int32_t kind = program.kind(b);
        if (kind == yb::TK_END_OF_LINE || program.tokens()[b].has(yb::scan_label_definition)) return true;
        const std::string_view w = program.word(b);
        if (w == "THEN" || w == "ELSE" || w == "LET" || w == "FOR") return true;
        // No separator is needed between statements: in A = 1 B = 2 the name B follows a number,
        // which ended the expression before it.
        return kind == yb::TK_INT_NUMBER || kind == yb::TK_FLOAT_NUMBER || kind == yb::TK_HEX_NUMBER ||
               kind == yb::TK_STRING || kind == yb::TK_RPAREN || kind == yb::TK_NEW_NAME;
    }

    // The names of a DIM, READ or INPUT list, to the end of the statement.
    void collect_list(const checked_program& program, std::size_t keyword, bool arrays) {
        // Counts open parentheses, so that only names of the list itself are taken: DIM A(N), B(3)
        // gives A and B, while N at depth 1 is an index.
        int depth = 0;
        for (std::size_t j = keyword + 1; !program.ends_line(j) && program.kind(j) != yb::TK_OPERATOR_NAME; ++j) {
            const std::int32_t kind = program.kind(j);
            if (kind == yb::TK_LPAREN) ++depth;
            if (kind == yb::TK_RPAREN) --depth;
            if (kind != yb::TK_NEW_NAME || depth != 0) continue;
            if (arrays) {
                // A name in DIM without a parenthesis creates no array and is not recorded.
                if (program.kind(j + 1) == yb::TK_LPAREN) dimensioned_.insert(std::string(program.word(j)));
            } else {
                assigned_.insert(std::string(program.word(j)));
            }
        }
    }

    void check_token(std::size_t p, std::size_t i) {
        const checked_program& program = programs_[p];
        const yb_scanned_token& t = program.tokens()[i];
        const std::int32_t kind = t.kind;
        // Comments and DATA are left after these few checks, since their words are not statements.
        // Numbers are looked at in DATA but not in comments, where they have no value to misread.
        if (t.has(yb::scan_comment) || t.has(yb::scan_data)) {
            check_skipped_word(p, i);
            if (t.has(yb::scan_data)) check_number(p, i);
            if (t.has(yb::scan_comment) && kind == yb::TK_STRING) check_comment_string(p, i);
            return;
        }
        // A jump's label is no name of the program's, whatever it looks like.
        if (t.has(yb::scan_label_use)) return;
        switch (kind) {
            case yb::TK_INT_NUMBER:
            case yb::TK_FLOAT_NUMBER: check_number(p, i); return;
            case yb::TK_NEW_NAME: check_name(p, i); return;
            case yb::TK_OPERATOR_NAME: {
                const std::string_view k = program.word(i);
                if (k == "IF") check_line_if(p, i);
                if (k == "PRINT") check_print(p, i);
                return;
            }
            default: return;
        }
    }

    // W1: an ELSE on the line of a line-form IF.
    void check_line_if(std::size_t p, std::size_t i) {
        const checked_program& program = programs_[p];
        // Looks for the THEN that belongs to this IF.
        std::size_t j = i + 1;
        // A later IF searches on from itself, so each token is passed once.
        while (!program.ends_line(j) && !program.keyword(j, "THEN") && !program.keyword(j, "IF")) ++j;
        // Leaves when the line has no THEN, when another IF comes first, or when THEN ends the
        // line and so opens a block. IF A = 1 THEN PRINT 1 ELSE PRINT 2 goes on, because PRINT
        // follows THEN.
        if (program.ends_line(j) || !program.keyword(j, "THEN") || program.ends_line(j + 1)) return;
        for (std::size_t k = j + 1; !program.ends_line(k); ++k) {
            // keyword compares text only, so the kind is asked too: an ELSE that the scan did not
            // class as a keyword is passed over.
            if (program.keyword(k, "ELSE") && program.kind(k) == yb::TK_OPERATOR_NAME) {
                warn(p, k, 1,
                     "ELSE on the line of a one-line IF is a statement of its own: when the condition holds it "
                     "skips forward to the next ENDIF, passing over the lines between (error 70 when there is "
                     "none); "
                     "write the IF as a block, with THEN at the end of its line and ELSE and ENDIF on lines of "
                     "their "
                     "own");
                return;
            }
            if (program.keyword(k, "IF")) return;  // that IF's own line is checked from it
        }
    }

    // W2: a statement written after PRINT's items on the same line.
    void check_print(std::size_t p, std::size_t i) {
        const checked_program& program = programs_[p];
        // The next statement keyword ends PRINT's items, so a comparison in an IF further along
        // the line is not looked at.
        for (std::size_t j = i + 1; !program.ends_line(j) && program.kind(j) != yb::TK_OPERATOR_NAME; ++j) {
            const std::int32_t kind = program.kind(j);
            if (kind != yb::TK_EQUAL && kind != yb::TK_LESS && kind != yb::TK_GREATER) continue;
            // With a name before the sign, the finding starts at that name: PRINT 1 X = 2 reports
            // 'X ='. After PRINT A(1) the token before the sign is a parenthesis, and the sign is
            // reported alone.
            const bool named = j > i + 1 && program.kind(j - 1) == yb::TK_NEW_NAME;
            const std::size_t at = named ? j - 1 : j;
            const std::string what = named ? "'" + std::string(program.word(at)) + " " +
                                                 std::string(program.word(j)) + "'"
                                           : "'" + std::string(program.word(j)) + "'";
            warn(p, at, 2,
                 what +
                     " is read as one more item of the PRINT before it, not as a statement of its own (error 5): "
                     "PRINT takes everything up to the line end or the next statement keyword as its items; put "
                     "the statement on a line of its own, or begin it with LET");
            // One finding for a PRINT is enough; later signs on the line come from the same
            // misreading.
            return;
        }
    }

    // W3: a number whose letters a reader takes for an exponent or hexadecimal digits.
    void check_number(std::size_t p, std::size_t i) {
        const checked_program& program = programs_[p];
        const std::int32_t kind = program.kind(i);
        // Hexadecimal numbers have a kind of their own and leave here, since letters belong in
        // them.
        if (kind != yb::TK_INT_NUMBER && kind != yb::TK_FLOAT_NUMBER) return;
        const std::string text(program.word(i));
        // Finds the first character that is neither a digit nor a point: index 3 in 1.5e3. A
        // number without one reads as it looks and needs no warning.
        const std::size_t letter = text.find_first_not_of("0123456789.");
        if (letter == std::string::npos) return;
        const bool exponent = text[letter] == 'e' || text[letter] == 'E';
        // 1.5e3: a float with an exponent of digits alone is read whole.
        if (kind == yb::TK_FLOAT_NUMBER && exponent && all_digits_from(text, letter + 1)) return;
        // The format functions give the length they wrote, and the closing NUL goes there, so that
        // length has to stay below 64.
        char value[64];
        // The value is read and written with the engine's own functions, so the message shows what
        // a run would compute with.
        if (kind == yb::TK_INT_NUMBER)
            value[yb::format_int(yb::read_int(text.c_str()), value)] = '\0';
        else
            value[yb::format_float(yb::read_float(text.c_str()), value)] = '\0';
        const std::int32_t next = program.kind(i + 1);
        // The number must end in its e, with a sign and an int as the next two tokens. Blanks do
        // not matter, as only tokens are compared, so 1e - 5 is caught as well.
        const bool signed_exponent = exponent && letter + 1 == text.size() &&
                                     (next == yb::TK_PLUS || next == yb::TK_MINUS) &&
                                     (program.kind(i + 2) == yb::TK_INT_NUMBER);
        if (signed_exponent) {
            const std::string sign(program.word(i + 1));
            const std::string digits(program.word(i + 2));
            // Marks all three tokens, as a reader sees one number there while the engine sees a
            // sum or a difference.
            warn_span(p, i, i + 2, 3,
                      "'" + text + sign + digits + "' is the number " + text + ", read as " + value + ", " +
                          (sign == "-" ? "minus " : "plus ") + digits +
                          ": a number has no exponent with a sign; write the number out, or as a division "
                          "(1 / 100000 for 1e-5)");
        } else if (exponent) {
            warn(p, i, 3,
                 "'" + text + "' reads as " + value +
                     ": only a number with a point and an exponent of digits alone (1.0e5) has an exponent");
        } else {
            // Reached when the first letter is not an e, as in 12ab.
            warn(p, i, 3,
                 "'" + text + "' reads as " + value +
                     ": a decimal number stops at its first letter, though the letters a to f belong to its "
                     "token; write 0x" +
                     text + " for a hexadecimal number");
        }
    }

    // W5, W6 and W7: a name where the program most likely meant something
    // the dialect does not have, or spells otherwise.
    void check_name(std::size_t p, std::size_t i) {
        const checked_program& program = programs_[p];
        const std::string name(program.word(i));
        // A name that the programs assign is meant as a variable, so even MOD or print passes. An
        // array is excused only where a parenthesis follows.
        if (assigned_.count(name) != 0 || (dimensioned_.count(name) != 0 && program.kind(i + 1) == yb::TK_LPAREN))
            return;
        const std::string key = upper(name);
        // Differs from its upper-case form and that form is known: print leads to PRINT. A word
        // already in upper case goes on to the next checks.
        if (key != name && (keywords_.count(key) != 0 || functions_.count(key) != 0)) {
            const bool function = functions_.count(key) != 0;
            warn(p, i, 5,
                 "'" + name + "' is an ordinary name, not the " + (function ? "function " : "keyword ") + key +
                     ": keywords and function names count only as written in upper case (" +
                     (function ? "calling it fails with error 7"
                               : "a statement that begins with it fails with error 8") +
                     "); write " + key);
            return;
        }
        // Comes before the test for a parenthesis, so that NOT(X) or FN(X) gets the advice for the
        // word and not the one about arrays.
        if (const foreign_word* foreign = find_foreign(name)) {
            warn(p, i, 6,
                 "'" + name +
                     "' is no keyword of ybasic but an ordinary name (a statement that begins with it "
                     "fails with error 8, and in an expression it ends the expression): " +
                     foreign->instead);
            return;
        }
        // Without a parenthesis an unknown name is left alone. functions_ holds the host's
        // functions beside the built-ins, so a host that lists its functions gets no W7 for them.
        if (program.kind(i + 1) == yb::TK_LPAREN && dimensioned_.count(name) == 0 && functions_.count(name) == 0) {
            std::string message = "'" + name +
                                  "(' names neither a function nor an array that a DIM creates: reading it fails "
                                  "with error 7, an assignment to an element of it with error 8";
            const std::vector<std::string> library = standard_library_functions();
            // binary_search needs a sorted list. The most exact advice comes first: the standard
            // library, then the table of hints, where LEN leads to LEN%, and DIM only when neither
            // knows the name.
            if (std::binary_search(library.begin(), library.end(), name))
                message += "; " + name +
                           " is a function of the standard library, which the console's -x and a host's "
                           "enable_standard_library() switch on";
            else if (const char* hint = find_function_hint(name))
                message += std::string("; for that function of other BASICs use ") + hint;
            else
                message += "; if it is an array, create it with DIM " + name + "(size) before its first use";
            warn(p, i, 7, message);
        }
    }

    // W4: a quote in a comment that opens a string across line ends.
    void check_comment_string(std::size_t p, std::size_t i) {
        const checked_program& program = programs_[p];
        const std::string_view text = program.raw(i);
        // A string that closes on its own line swallows nothing and is left alone.
        if (text.find_first_of("\r\n") == std::string_view::npos) return;
        const yb_scanned_token& t = program.tokens()[i];
        int line = 0, column = 0;
        // The token's last byte is its closing quote, so this gives the line where the string
        // ends: for offset 10 and length 30, the line of byte 39.
        program.lines.place(t.offset + t.length - 1, line, column);
        warn(p, i, 4,
             "this quote in a comment opens a string that runs to the quote on line " + std::to_string(line) +
                 ", so the lines between are part of the comment: the text after REM is read as words and "
                 "strings; keep quotes in comments paired on one line (write 'do not' for don't)");
    }

    // W4 beside a load error that a comment's text raised.
    void check_comment_errors(std::size_t p) {
        const checked_program& program = programs_[p];
        // Only the scan can tell that the error lies in a comment. This explains the cause; the
        // error itself comes from load_errors.
        if (program.scan.error == 0 || !program.scan.error_in_comment) return;
        const std::int32_t code = program.scan.error;
        std::string why =
            code == yb::err_missing_right_quote
                ? "a quote in a comment (as in don't) opens a string, and no closing quote follows"
                : "a comment's text is read as words, numbers and strings, and a word such as 1.2.3, "
                  "1..N or 30x30 is a malformed number";
        add(p, false, "W4",
            "this comment stops loading (error " + std::to_string(code) + "): " + why +
                "; reword the comment, or put such text in quotes",
            program.scan.error_offset, 1);
    }

    // W8: a word in a comment or in DATA that a skip over lines counts.
    void check_skipped_word(std::size_t p, std::size_t i) {
        const checked_program& program = programs_[p];
        const yb_scanned_token& t = program.tokens()[i];
        const std::string_view w = program.word(i);
        const bool comment = t.has(yb::scan_comment);
        const char* where = comment ? "a comment" : "DATA";
        const char* fix = comment ? "reword the comment" : "put the item in quotes";
        // Matters only if there is a FOR to skip, and has_for_ covers all programs together. A
        // quoted item keeps its quotes in word, so 'NEXT' does not match.
        if (w == "NEXT" && has_for_) {
            warn(
                p, i, 8,
                std::string("NEXT in ") + where +
                    " still counts for a FOR loop that is not entered: its search for the loop's NEXT reads every "
                    "word, so a matching counter after it ends the skip here, and any other word fails with error "
                    "69; " +
                    fix);
        } else if (!comment && (w == "ELSE" || w == "ENDIF" || (w == "THEN" && program.ends_line(i + 1)))) {
            // Only for DATA: the same words in a comment draw nothing. THEN counts just at the end
            // of a line, where it would open a block.
            warn(p, i, 8,
                 "an unquoted " + std::string(w) +
                     " in DATA counts for an IF block that is skipped, which ends or nests here; put the item in "
                     "quotes");
        }
    }

    // E10 for every label defined again; W10 for a GOTO or GOSUB to a label
    // that no loaded program defines.
    void check_labels() {
        // Maps a label to the program and token of its first definition. The entry is not
        // replaced, so with three copies the second and third both point to the first.
        std::map<std::string, std::pair<std::size_t, std::size_t>> first;
        bool complete = true;
        for (std::size_t p = 0; p < programs_.size(); ++p) {
            const checked_program& program = programs_[p];
            // Noted and used only after this loop, so duplicates are still reported when a text
            // has an error.
            if (program.scan.error != 0) complete = false;
            for (std::size_t i = 0; i < program.tokens().size(); ++i) {
                if (!program.tokens()[i].has(yb::scan_label_definition)) continue;
                const std::string name(program.word(i));
                auto found = first.find(name);
                if (found == first.end()) {
                    first.emplace(name, std::make_pair(p, i));
                    continue;
                }
                const checked_program& earlier = programs_[found->second.first];
                int line = 0, column = 0;
                earlier.lines.place(earlier.tokens()[found->second.second].offset, line, column);
                std::string place = "line " + std::to_string(line);
                // The program is named only when the first definition lies in another one; within
                // the same program the line is enough.
                if (found->second.first != p)
                    place += " of " + (earlier.name.empty() ? std::string("an earlier program") : earlier.name);
                const yb_scanned_token& t = program.tokens()[i];
                add(p, true, "E10",
                    yb::yb_err(yb::err_duplicate_label).what() +
                        (" (" + name + " is first defined on " + place + ")"),
                    t.offset, t.length);
            }
        }
        // A text that did not load has labels that were not read.
        if (!complete) return;
        for (std::size_t p = 0; p < programs_.size(); ++p) {
            const checked_program& program = programs_[p];
            for (std::size_t i = 0; i < program.tokens().size(); ++i) {
                if (!program.tokens()[i].has(yb::scan_label_use)) continue;
                const std::string name(program.word(i));
                // Labels of all programs count, so a jump into another loaded program is not
                // reported.
                if (first.count(name) != 0) continue;
                warn(p, i, 10,
                     "no line carries the label " + name +
                         ": the jump fails with error 12 when it is reached (a label is an integer, or a name "
                         "followed directly by a colon, at the start of a line)");
            }
        }
    }

    // A RESTORE to a label: the program finds its own DATA, wherever the list puts it.
    static bool restores_to_label(const checked_program& program) {
        // The last token has nothing after it and need not be looked at. A RESTORE at the end of
        // its line names no label and does not count.
        for (std::size_t i = 0; i + 1 < program.tokens().size(); ++i)
            if (program.keyword(i, "RESTORE") && !program.ends_line(i + 1)) return true;
        return false;
    }

    // W9: DATA in a program loaded after another one with DATA, unless it
    // reaches its items by RESTORE to a label.
    void check_shared_data() {
        // The first program with DATA, or none while no such program has been met.
        std::size_t owner = none;
        for (std::size_t p = 0; p < programs_.size(); ++p) {
            if (has_data_.count(p) == 0) continue;
            if (owner == none) {
                // The owner stays the same from here on: a third program with DATA is also told
                // that its items follow those of the first.
                owner = p;
                continue;
            }
            const checked_program& program = programs_[p];
            if (restores_to_label(program)) continue;
            for (std::size_t i = 0; i < program.tokens().size(); ++i) {
                // Looks for the program's first DATA statement and stops there, so a program gets
                // at most one W9.
                if (!program.code(i) || !program.keyword(i, "DATA")) continue;
                const std::string& before = programs_[owner].name;
                warn(p, i, 9,
                     "the DATA items of all loaded programs form one list: these follow those of " +
                         (before.empty() ? std::string("the program loaded before") : before) +
                         ", so a READ in either program may take the other's items; keep the DATA of a program "
                         "in one file");
                break;
            }
        }
    }

    std::vector<checked_program> programs_;
    // Host functions and built-ins together, in the spelling that the programs must use.
    std::set<std::string> functions_;
    std::set<std::string> keywords_;
    // Shared by all programs: a name assigned in one of them is excused in the others too.
    std::set<std::string> assigned_;
    std::set<std::string> dimensioned_;
    // Indexes into programs_, not names.
    std::set<std::size_t> has_data_;
    bool has_for_ = false;
    std::vector<placed> found_;
};

}  // namespace

std::vector<diagnostic> check(std::string_view text, std::string name) {
    std::vector<program_source> one;
    // The text is copied into the list, and the list lives until the call below returns, which the
    // checker's views depend on.
    one.push_back({std::string(text), std::move(name)});
    return check(one);
}

std::vector<diagnostic> check(const std::vector<program_source>& programs,
                              const std::vector<std::string>& host_functions) {
    // The findings are complete once the constructor returns, so nothing has to be called between
    // it and result.
    return checker(programs, host_functions).result();
}

}  // namespace ybasic
