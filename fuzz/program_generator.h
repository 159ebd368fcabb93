// Builds BASIC programs from the language's grammar for the fuzz targets that
// run programs: statements of every kind, expressions of all three types with
// built-in and host function calls, numbered and named labels with the GOTOs
// and GOSUBs that reach them, nested block IFs and FOR loops, DATA with the
// READs that take it, and answers for INPUT after a NUL (see bounded_run.h).
//
// Byte-level mutation rarely gets past the first syntax error of a program, so
// deep statement nesting and long runs of valid statements are seldom reached
// by it alone. `mutate` is meant for LLVMFuzzerCustomMutator: part of the time
// it hands the input to libFuzzer's own mutations, otherwise it writes a new
// program or splices generated lines into the input's program text. Inputs
// stay program texts either way, so corpus files and regressions read as
// programs and replay through the same bounded run.
#ifndef YBASIC_FUZZ_PROGRAM_GENERATOR_H
#define YBASIC_FUZZ_PROGRAM_GENERATOR_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace yb_program_generator {

class generator {
public:
    explicit generator(std::uint32_t seed) : random_(seed == 0 ? 1u : seed) {}

    // A whole program, possibly followed by a NUL and answers for INPUT.
    std::string program() {
        labels_.clear();
        const int lines = 1 + below(24);
        // Labels are chosen first so that jumps mostly find one.
        for (int i = 0, count = below(5); i < count; ++i) labels_.push_back(fresh_label());
        // Subroutines add labels of their own as they go; these are placed here.
        const std::vector<std::string> planned = labels_;
        // Reading a variable that was never assigned ends a run, so most
        // programs give every name a value and every array a size first.
        std::string text = chance(4) ? "" : prologue();
        std::size_t next_label = 0;
        for (int i = 0; i < lines; ++i) {
            if (next_label < planned.size() && chance(4)) text += label_prefix(planned[next_label++]);
            text += statement_line(3);
        }
        // Labels not placed yet go on lines of their own at the end,
        // with a RETURN so that a GOSUB to them comes back.
        for (; next_label < planned.size(); ++next_label)
            text += label_prefix(planned[next_label]) + simple_statement(1) + " RETURN" + line_end();
        if (chance(2)) text += '\0' + answers();
        return text;
    }

    // A program in which DIM keeps replacing the arrays while references to
    // their elements wait to be evaluated again: DATA items that READ takes
    // after RESTORE, INPUT answers read ahead of their targets, host access
    // by element text, and loops whose bodies DIM the array they read. Each
    // reference must find the array that exists when it is evaluated.
    std::string redim_program() {
        labels_.clear();
        std::string text = prologue_arrays(true);
        text += "DATA " + redim_items() + line_end();
        for (int i = 0, lines = 3 + below(14); i < lines; ++i) {
            switch (below(10)) {
                case 0:
                case 1: text += redim(); break;
                case 2: text += "RESTORE"; break;
                case 3:
                case 4: text += read(); break;
                case 5: text += input(); break;
                case 6: text += "X = HOST('" + element(any_type()) + "'" + (chance(2) ? ", 4" : "") + ")"; break;
                case 7: text += "DATA " + redim_items(); break;
                case 8: text += "PRINT " + element(any_type()) + "; " + element(any_type()); break;
                default:
                    text += "FOR I% = 1 TO " + std::to_string(1 + below(3)) + " " + redim() + " " + read() +
                            " NEXT I%";
                    break;
            }
            text += line_end();
        }
        std::string answers;
        for (int i = 0, count = below(6); i < count; ++i)
            answers += (chance(2) ? element(any_type()) : number()) + (chance(2) ? " " : chance(2) ? "," : "\n");
        return text + '\0' + answers;
    }

    // Lines of statements to splice into another program; the labels they
    // jump to may or may not be there.
    std::string lines(int count) {
        if (labels_.empty()) labels_ = {"10", "20", "L1"};
        std::string text;
        for (int i = 0; i < count; ++i) text += statement_line(2);
        return text;
    }

private:
    std::minstd_rand random_;
    std::vector<std::string> labels_;
    int depth_ = 0;  // of the expression being built

