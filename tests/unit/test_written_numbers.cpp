// Numbers read back what PRINT writes: answers to INPUT, lines read by
// INPUT # and DATA items take the exponent form of a float ("1.23457e+06",
// "1e-05") as one number, while program text keeps its own reading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ybasic/interpreter.h"
#include "ybasic/ybasic.h"

#include "test_support.h"

using namespace yb_charspace;

namespace {

std::uint32_t bits_of(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string printed(float value) {
    char text[number_text_size];
    return std::string(text, format_float(value, text));
}

// The float a value comes back as after PRINT's six significant digits,
// read by the C library rather than by the engine.
float through_six_digits(float value) { return std::strtof(printed(value).c_str(), nullptr); }

// Every power of ten a float holds, their negatives, the integers around
// 2^24 and random floats of every normal magnitude.
std::vector<float> written_values() {
    std::vector<float> values;
    for (int exponent = -38; exponent <= 38; ++exponent) {
        const float power = std::strtof(("1e" + std::to_string(exponent)).c_str(), nullptr);
        values.push_back(power);
        values.push_back(-power);
    }
    for (std::int32_t n = 16777210; n <= 16777222; ++n) values.push_back(static_cast<float>(n));
    values.push_back(-16777217.0f);
    values.push_back(1234567.0f);
    values.push_back(0.00001234f);
    values.push_back(0.0f);
    std::mt19937 random(20270104);
    while (values.size() < 600) {
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isnormal(value)) values.push_back(value);
    }
    return values;
}

struct round_trip : yb_test::engine_fixture {
    using yb_test::engine_fixture::engine_fixture;
    void run_program(const std::string& text) {
        load(text);
        engine.run();
    }
    float element(const std::string& array, std::size_t index) {
        float value = -1.0f;
        EXPECT_TRUE(engine.readvar((array + "(" + std::to_string(index) + ")").c_str(), value));
        return value;
    }
};

}  // namespace

// Each value is written by PRINT # and read back three ways: by INPUT # from
// that file, by INPUT from the same text as answers, and by READ from DATA
// lines holding it.
TEST(written_numbers, read_back_as_the_six_digit_round_trip_gives_them) {
    const std::vector<float> values = written_values();
    const std::string count = std::to_string(values.size());
    const std::filesystem::path file = yb_test::scratch_dir() / "numbers.txt";

    std::string data;
    std::string answers;
    for (float value : values) {
        data += "DATA " + printed(value) + "\n";
        answers += printed(value) + "\n";
    }
    round_trip run(answers);
    run.load("DIM V(" + count + "), F(" + count + "), A(" + count + "), R(" + count + ")\n");
    run.engine.run();
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_TRUE(run.engine.writevar(("V(" + std::to_string(i + 1) + ")").c_str(), values[i]));
    run.run_program("OPEN '" + file.string() + "' FOR OUTPUT AS FILE #1\n" + "FOR I% = 1 TO " + count +
                    "\nPRINT #1; V(I%)\nNEXT I%\nCLOSE #1\n" + "OPEN '" + file.string() +
                    "' FOR INPUT AS FILE #2\n" + "FOR I% = 1 TO " + count +
                    "\nINPUT #2, F(I%)\nINPUT A(I%)\nREAD R(I%)\nNEXT I%\n" + "CLOSE #2\n" + data);

    EXPECT_EQ(answers, yb_test::read_file(file));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t expected = bits_of(through_six_digits(values[i]));
        EXPECT_EQ(expected, bits_of(run.element("F", i + 1))) << "INPUT # of " << printed(values[i]);
        EXPECT_EQ(expected, bits_of(run.element("A", i + 1))) << "INPUT of " << printed(values[i]);
        EXPECT_EQ(expected, bits_of(run.element("R", i + 1))) << "READ of " << printed(values[i]);
    }
}

// The answers a number text gives, and what the same text gives in a program.
TEST(written_numbers, answers_take_the_exponent_and_program_text_keeps_its_reading) {
    struct reading {
        const char* text;
        const char* as_answer;
        const char* in_program;
    };
    const reading readings[] = {
        {"1.23457e+06", "1.23457e+06", "6"},
        {"1e-05", "1e-05", "-4"},
        {"-3.5E+12", "-3.5e+12", "12"},
        {"1.5e+3", "1500", "3"},
        {"2.5E-1", "0.25", "-1"},
        {"1e5", "100000", "1"},
        {"1.5e3", "1500", "1500"},
        {"12AB", "12", "12"},
        {"0x1e", "30", "30"},
        {"2e+3*2", "4000", "8"},
        {"1e-5 - 1", "-0.99999", "-5"},
    };
    for (const reading& r : readings) {
        round_trip answer(std::string(r.text) + "\n");
        answer.run_program("INPUT X\nPRINT X\n");
        EXPECT_EQ(std::string(r.as_answer) + "\n", answer.out.str()) << r.text;

        round_trip data;
        data.run_program(std::string("READ X\nPRINT X\nDATA ") + r.text + "\n");
        EXPECT_EQ(std::string(r.as_answer) + "\n", data.out.str()) << r.text;

        round_trip program;
        program.run_program(std::string("PRINT ") + r.text + "\n");
        EXPECT_EQ(std::string(r.in_program) + "\n", program.out.str()) << r.text;
    }
}

// A sign with a blank after it is an operator. DATA runs an item's tokens
// together as loading gathers them, so there the blank is gone.
TEST(written_numbers, a_blank_after_the_sign_leaves_it_an_operator_in_an_answer) {
    round_trip answer("2e+ 3\n");
    answer.run_program("INPUT X\nPRINT X\n");
    EXPECT_EQ("5\n", answer.out.str());
    round_trip data;
    data.run_program("READ X\nPRINT X\nDATA 2e+ 3\n");
    EXPECT_EQ("2000\n", data.out.str());
}

TEST(written_numbers, a_host_taking_literal_answers_only_takes_the_exponent_form) {
    round_trip run("-1.5e-07,2E+2\n");
    run.engine.set_input_literals_only(true);
    run.run_program("INPUT X, N%\nPRINT X; ' '; N%\n");
    EXPECT_EQ("-1.5e-07 200\n", run.out.str());
}

TEST(written_numbers, a_host_answer_reads_as_the_console_answer_does) {
    ybasic::interpreter basic;
    std::string out;
    basic.set_output([&](std::string_view text) { out += text; });
    basic.set_input([](std::string& answer) {
        answer = "1.23457e+06,-2E-2";
        return true;
    });
    ASSERT_TRUE(basic.load_text("INPUT A, B\nPRINT A; ' '; B\n").ok());
    EXPECT_TRUE(basic.run().ok());
    EXPECT_EQ("1.23457e+06 -0.02\n", out);
}
