// Task i in Lua 5.4, for the line count beside examples/host/task_i_host_object.cpp:
// a host object whose fields the script reads and writes, through a userdata
// with __index and __newindex.
#include <cstdint>
#include <iostream>
#include <string>

#include <lua.hpp>

struct player {
    float x = 2;
    float y = 1;
    std::int32_t lives = 3;
};

// The userdata block holds only a pointer to the host's player, hence the double indirection.
// luaL_checkudata raises a Lua error unless argument 1 carries the "player" metatable.
static player* self(lua_State* L) { return *static_cast<player**>(luaL_checkudata(L, 1, "player")); }

// Reading an unknown field gives nil, whereas player_newindex raises an error on writing one.
static int player_index(lua_State* L) {
    player* p = self(L);
    const std::string key = luaL_checkstring(L, 2);
    if (key == "x")
        lua_pushnumber(L, p->x);
    else if (key == "y")
        lua_pushnumber(L, p->y);
    else if (key == "lives")
        lua_pushinteger(L, p->lives);
    else
        lua_pushnil(L);
    return 1;
}

static int player_newindex(lua_State* L) {
    player* p = self(L);
    const std::string key = luaL_checkstring(L, 2);
    if (key == "x")
        p->x = static_cast<float>(luaL_checknumber(L, 3));
    else if (key == "y")
        p->y = static_cast<float>(luaL_checknumber(L, 3));
    else if (key == "lives")
        p->lives = static_cast<std::int32_t>(luaL_checkinteger(L, 3));
    else
        return luaL_error(L, "player has no field %s", key.c_str());
    return 0;
}

int main() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Lua stores just this object's address and never frees it, so hero must outlive every script
    // access.
    player hero;
    *static_cast<player**>(lua_newuserdatauv(L, sizeof(player*), 0)) = &hero;
    // The name must match the one self checks. The new table sits above the userdata, at -2 once a
    // function is pushed.
    luaL_newmetatable(L, "player");
    lua_pushcfunction(L, player_index);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, player_newindex);
    lua_setfield(L, -2, "__newindex");
    // Pops the metatable, leaving the userdata on top for lua_setglobal.
    lua_setmetatable(L, -2);
    lua_setglobal(L, "player");
    if (luaL_dostring(L,
                      "player.x = player.x + 1\n"
                      "player.y = player.y - 0.5\n"
                      "if player.x > 2 then player.lives = player.lives - 1 end\n"
                      "print('moved to ' .. player.x .. ', ' .. player.y)\n"))
        return 1;
    std::cout << "hero: " << hero.x << ' ' << hero.y << ' ' << hero.lives << '\n';
    lua_close(L);
    // x goes 2 to 3, which passes the script's x > 2 test, so lives drops from 3 to 2; 0.5 is
    // exact in a float.
    return hero.x == 3 && hero.y == 0.5f && hero.lives == 2 ? 0 : 1;
}