    int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    bool chance(int one_in) { return below(one_in) == 0; }
    template <std::size_t N>
    const char* pick(const char* const (&words)[N]) {
        return words[below(static_cast<int>(N))];
    }

    std::string line_end() {
        static const char* const ends[] = {"\n", "\n", "\n", "\n", "\n", "\n", "\r\n", "\r", "\n\r"};
        return pick(ends);
    }

    std::string new_label() {
        if (chance(2)) return std::to_string(10 * (1 + below(60)));
        static const char* const names[] = {"L1", "L2", "LOOP", "SUB", "DONE", "X1", "A$"};
        return pick(names);
    }
    // A label no line of the program carries yet.
    std::string fresh_label() {
        for (int tries = 0; tries < 4; ++tries) {
            std::string label = new_label();
            if (std::find(labels_.begin(), labels_.end(), label) == labels_.end()) return label;
        }
        return "L" + std::to_string(100 + labels_.size());
    }
    // DIM of all nine arrays, small enough that a later, smaller DIM leaves
    // references out of range and a larger one puts them back.
    std::string prologue_arrays(bool small) {
        if (!small)
            return "DIM V1(9), V2(9, 9), V3(5, 5, 5), M1%(9), M2%(9, 9), M3%(5, 5, 5), W1$(9), "
                   "W2$(9, 9), W3$(5, 5, 5)" +
                   line_end();
        return "I% = 1 X = 0 DIM V1(4), V2(3, 4), V3(2, 2, 2), M1%(4), M2%(3, 4), M3%(2, 2, 2), W1$(4), "
               "W2$(3, 4), W3$(2, 2, 2)" +
               line_end();
    }
    // An array DIM'd again with other sizes, sometimes after giving an
    // element of it a value.
    std::string redim() {
        const char type = any_type();
        const int dimensions = 1 + below(3);
        std::string text;
        if (chance(2)) {
            const std::string name = array_name(type, dimensions);
            text += name + index_list(dimensions) + " = " + (type == 's' ? string_literal() : number()) + " ";
        }
        text += "DIM " + array_name(type, dimensions) + "(";
        for (int d = 0; d < dimensions; ++d) text += (d ? ", " : "") + std::to_string(1 + below(6));
        return text + ")";
    }
    // DATA items that mostly name array elements, and now and then a scalar
    // that only a later line creates.
    std::string redim_items() {
        std::string text;
        for (int i = 0, count = 1 + below(4); i < count; ++i) {
            text += i ? ", " : "";
            text += chance(5) ? (chance(2) ? "Q" : "Q$") : chance(5) ? number() : element(any_type());
        }
        return text;
    }
    std::string prologue() {
        std::string text = "A = 1.5 B = -2 X = 0 Y = 3 Z1 = 0.25 a = 7 \xc3\xa9t\xc3\xa9 = 1" + line_end() +
                           "I% = 1 J% = 2 K% = 3 N% = 4 S$ = 'abc' T$ = '' A$ = 'x' NAME$ = 'Ada'" + line_end();
        if (!chance(4)) text += prologue_arrays(false);
        return text;
    }
    std::string label_prefix(const std::string& label) {
        const bool numbered = label[0] >= '0' && label[0] <= '9';
        return (chance(6) ? " " : "") + label + (numbered ? " " : ": ");
    }
    std::string label() {
        if (!labels_.empty() && !chance(8))
            return labels_[static_cast<std::size_t>(below(static_cast<int>(labels_.size())))];
        return new_label();
    }

    // --- names ---------------------------------------------------------------

