// The argument record of a function call: arguments sorted by type into three
// value arrays, descriptors telling where each stood in the call, and the
// source text of every argument.
#ifndef YBASIC_LEXER_YB_CALLARGS_H
#define YBASIC_LEXER_YB_CALLARGS_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace yb_charspace {

class yb_callargs;
class yb_parse_context;
struct yb_number;

void free_call_args(yb_callargs& record);

// A call takes at most 63 arguments; the arrays have room for a 64th, which is
// stored before error 41 is raised.
constexpr std::int32_t max_call_arguments = 63;
// The most room a pooled block's texts keep between calls.
constexpr std::size_t pooled_text_room = 1024;

// Fixed-capacity storage the parts point into while the record is built.
struct yb_callargs_storage {
    std::int32_t descrf[max_call_arguments + 2];
    std::int32_t descri[max_call_arguments + 2];
    std::int32_t descrc[max_call_arguments + 2];
    float parf[max_call_arguments + 1];
    std::int32_t pari[max_call_arguments + 1];
    std::string partext;
    std::string parc;
    // What a call holding the block has charged to the memory meter: a block
    // from the pool and its pooled room are not charged (the pool is bounded),
    // a new block is, and so is every growth of its texts.
    std::uint64_t charged;
};

// Releases a block of argument storage: its charge credited, cleaned into
// this thread's pool of blocks for the next call (texts of more than
// pooled_text_room bytes freed), or freed when the pool is full. The pool
// holds at most 16 blocks.
struct yb_callargs_storage_return {
    void operator()(yb_callargs_storage* block) const noexcept;
};
using yb_callargs_storage_ptr = std::unique_ptr<yb_callargs_storage, yb_callargs_storage_return>;

class yb_callargs {
public:
    // The seven parts; all null before the record is built and after it is
    // destroyed. The descriptors' element 0 counts the arguments of the type,
    // elements 1 to n give their 0-based positions in the call.
    std::int32_t* descrf = nullptr;
    std::int32_t* descri = nullptr;
    std::int32_t* descrc = nullptr;
    std::string* partext = nullptr;  // each argument's source text and a NUL; one more NUL at the end
    std::string* parc = nullptr;     // each string argument and a NUL; one more NUL at the end
    float* parf = nullptr;
    std::int32_t* pari = nullptr;

    // Makes room for `extra` more bytes in partext or parc, charging the
    // growth to the memory meter first (error 107 over the budget).
    void make_room(std::string* text, std::size_t extra) {
        if (text->size() + extra > text->capacity()) grow_text(text, extra);
    }

    yb_callargs() = default;
    yb_callargs(const yb_callargs&) = delete;
    yb_callargs& operator=(const yb_callargs&) = delete;
    // A record the call has destroyed already (the usual case) costs nothing here.
    ~yb_callargs() {
        if (storage_ != nullptr) free_call_args(*this);
    }

private:
    friend void build_call_args(yb_callargs& record);
    friend void free_call_args(yb_callargs& record);
    // A clean block, from this thread's pool when it has one.
    static yb_callargs_storage_ptr take_storage();
    void grow_text(std::string* text, std::size_t extra);
    yb_callargs_storage_ptr storage_;
};

// Creates the parts: empty texts and descriptors with count 0.
void build_call_args(yb_callargs& record);
// Reads the argument list after the function name; leaves TK_RPAREN or
// TK_END_OF_LINE current (the line end is put back to be read again).
void read_call_args(yb_parse_context& context, yb_callargs& record);
// Appends a number argument at `position` as yb_int's and yb_float's
// add_to_callargs do, with the budget test of making its value object
// (error 107 where that would fail), without making one.
void add_number_to_callargs(yb_callargs& record, const yb_number& number, std::int32_t position);
// Builds the record of a call with `count` number arguments already
// evaluated, each appended as add_number_to_callargs appends it, and the
// argument texts `texts` (partext without its final NUL); error 41 once a
// 64th argument is stored.
void build_number_call_args(yb_callargs& record, const yb_number* arguments, std::int32_t count,
                            std::string_view texts);
// Frees the parts and nulls them; a second call does nothing.
void free_call_args(yb_callargs& record);

}  // namespace yb_charspace

#endif
