// The console's PRINT and INPUT functors: between the engine and the console,
// one captures what each PRINT statement writes and hands it to the standard
// output, the other feeds each console INPUT statement one word of the
// standard input.
#ifndef YBASIC_CONSOLE_FUNCTORS_H
#define YBASIC_CONSOLE_FUNCTORS_H

#include <cstddef>
#include <iostream>
#include <istream>
#include <ostream>
#include <streambuf>

#include <ybasic/ybasic.h>

// Size of the functors' buffers: 4095 characters and a NUL.
constexpr std::size_t functor_buffer_size = 4096;

// A fixed buffer that a PRINT statement writes into. When it is full, what it
// holds goes to the console first and the capture goes on, so output of any
// length comes out whole and in order.
class console_capture_buffer : public std::streambuf {
public:
    console_capture_buffer(char* storage, std::size_t size, std::ostream* console);
    // Starts an empty capture.
    void restart();
    // Writes the captured text to the console (NUL-terminated in the storage
    // first) and starts over; false when the console fails.
    bool drain();
    bool empty() const { return pptr() == pbase(); }

protected:
    int_type overflow(int_type c) override;

private:
    char* storage_;
    std::size_t size_;
    std::ostream* console_;
};

// Reads a fixed buffer that holds exactly one word; positions can be read
// and sought, as the token reader needs.
class console_word_buffer : public std::streambuf {
public:
    void hold(char* storage, std::size_t count) { setg(storage, storage, storage + count); }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
};

// Attached to PRINT: the statement writes into `capture`, whose text goes to
// the console when the statement has finished.
class yb_functor_break_print_def : public yb_charspace::yb_functor_break_base {
public:
    char buffer[functor_buffer_size];
    console_capture_buffer capture_buffer;  // over `buffer`
    std::ostream capture;

    explicit yb_functor_break_print_def(std::ostream* console = &std::cout);
    ~yb_functor_break_print_def() override;
    void before_operator(yb_charspace::yb_ybasic* engine) override;
    void after_operator(yb_charspace::yb_ybasic* engine) override;
};

// Attached to INPUT: before a console INPUT statement reads, one word of the
// console input is put into `feed`, which the statement then reads alone.
class yb_functor_break_input_def : public yb_charspace::yb_functor_break_base {
public:
    char word[functor_buffer_size];
    char store[functor_buffer_size];
    console_word_buffer feed_buffer;  // over `store`
    std::istream feed;

    explicit yb_functor_break_input_def(std::istream* console = &std::cin);
    ~yb_functor_break_input_def() override;
    void before_operator(yb_charspace::yb_ybasic* engine) override;
    void after_operator(yb_charspace::yb_ybasic* engine) override;

private:
    std::istream* console_;
};

#endif