    std::string float_name() {
        static const char* const names[] = {"A", "B", "X", "Y", "Z1", "a", "\xc3\xa9t\xc3\xa9"};
        return pick(names);
    }
    std::string int_name() {
        static const char* const names[] = {"I%", "J%", "K%", "N%"};
        return pick(names);
    }
    std::string string_name() {
        static const char* const names[] = {"S$", "T$", "A$", "NAME$"};
        return pick(names);
    }
    std::string index_list(int count) {
        std::string text = "(";
        for (int i = 0; i < count; ++i) text += (i ? ", " : "") + index();
        return text + ")";
    }
    std::string index() {
        if (chance(6)) return int_expression();
        return std::to_string(1 + below(chance(10) ? 9 : 5));
    }
    // The arrays: one of each type for one, two and three dimensions, named
    // V1 to V3, M1% to M3% and W1$ to W3$.
    std::string array_name(char type, int dimensions) {
        const std::string count = std::to_string(dimensions);
        return type == 'f' ? "V" + count : type == 'i' ? "M" + count + "%" : "W" + count + "$";
    }
    std::string element(char type) {
        const int dimensions = 1 + below(3);
        return array_name(type, dimensions) + index_list(dimensions);
    }
    std::string target(char type) {
        if (chance(4)) return element(type);
        return type == 'f' ? float_name() : type == 'i' ? int_name() : string_name();
    }
    char any_type() {
        const int n = below(3);
        return n == 0 ? 'f' : n == 1 ? 'i' : 's';
    }

    // --- expressions ---------------------------------------------------------

    std::string number() {
        switch (below(10)) {
            case 0: return std::to_string(below(100000));
            case 1: return "0x" + std::string(chance(2) ? "FF" : "80000000");
            case 2: return "2147483647";
            case 3: return std::to_string(below(10)) + "." + std::to_string(below(1000));
            case 4: return "1.5e3";
            case 5: return ".5";
            case 6: return "0";
            default: return std::to_string(1 + below(12));
        }
    }
    std::string string_literal() {
        static const char* const texts[] = {
            "''", "'a'", "'abc'", "\"Hello, world\"", "'1,2'", "'x y'", "\"it's\"", "'\xc3\xa9'", "'-7'", "' 42'"};
        return pick(texts);
    }

    std::string numeric_function() {
        static const char* const one[] = {"ABS", "SQR", "SIN",   "COS",  "ATN",
                                          "EXP", "LOG", "LOG10", "INT%", "SGN%"};
        switch (below(8)) {
            case 0: return chance(3) ? "RND" : "RND()";
            case 6: return chance(4) ? "ABS " + numeric_operand() : "ABS(" + numeric_operand() + ")";
            case 7: {
                // Free argument lists take any number of arguments, up to
                // the limit of 63 and now and then past it.
                const bool text_result = chance(2);
                std::string text = text_result ? "LEN%(D2STR$(" : "STR2INT%(";
                for (int i = 0, count = chance(4) ? 60 + below(8) : 1 + below(4); i < count; ++i)
                    text += (i ? ", " : "") + std::string(chance(2) ? "1" : "'s'");
                return text + (text_result ? "))" : ")");
            }
            case 1: return "LEN%(" + string_expression() + ")";
            case 2: return std::string(chance(2) ? "STR2INT%(" : "STR2FLOAT(") + string_expression() + ")";
            case 3: return "HOST('" + target_name() + "'" + (chance(2) ? ", " + numeric_expression() : "") + ")";
            default: return std::string(pick(one)) + "(" + numeric_expression() + ")";
        }
    }
    std::string target_name() {
        switch (below(4)) {
            case 0: return int_name();
            case 1: return string_name();
            case 2: return array_name(any_type(), 1 + below(3));
            default: return float_name();
        }
    }
    std::string string_function() {
        switch (below(5)) {
            case 0: return "D2STR$(" + numeric_expression() + ")";
            case 1: return "D2HEXSTR$(" + int_expression() + ")";
            case 2: return chance(2) ? "DAT$()" : "CLK$()";
            default: return "HOST$('" + string_name() + "')";
        }
    }

