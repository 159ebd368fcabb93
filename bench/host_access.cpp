// Host access against Lua's: COUNT rounds of a scalar writevar + readvar pair,
// or of lua_setglobal + lua_getglobal, so that host_access.sh can take the
// instructions of one round from two callgrind runs at different counts; and
// COUNT rounds of location() and the position report at line 100 000 of a
// program, through the engine's line table or by the free functions, which
// read the text from its start.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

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

#ifdef YB_BENCH_LUA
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
        std::cerr << "usage: ybasic_host_access ybasic|lua|location|locate COUNT\n";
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
#ifdef YB_BENCH_LUA
    } else if (std::strcmp(argv[1], "lua") == 0) {
        sum = lua_rounds(count);
#endif
    } else {
        std::cerr << "not built: " << argv[1] << "\n";
        return 2;
    }
    std::cout << sum << "\n";
    return 0;
}
