// Instructions per host call into a script, the Lua 5.4 side of
// host_calls.cpp: lua_getglobal + lua_pcall of an empty function, or
// lua_pcall of a two-line chunk loaded once; or a loop of N iterations of
// X = F(i), F a C function that gives back its argument, or X = math.abs(i).
//   host_calls_lua call|rerun|function|builtin N
#include <cstdlib>
#include <iostream>
#include <string>

#include <lua.hpp>

namespace {

int give_back(lua_State* L) {
    lua_pushnumber(L, luaL_checknumber(L, 1));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: host_calls_lua call|rerun|function|builtin N\n";
        return 2;
    }
    const std::string what = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    int status = 0;
    if (what == "call") {
        luaL_dostring(L, "function H() end");
        for (long i = 0; i < count && status == LUA_OK; ++i) {
            lua_getglobal(L, "H");
            status = lua_pcall(L, 0, 0, 0);
        }
    } else if (what == "function" || what == "builtin") {
        lua_register(L, "F", give_back);
        const std::string chunk = "for i = 1, " + std::to_string(count) +
                                  " do X = " + (what == "function" ? "F" : "math.abs") + "(i) end";
        status = luaL_dostring(L, chunk.c_str());
    } else {
        luaL_loadstring(L, "X = 1\nY = X + 1\n");
        for (long i = 0; i < count && status == LUA_OK; ++i) {
            lua_pushvalue(L, -1);
            status = lua_pcall(L, 0, 0, 0);
        }
    }
    lua_close(L);
    return status == LUA_OK ? 0 : 1;
}