    std::string numeric_operand() {
        switch (below(depth_ > 3 ? 3 : 7)) {
            case 0: return number();
            case 1: return chance(2) ? float_name() : int_name();
            case 2: return number();
            case 3: return element(chance(2) ? 'f' : 'i');
            case 4: return numeric_function();
            case 5: return "(" + numeric_expression() + ")";
            default: return "-" + numeric_operand();
        }
    }
    std::string numeric_expression() {
        ++depth_;
        std::string text = numeric_operand();
        static const char* const operators[] = {" + ", " - ", " * ", " / ", " ^ ", "+", "*"};
        for (int i = 0, count = depth_ > 3 ? 0 : below(4); i < count; ++i)
            text += pick(operators) + numeric_operand();
        --depth_;
        return text;
    }
    std::string int_expression() {
        ++depth_;
        std::string text = depth_ > 3 || chance(2) ? int_name() : numeric_function();
        if (chance(2)) text += std::string(chance(2) ? " + " : " * ") + std::to_string(below(5));
        --depth_;
        return text;
    }
    std::string string_operand() {
        switch (below(depth_ > 3 ? 2 : 5)) {
            case 0: return string_literal();
            case 1: return string_name();
            case 2: return element('s');
            case 3: return string_function();
            default: return "(" + string_expression() + ")";
        }
    }
    std::string string_expression() {
        ++depth_;
        std::string text = string_operand();
        for (int i = 0, count = depth_ > 3 ? 0 : below(3); i < count; ++i) text += " + " + string_operand();
        --depth_;
        return text;
    }
    std::string expression(char type) {
        // Now and then a type that does not fit, for the type errors.
        if (chance(60)) type = any_type();
        return type == 's' ? string_expression() : numeric_expression();
    }
    std::string condition() {
        static const char* const relations[] = {" = ", " <> ", " < ", " > ", " <= ", " >= ", " < = ", "="};
        const char type = chance(3) ? 's' : 'f';
        return expression(type) + pick(relations) + expression(type);
    }

    // --- statements ----------------------------------------------------------

