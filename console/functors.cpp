// The console's PRINT and INPUT functors and the two fixed-buffer streams
// they hand to the engine.
#include "console/functors.h"

#include <cstring>
#include <iomanip>

using namespace yb_charspace;

// --- console_capture_buffer ------------------------------------------------------

console_capture_buffer::console_capture_buffer(char* storage, std::size_t size, std::ostream* console)
    : storage_(storage), size_(size), console_(console) {
    restart();
}

// One byte of the storage stays free for the NUL that ends the text.
void console_capture_buffer::restart() {
    storage_[0] = '\0';
    setp(storage_, storage_ + size_ - 1);
}

bool console_capture_buffer::drain() {
    const std::ptrdiff_t count = pptr() - pbase();
    storage_[count] = '\0';
    console_->write(pbase(), count);
    restart();
    return console_->good();
}

console_capture_buffer::int_type console_capture_buffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

// --- console_word_buffer -----------------------------------------------------------

console_word_buffer::pos_type console_word_buffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                           std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    const off_type size = egptr() - eback();
    off_type base = 0;
    if (direction == std::ios_base::cur)
        base = gptr() - eback();
    else if (direction == std::ios_base::end)
        base = size;
    const off_type target = base + offset;
    if (target < 0 || target > size) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

console_word_buffer::pos_type console_word_buffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

// --- yb_functor_break_print_def ----------------------------------------------------

yb_functor_break_print_def::yb_functor_break_print_def(std::ostream* console)
    : capture_buffer(buffer, sizeof buffer, console), capture(&capture_buffer) {}

yb_functor_break_print_def::~yb_functor_break_print_def() = default;

void yb_functor_break_print_def::before_operator(yb_ybasic* engine) {
    capture.clear();
    capture_buffer.restart();
    engine->output.set_output_stream(&capture);
}

// A statement that wrote nothing (or nothing since the buffer last filled)
// writes nothing.
void yb_functor_break_print_def::after_operator(yb_ybasic*) {
    if (!capture_buffer.empty()) capture_buffer.drain();
}

// --- yb_functor_break_input_def ----------------------------------------------------

yb_functor_break_input_def::yb_functor_break_input_def(std::istream* console)
    : feed(&feed_buffer), console_(console) {
    word[0] = '\0';
    store[0] = '\0';
    feed_buffer.hold(store, 0);
}

yb_functor_break_input_def::~yb_functor_break_input_def() = default;

void yb_functor_break_input_def::before_operator(yb_ybasic* engine) {
    if (engine->input_reads_file()) return;  // INPUT # reads a BASIC file: no console word

    // One word, white space skipped before it and ending it; a longer word
    // is cut at 4095 characters and its rest is the next statement's word.
    word[0] = '\0';
    *console_ >> std::setw(static_cast<int>(sizeof word)) >> word;
    const std::size_t count = std::strlen(word);
    std::memcpy(store, word, count);
    feed.clear();
    feed_buffer.hold(store, count);
    engine->input_context.reader.set_input_stream(&feed);
}

void yb_functor_break_input_def::after_operator(yb_ybasic*) {}
