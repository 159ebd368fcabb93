// Task j in Lua 5.4, for the line count beside examples/host/task_j_run_many.cpp:
// a chunk loaded once and called many times; its globals count the runs.
#include <iostream>

#include <lua.hpp>

int main() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadstring(L,
                        "runs = runs + 1\n"
                        "sum = 0\n"
                        "for i = 1, n do\n"
                        "  sum = sum + i\n"
                        "end\n"))
        return 1;
    lua_pushinteger(L, 0);
    lua_setglobal(L, "runs");
    for (int n : {10, 100, 1000}) {
        lua_pushinteger(L, n);
        lua_setglobal(L, "n");
        lua_pushvalue(L, -1);
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) return 1;
        lua_getglobal(L, "sum");
        std::cout << "N = " << n << ": SUM = " << lua_tonumber(L, -1) << '\n';
        lua_pop(L, 1);
    }
    lua_getglobal(L, "runs");
    const long long runs = lua_tointeger(L, -1);
    std::cout << "runs: " << runs << '\n';
    lua_close(L);
    return runs == 3 ? 0 : 1;
}