    std::string assignment() {
        const char type = any_type();
        return (chance(4) ? "LET " : "") + target(type) + " = " + expression(type);
    }
    std::string dim() {
        std::string text = "DIM ";
        for (int i = 0, count = 1 + below(2); i < count; ++i) {
            const int dimensions = 1 + below(3);
            text += (i ? ", " : "") + array_name(any_type(), dimensions) + "(";
            for (int d = 0; d < dimensions; ++d)
                text += (d ? ", " : "") + (chance(8) ? int_expression() : std::to_string(1 + below(5)));
            text += ")";
        }
        return text;
    }
    std::string print() {
        std::string text = "PRINT";
        static const char* const separators[] = {"; ", ", ", " "};
        for (int i = 0, count = below(4); i < count; ++i)
            text += (i ? pick(separators) : " ") + expression(any_type());
        if (chance(4)) text += chance(2) ? ";" : ",";
        return text;
    }
    std::string input() {
        std::string text = "INPUT ";
        for (int i = 0, count = 1 + below(2); i < count; ++i) text += (i ? ", " : "") + target(any_type());
        return text;
    }
    std::string read() {
        std::string text = "READ ";
        for (int i = 0, count = 1 + below(3); i < count; ++i) text += (i ? ", " : "") + target(any_type());
        return text;
    }
    std::string data() {
        std::string text = "DATA ";
        for (int i = 0, count = 1 + below(4); i < count; ++i)
            text += (i ? ", " : "") + (chance(3) ? string_literal() : chance(4) ? numeric_expression() : number());
        return text;
    }
    // File statements on the few names a file sandbox lets through; where
    // files are refused they end in the refusal's error.
    std::string file_name() {
        static const char* const names[] = {"'fza'", "'fzb'", "'fzc'", "'fzout'"};
        return pick(names);
    }
    std::string file_number() { return std::to_string(1 + below(3)); }
    std::string file_statement() {
        switch (below(6)) {
            case 0:
            case 1: {
                static const char* const encodings[] = {"", "UTF8 ", "UNICODE ", "UNICODE_REVERSE ", "CHAR "};
                return "OPEN " + file_name() + " FOR " + (chance(2) ? "INPUT" : "OUTPUT") + " AS " +
                       pick(encodings) + "FILE #" + file_number();
            }
            case 2: return "PRINT #" + file_number() + (chance(2) ? "; " : ", ") + expression(any_type());
            case 3: return "INPUT #" + file_number() + ", " + target(any_type());
            case 4: return chance(2) ? "CLOSE" : "CLOSE #" + file_number();
            default: return "KILL " + file_name();
        }
    }
    // A statement that opens no block.
    std::string simple_statement(int room) {
        switch (below(26)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4: return assignment();
            case 5:
            case 6:
            case 7: return print();
            case 8: return dim();
            case 9: return input();
            case 10: return read();
            case 11: return data();
            case 12: return "RESTORE";
            case 13: return "GOSUB " + label();
            case 14: return chance(4) ? "RETURN" : "GOTO " + label();
            case 15: return "IF " + condition() + " THEN " + (room > 0 ? simple_statement(room - 1) : "PRINT 1");
            case 16: return "REM " + std::string(chance(2) ? "a comment" : "ELSE here");
            case 22: return chance(2) ? "ELSE" : "ENDIF";
            case 23: return chance(2) ? "RND" : "HOST$('" + string_name() + "')";
            case 17: return "RANDOMIZE";
            case 18: return chance(4) ? "STOP" : chance(2) ? "END" : "@";
            case 19: return file_statement();
            case 20: return "HOST('" + target_name() + "', " + numeric_expression() + ")";
            case 21: return "FOR " + int_name() + " = 1 TO " + std::to_string(below(4)) + " NEXT " + int_name();
            default: return assignment() + " " + print();
        }
    }
    // One line, or a block of lines when the room allows nesting.
    std::string statement_line(int room) {
        if (room > 0) {
            if (chance(8)) return if_block(room - 1);
            if (chance(8)) return for_block(room - 1);
            if (chance(14)) return subroutine(room - 1);
        }
        std::string text = simple_statement(room);
        if (chance(6)) text += " " + simple_statement(0);
        return text + line_end();
    }
    std::string body(int room) {
        std::string text;
        for (int i = 0, count = below(4); i < count; ++i) text += statement_line(room);
        return text;
    }
    std::string if_block(int room) {
        std::string text = "IF " + condition() + " THEN" + line_end() + body(room);
        if (chance(2)) text += "ELSE" + line_end() + body(room);
        // A missing ENDIF now and then.
        if (!chance(20)) text += "ENDIF" + line_end();
        return text;
    }
    std::string for_block(int room) {
        const bool integer = chance(2);
        const std::string counter = integer ? int_name() : chance(5) ? element('f') : float_name();
        std::string text = "FOR " + counter + " = " +
                           (chance(3) ? numeric_expression() : std::to_string(below(3))) + " TO " +
                           (chance(3) ? numeric_expression() : std::to_string(below(6)));
        if (chance(3)) text += std::string(" STEP ") + (chance(2) ? "-1" : chance(2) ? "0.5" : "2");
        text += line_end() + body(room);
        // NEXT usually names the counter, and now and then another one.
        if (!chance(20)) text += "NEXT " + (chance(10) ? int_name() : counter) + line_end();
        return text;
    }
    // A label with lines that end in RETURN, reached by a GOSUB before it
    // and jumped over by a GOTO.
    std::string subroutine(int room) {
        const std::string name = fresh_label();
        labels_.push_back(name);
        const std::string after = fresh_label();
        labels_.push_back(after);
        return "GOSUB " + name + line_end() + "GOTO " + after + line_end() + label_prefix(name) +
               simple_statement(0) + line_end() + body(room) + "RETURN" + line_end() + label_prefix(after) +
               line_end();
    }
    std::string answers() {
        std::string text;
        for (int i = 0, count = below(5); i < count; ++i)
            text += (chance(2)   ? number()
                     : chance(2) ? string_literal()
                                 : float_name()) +
                    (chance(2) ? "," : "\n");
        return text;
    }
};

