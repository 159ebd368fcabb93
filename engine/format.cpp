// The formatter: a program text rewritten from its own tokens with one
// spacing rule, so that it reads back as the same tokens on the same lines.
// The bytes of strings and comments, the indentation of each line and its
// line ends are copied as they are.
#include <ybasic/interpreter.h>

namespace ybasic {

namespace {

bool is_symbol(const token& t, std::string_view text, char c) {
    return t.type == SYMBOL_TOKEN && t.length == 1 && text[static_cast<std::size_t>(t.offset)] == c;
}

// After these a "+" or "-" is a sign, not an operator.
bool sign_follows(const token* before, std::string_view text) {
    if (before == nullptr || before->label_definition) return true;
    switch (before->type) {
        case KEYWORD_TOKEN:
        case FUNCTION_TOKEN:  // the rest of the line is its argument list: ABS -2
        case BREAKPOINT_TOKEN: return true;
        case SYMBOL_TOKEN: return !is_symbol(*before, text, ')');
        default: return false;
    }
}

// The blanks between two tokens of one line: "" or " ".
const char* gap(const token& a, const token& b, const token* before_a, std::string_view text) {
    if (a.label_definition) return " ";
    if (is_symbol(b, text, ',') || is_symbol(b, text, ';') || is_symbol(b, text, ')')) return "";
    if (is_symbol(a, text, '(') || is_symbol(a, text, '#')) return "";
    if (is_symbol(b, text, '(') && (a.type == NAME_TOKEN || a.type == FUNCTION_TOKEN)) return "";
    // "<=", ">=" and "<>" are two tokens each.
    if ((is_symbol(a, text, '<') && (is_symbol(b, text, '=') || is_symbol(b, text, '>'))) ||
        (is_symbol(a, text, '>') && is_symbol(b, text, '=')))
        return "";
    if ((is_symbol(a, text, '-') || is_symbol(a, text, '+')) && sign_follows(before_a, text)) return "";
    return " ";
}

}  // namespace

std::optional<std::string> format(std::string_view text) {
    for (const diagnostic& d : check(text))
        if (d.error) return std::nullopt;
    const std::vector<token> tokens = read_tokens(text);
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;             // the bytes before it are written or dropped
    const token* before = nullptr;  // the token before the last one written on this line
    const token* last = nullptr;    // the last token written on this line
    for (const token& t : tokens) {
        const std::size_t start = static_cast<std::size_t>(t.offset);
        if (t.type == LINE_END_TOKEN) {
            // Blanks at a line's end go.
            out.append(text.substr(start, static_cast<std::size_t>(t.length)));
            at = start + static_cast<std::size_t>(t.length);
            before = last = nullptr;
            continue;
        }
        if (last == nullptr)
            out.append(text.substr(at, start - at));  // the line's indentation
        else
            out.append(gap(*last, t, before, text));
        out.append(text.substr(start, static_cast<std::size_t>(t.length)));
        at = start + static_cast<std::size_t>(t.length);
        before = last;
        last = &t;
    }
    // Blanks after the last token go; a text of blanks alone keeps nothing.
    return out;
}

}  // namespace ybasic
