// The standard input made seekable for direct I/O: the engine steps back a
// byte after most tokens, which a pipe or a terminal cannot do. The buffer
// reads the underlying input one byte at a time, only as far as it is read,
// and keeps what it has read so the engine can seek back within it.
#ifndef YBASIC_CONSOLE_SEEKABLE_INPUT_H
#define YBASIC_CONSOLE_SEEKABLE_INPUT_H

#include <istream>
#include <streambuf>
#include <string>

class seekable_input_buffer final : public std::streambuf {
public:
    explicit seekable_input_buffer(std::streambuf* source) : source_(source) {}

protected:
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    std::streambuf* source_;
    std::string kept_;  // every byte read from the source so far
};

class seekable_input final : public std::istream {
public:
    explicit seekable_input(std::streambuf* source) : std::istream(&buffer_), buffer_(source) {}

private:
    seekable_input_buffer buffer_;
};

#endif