// A loop that runs long enough for its statements to run from their
// compiled records: number assignments, IFs of both forms, GOTOs, GOSUBs
// and inner FOR loops over a
// few variables, elements of two arrays and the counter K, with errors
// planted at a given pass (a division by K - e, an index running out of
// range), the array M replaced by a DIM at a given pass, and HOSTDO calls
// (bounded_run.h) that change what the engine is told at given passes.
inline std::string loop_program(std::uint32_t seed) {
    std::minstd_rand random(seed == 0 ? 1u : seed);
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int passes = 3 + below(30);
    const char* const variables[] = {"A", "B", "C%", "D%"};
    const auto variable = [&] { return std::string(variables[below(4)]); };
    // An element of M (ten elements, unless a DIM in the loop changed that)
    // or N% (3 by 4): a fixed index, K (out of range from the eleventh pass
    // on), K plus a number, or K halved (a float index, truncated).
    const auto index = [&]() -> std::string {
        switch (below(4)) {
            case 0: return "K";
            case 1: return "K + " + std::to_string(below(10));
            case 2: return "K / 2 + 0.5";
            default: return std::to_string(1 + below(10));
        }
    };
    const auto element = [&]() -> std::string {
        if (below(3) == 0)
            return "N%(" + std::to_string(1 + below(3)) + ", " + (below(2) ? "K / 8 + 1" : "2") + ")";
        return "M(" + index() + ")";
    };
    const char* const builtins[] = {"ABS", "SIN", "COS", "ATN", "SQR", "EXP", "LOG", "LOG10", "INT%", "SGN%"};
    const auto operand = [&]() -> std::string {
        switch (below(7)) {
            case 0: return "K";
            case 1: return std::to_string(below(10));
            case 2: return std::to_string(below(10)) + ".5";
            case 3: {
                // A built-in's call, whose argument reaches a domain fault
                // (LOG or SQR of 0 or below) or divides by zero at a given
                // pass, or reads an element.
                std::string argument = below(2) == 0 ? "K - " + std::to_string(below(passes)) : variable();
                if (below(4) == 0) argument = "1 / (" + argument + ")";
                if (below(5) == 0) argument = element();
                return std::string(builtins[below(10)]) + "(" + argument + ")";
            }
            case 4: return below(2) == 0 ? element() : variable();
            default: return variable();
        }
    };
    const char* const operators[] = {" + ", " - ", " * ", " / ", " ^ "};
    const auto expression = [&](int terms) {
        std::string text = operand();
        for (int i = below(terms + 1); i > 0; --i) {
            std::string right = operand();
            if (below(4) == 0) right = "(" + right + operators[below(4)] + operand() + ")";
            if (below(6) == 0) right = "-" + right;
            // Powers are rare: they overflow soon.
            text += operators[below(12) == 0 ? 4 : below(4)] + right;
        }
        return text;
    };
    const char* const relations[] = {" = ", " <> ", " < ", " > ", " <= ", " >= "};
    const auto condition = [&] { return expression(1) + relations[below(6)] + expression(1); };
    const auto assignment = [&] { return variable() + " = " + expression(3); };
    // HOSTDO(3, n, name$) registers a function of that name: SIN and LOG are then the host's.
    const char* const host_names[] = {"A", "K", "N", "Z", "LEN%", "SIN", "LOG"};
    std::string text = "K = 0\nA = 1\nB = 2\nC% = 3\nD% = 4\nZ = 0\nDIM M(10), N%(3, 4)\n10 K = K + 1\n";
    // Three bodies in four are an inner loop, counting up or down, by int or float.
    const int inner = below(4);
    if (inner == 1) text += "FOR J% = 1 TO " + std::to_string(1 + below(4)) + "\n";
    if (inner == 2) text += "FOR J = " + std::to_string(below(3)) + ".5 TO 0 STEP -0.5\n";
    // A start that may fail at a given pass, a limit read from the counter
    // the start has just set (a loop of a few passes, one or none).
    if (inner == 3) {
        text += "FOR J = " + expression(1);
        if (below(2) == 0) text += " / (K - " + std::to_string(1 + below(passes)) + ")";
        text += " TO J + " + std::to_string(below(4) - 1) + (below(2) == 0 ? " STEP 0.5" : "") + "\n";
    }
    for (int line = 0, lines = 2 + below(6); line < lines; ++line) {
        switch (below(9)) {
            case 0: text += assignment() + " / (K - " + std::to_string(1 + below(passes)) + ")\n"; break;
            case 1: text += "IF " + condition() + " THEN " + assignment() + "\n"; break;
            case 2:
                // Or, one time in two, a host call with number arguments
                // only, assigned or as a statement, which runs from its
                // record: it does nothing but at the given pass.
                if (below(2) == 0) {
                    const char* const whats[] = {"1", "2", "5", "7"};
                    text += "IF K = " + std::to_string(1 + below(passes)) + " THEN W% = " + whats[below(4)] +
                            "\n" + (below(2) == 0 ? "X = " : "") + "HOSTDO(W%, D% + " + std::to_string(below(3)) +
                            ")\nW% = 0\n";
                    break;
                }
                text += "IF K = " + std::to_string(1 + below(passes)) + " THEN X = HOSTDO(" +
                        std::to_string(1 + below(7)) + ", " + std::to_string(below(9)) + ", '" +
                        host_names[below(7)] + "')\n";
                break;
            case 3:
                // An element assigned; or, one time in four, M replaced at a given pass.
                if (below(4) == 0)
                    text += "IF K = " + std::to_string(1 + below(passes)) + " THEN DIM M(" +
                            std::to_string(2 + below(12)) + ")\n";
                else
                    text += element() + " = " + expression(2) + "\n";
                break;
            case 4:
                text += "IF " + condition() + " THEN\n" + assignment() + "\nELSE\n" + assignment() + "\nENDIF\n";
                break;
            case 5: text += "IF " + condition() + " THEN GOTO 20\n"; break;
            case 6: text += "IF " + condition() + " THEN GOSUB 30\n"; break;
            default: text += assignment() + "\n"; break;
        }
    }
    if (inner == 1) text += "NEXT J%\n";
    if (inner == 2 || inner == 3) text += "NEXT J\n";
    text += "20 Z = Z + 1\nIF K < " + std::to_string(passes) + " THEN GOTO 10\nPRINT A; B; C%; D%; Z\nEND\n";
    text += "30 Z = Z + 2\nRETURN\n";
    return text;
}

