// Instructions per host call into a script, the Lua 5.4 side of
// host_calls.cpp: lua_getglobal + lua_pcall of an empty function, or
// lua_pcall of a two-line chunk loaded once.
//   host_calls_lua call|rerun N
#include <cstdlib>
#include <iostream>
#include <string>

#include <lua.hpp>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: host_calls_lua call|rerun N\n";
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
