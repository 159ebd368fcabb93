// Host access against Lua's: COUNT rounds of a scalar writevar + readvar pair,
// or of lua_setglobal + lua_getglobal, so that host_access.sh can take the
// instructions of one round from two callgrind runs at different counts; and
// COUNT rounds of location() and the position report at line 100 000 of a
// program, through the engine's line table or by the free functions, which
// read the text from its start; and COUNT rounds of 10 000 floats into an
// array, by the interpreter's bulk and element access or Lua's lua_rawseti.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <ybasic/interpreter.h>
#include <ybasic/ybasic.h>

#ifdef YB_BENCH_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

using namespace yb_charspace;

namespace {

double ybasic_rounds(long count) {
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    engine.writevar("X", 0.0f);
    double sum = 0;
    for (long i = 0; i < count; ++i) {
        float value = 0;
        engine.writevar("X", static_cast<float>(i & 1023));
        engine.readvar("X", value);
        sum += value;
    }
    return sum;
}

// A program of 100 000 lines stopped at a breakpoint on its last line.
double location_rounds(long count, bool through_table) {
    std::string text;
    for (int i = 1; i < 100000; ++i) text += "A = " + std::to_string(i) + "\n";
    text += "@ PRINT A\n";
    yb_program_text program(text);
    std::ostringstream out;
    std::istringstream in;
    yb_ybasic engine(&out, &in);
    engine.load(&program);
    engine.run();
    double sum = 0;
    char current[4096], before[4096], after[4096];
    for (long i = 0; i < count; ++i) {
        if (through_table) {
            sum += engine.location().line;
            engine.position_report(current, before, after);
        } else {
            sum += locate(&program, program.tellg()).line;
            position_report(&program, current, before, after);
        }
    }
    return sum;
}

// The elements of one round of array transfer.
constexpr int array_elements = 10000;

// COUNT rounds of 10 000 floats into the array A of ybasic::interpreter:
// by one set_array (and one get_array back), by set with an index list, or
// by set with the text "A(i)" the engine parses.
enum class array_way { bulk, read_back, element, text };

double array_rounds(long count, array_way way) {
    ybasic::interpreter basic;
    basic.dim("A", {array_elements});
    std::vector<float> values(array_elements);
    for (int i = 0; i < array_elements; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(i & 1023);
    std::vector<std::string> texts;
    if (way == array_way::text)
        for (int i = 1; i <= array_elements; ++i) texts.push_back("A(" + std::to_string(i) + ")");
    double sum = 0;
    for (long round = 0; round < count; ++round) {
        switch (way) {
            case array_way::bulk: basic.set_array("A", values.data(), values.size()); break;
            case array_way::read_back: basic.get_array("A", values.data(), values.size()); break;
            case array_way::element:
                for (int i = 0; i < array_elements; ++i)
                    basic.set("A", {i + 1}, values[static_cast<std::size_t>(i)]);
                break;
            case array_way::text:
                for (int i = 0; i < array_elements; ++i)
                    basic.set(texts[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)]);
                break;
        }
        sum += values[static_cast<std::size_t>(round % array_elements)];
    }
    return sum;
}

#ifdef YB_BENCH_LUA
// COUNT rounds of 10 000 numbers into a Lua table by lua_rawseti.
double lua_array_rounds(long count) {
    lua_State* state = luaL_newstate();
    lua_createtable(state, array_elements, 0);
    for (long round = 0; round < count; ++round)
        for (int i = 1; i <= array_elements; ++i) {
            lua_pushnumber(state, static_cast<lua_Number>(i & 1023));
            lua_rawseti(state, -2, i);
        }
    lua_rawgeti(state, -1, array_elements);
    const double sum = lua_tonumber(state, -1);
    lua_close(state);
    return sum;
}

double lua_rounds(long count) {
    lua_State* state = luaL_newstate();
    lua_pushnumber(state, 0);
    lua_setglobal(state, "X");
    double sum = 0;
    for (long i = 0; i < count; ++i) {
        lua_pushnumber(state, static_cast<lua_Number>(i & 1023));
        lua_setglobal(state, "X");
        lua_getglobal(state, "X");
        sum += lua_tonumber(state, -1);
        lua_pop(state, 1);
    }
    lua_close(state);
    return sum;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: ybasic_host_access ybasic|lua|location|locate|array_bulk|array_read|array_element|"
                     "array_text|lua_array COUNT\n";
        return 2;
    }
    const long count = std::atol(argv[2]);
    double sum = 0;
    if (std::strcmp(argv[1], "ybasic") == 0) {
        sum = ybasic_rounds(count);
    } else if (std::strcmp(argv[1], "location") == 0) {
        sum = location_rounds(count, true);
    } else if (std::strcmp(argv[1], "locate") == 0) {
        sum = location_rounds(count, false);
    } else if (std::strcmp(argv[1], "array_bulk") == 0) {
        sum = array_rounds(count, array_way::bulk);
    } else if (std::strcmp(argv[1], "array_read") == 0) {
        sum = array_rounds(count, array_way::read_back);
    } else if (std::strcmp(argv[1], "array_element") == 0) {
        sum = array_rounds(count, array_way::element);
    } else if (std::strcmp(argv[1], "array_text") == 0) {
        sum = array_rounds(count, array_way::text);
#ifdef YB_BENCH_LUA
    } else if (std::strcmp(argv[1], "lua") == 0) {
        sum = lua_rounds(count);
    } else if (std::strcmp(argv[1], "lua_array") == 0) {
        sum = lua_array_rounds(count);
#endif
    } else {
        std::cerr << "not built: " << argv[1] << "\n";
        return 2;
    }
    std::cout << sum << "\n";
    return 0;
}