// One step of the custom mutator: the input in data[0, size) becomes a new
// input of at most max_size bytes, whose size is returned. `byte_mutate` is
// libFuzzer's LLVMFuzzerMutate.
inline std::size_t mutate(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed,
                          std::size_t (*byte_mutate)(std::uint8_t*, std::size_t, std::size_t)) {
    std::minstd_rand choice(seed == 0 ? 1u : seed);
    const unsigned how = choice() % 8;
    if (how < 4) return byte_mutate(data, size, max_size);
    generator make(static_cast<std::uint32_t>(choice()));
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string result;
    if (how == 4 || size == 0) {
        // One new program in four lets DIM replace arrays that references wait on,
        // and one in four is a loop long enough for its statements to be compiled.
        const unsigned which = choice() % 4;
        result = which == 0 ? make.redim_program() : which == 1 ? loop_program(choice()) : make.program();
    } else {
        // Splice generated lines in at a line start of the program text (the
        // part before the answers), in place of none, one or two lines.
        const std::size_t nul = input.rfind('\0');
        const std::size_t program_end = nul == std::string::npos ? input.size() : nul;
        std::vector<std::size_t> starts{0};
        for (std::size_t i = 0; i < program_end; ++i)
            if (input[i] == '\n') starts.push_back(i + 1);
        const std::size_t at = starts[choice() % starts.size()];
        std::size_t end = at;
        for (unsigned dropped = 0, drop = how - 5; dropped < drop && end < program_end; ++dropped) {
            const std::size_t line_end = input.find('\n', end);
            end = line_end == std::string::npos || line_end >= program_end ? program_end : line_end + 1;
        }
        std::string lines = make.lines(1 + static_cast<int>(choice() % 3));
        // The answers of the input stay where they are.
        lines.erase(std::remove(lines.begin(), lines.end(), '\0'), lines.end());
        result = input.substr(0, at) + lines + input.substr(end);
    }
    // Too long a result keeps its whole lines that fit.
    if (result.size() > max_size) {
        const std::size_t last_line_end = result.rfind('\n', max_size - 1);
        result.resize(last_line_end != std::string::npos && max_size > 0 ? last_line_end + 1 : max_size);
    }
    std::memcpy(data, result.data(), result.size());
    return result.size();
}

}  // namespace yb_program_generator

#endif
