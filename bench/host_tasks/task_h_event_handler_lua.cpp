// Task h in Lua 5.4, for the line count beside examples/host/task_h_event_handler.cpp:
// the host calls the script's handler once per event; a failing handler
// leaves the state ready for the next event.
#include <iostream>
#include <string>

#include <lua.hpp>

static std::string replies;

static int reply(lua_State* L) {
    replies += std::to_string(static_cast<long long>(luaL_checkinteger(L, 1))) + ' ';
    return 0;
}

int main() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "reply", reply);
    const char* script =
        "total = 0\n"
        "function onevent(event)\n"
        "  total = total + event\n"
        "  reply(100 // (event - 3))\n"
        "end\n";
    if (luaL_loadbuffer(L, script, std::string(script).size(), "=events.lua") || lua_pcall(L, 0, 0, 0)) return 1;
    int failed = 0;
    for (int event = 1; event <= 5; ++event) {
        lua_getglobal(L, "onevent");
        lua_pushinteger(L, event);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
            std::cout << "event " << event << ": " << lua_tostring(L, -1) << '\n';
            lua_pop(L, 1);
            ++failed;
        }
    }
    lua_getglobal(L, "total");
    const long long total = lua_tointeger(L, -1);
    std::cout << "replies: " << replies << "\ntotal: " << total << '\n';
    lua_close(L);
    return failed == 1 && total == 15 ? 0 : 1;
}
