// Where a statement that a stop interrupted goes on at the next run. Its
// handler marks each place it could go on from exactly (a PRINT item, a byte
// of a long text, a variable of READ or INPUT, an array of DIM, the skip of a
// FOR not entered or an IF not taken);
// a stop taken inside the statement holds the last mark until the statement
// runs again, and nothing the statement did before that mark is done twice.
#ifndef YBASIC_STATEMENTS_YB_PAUSED_STATEMENT_H
#define YBASIC_STATEMENTS_YB_PAUSED_STATEMENT_H

#include <cstdint>
#include <ios>
#include <istream>
#include <string>
#include <vector>

#include "../values/yb_values.h"

namespace yb_charspace {

// One place a statement goes on from.
struct yb_statement_place {
    enum kind_type : std::uint8_t {
        none,        // no statement is running
        from_start,  // the statement starts again: nothing it did needs keeping
        print,       // PRINT goes on with the pass at `at`, maybe the rest of `text` first
        read_list,   // READ or INPUT goes on with the variable at `at`, the source at `source_at`
        for_skip,    // FOR goes on skipping to the NEXT of `key` from `at`
        block_skip,  // IF or ELSE goes on skipping to `words` from `at`, `depth` blocks in
        line_skip,   // IF goes on skipping its line from `at`
        dim_list,    // DIM goes on with the array after the separator at `at`
    };
    enum source_type : std::uint8_t { data_source, input_source, file_source };

    kind_type kind = none;
    std::streampos at = std::streampos(0);           // the program token the statement goes on with
    std::streampos source_at = std::streampos(0);    // read_list: where the source's current token began
    std::streampos reported_at = std::streampos(0);  // for_skip: where a missing NEXT is reported
    std::int32_t lead = 0;                           // print: the pass's lead kind
    std::int32_t file = 0;                           // the file number of PRINT # or INPUT #
    bool to_file = false;                            // print: the target is file `file`
    source_type source = data_source;                // read_list
    yb_value_ptr text;                               // print: a long text partly written
    std::uint32_t written = 0;                       // how many of its bytes are out
    std::string key;                                 // for_skip: the counter's key text
    const char* words[2] = {nullptr, nullptr};       // block_skip: the keywords that end it
    std::int32_t depth = 0;                          // block_skip: the nested blocks it is in
};

class yb_paused_statements {
public:
    // The running statement's last mark, and whether something was done
    // since that going on from the mark would do again (a host function
    // called, a random number drawn, a FOR counter assigned): then no stop
    // is taken inside the statement until its handler marks a new place.
    yb_statement_place marked;
    bool effect = false;
    // The place the running statement goes on from, taken at its start when
    // a stop interrupted it in an earlier run; kind none otherwise.
    yb_statement_place resumed;

    // A statement starts: nothing marked, nothing done. (A mark holds a text
    // only as its stop is taken, and hold takes it then.)
    void start_statement() {
        marked.kind = yb_statement_place::from_start;
        effect = false;
        if (resumed.kind != yb_statement_place::none) drop_resumed();
    }
    bool holding() const { return !held_.empty(); }
    // A held place keeps more than where its statement starts (an item, a
    // byte of a text, a skip): going on needs that place, not only the stream's.
    bool holding_inside() const {
        for (const held_place& h : held_)
            if (h.place.kind != yb_statement_place::from_start) return true;
        return false;
    }
    bool resuming() const { return resumed.kind != yb_statement_place::none; }
    // A stop inside the statement at `statement` of `stream`, run at host
    // call depth `depth`: its mark is kept for the next run at that depth.
    void hold(std::istream* stream, std::streampos statement, std::uint32_t depth);
    // The statement at `statement` starts at depth `depth`: true, with
    // `resumed` filled, when it is the one a stop interrupted. A held place
    // of another statement at this depth, or of a routine that has ended,
    // is dropped: the program went on elsewhere.
    bool take(std::istream* stream, std::streampos statement, std::uint32_t depth);
    // The program's state or place was discarded: nothing goes on.
    void clear();

private:
    void drop_resumed();
    struct held_place {
        yb_statement_place place;
        std::istream* stream = nullptr;
        std::streampos statement = std::streampos(0);
        std::uint32_t depth = 0;
    };
    // At most one per host call depth, the deepest last.
    std::vector<held_place> held_;
};

}  // namespace yb_charspace

#endif
