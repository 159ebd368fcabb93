// The weight of an interpreter: COUNT interpreters side by side, each with a
// program of about 1 KB loaded and run once, and the resident memory they add
// over the process before them; beside them COUNT Lua 5.4 states made by
// lua_newstate, with the standard libraries opened and a chunk of about 1 KB
// run once, when the Lua headers were found. Run by weight.sh.
//   ybasic_weight ybasic|lua COUNT [TOKEN_CACHE_BYTES STATEMENT_CACHE_BYTES]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <ybasic/interpreter.h>

#if defined(YB_BENCH_LUA)
#include <lua.hpp>
#endif

namespace {

// A script as a host might give each entity or user: set-up, a table, a
// loop with a condition and a subroutine, a little text.
const char* const basic_program =
    "REM The script of one entity: it walks a route, keeps a score and says so\n"
    "NAME$ = 'walker'\n"
    "DIM ROUTE(8), SEEN%(8)\n"
    "FOR I% = 1 TO 8\n"
    "  ROUTE(I%) = I% * 1.5 + 2\n"
    "  SEEN%(I%) = 0\n"
    "NEXT I%\n"
    "X = 0\n"
    "Y = 0\n"
    "SCORE% = 0\n"
    "STEPS% = 0\n"
    "FOR T% = 1 TO 40\n"
    "  K% = T% - INT%((T% - 1) / 8) * 8\n"
    "  GOSUB MOVE\n"
    "  IF X > 10 THEN X = X - 10\n"
    "  IF Y > 10 THEN\n"
    "    Y = Y - 10\n"
    "    SCORE% = SCORE% + 1\n"
    "  ENDIF\n"
    "NEXT T%\n"
    "MSG$ = NAME$ + ' scored ' + D2STR$(SCORE%)\n"
    "PRINT MSG$; ' in '; STEPS%; ' steps at '; X; ','; Y\n"
    "GOTO DONE\n"
    "MOVE: STEPS% = STEPS% + 1\n"
    "  X = X + ROUTE(K%) * 0.5\n"
    "  Y = Y + ABS(SIN(T%)) * 2\n"
    "  SEEN%(K%) = SEEN%(K%) + 1\n"
    "  IF SEEN%(K%) > 4 THEN SCORE% = SCORE% + 2\n"
    "RETURN\n"
    "REM Keeping the tail of the script apart from the routine above it,\n"
    "REM as a longer script would: more routines, notes for the next reader,\n"
    "REM and the place where the events of the host would be handled.\n"
    "DONE: IF SCORE% > 100 THEN PRINT 'a long walk'\n"
    "BEST% = SCORE%\n"
    "IF STEPS% > 0 THEN RATE = SCORE% / STEPS%\n"
    "REM the walk is over\n";

#if defined(YB_BENCH_LUA)
// Does the same work as the BASIC script, so the two weights compare like with like. The loop
// copies tt into the outer local t because move() reads t and k as upvalues and could not see the
// loop's own variable. k walks the route cyclically from 1 to 8: tt = 8 gives 8 - 0 * 8 = 8, and
// tt = 9 gives 9 - 1 * 8 = 1.
const char* const lua_program =
    "-- One entity's script: it walks a route, keeps a score and says so\n"
    "local name = 'walker'\n"
    "local route, seen = {}, {}\n"
    "for i = 1, 8 do\n"
    "  route[i] = i * 1.5 + 2\n"
    "  seen[i] = 0\n"
    "end\n"
    "local x, y, score, steps = 0, 0, 0, 0\n"
    "local t, k = 0, 0\n"
    "local function move()\n"
    "  steps = steps + 1\n"
    "  x = x + route[k] * 0.5\n"
    "  y = y + math.abs(math.sin(t)) * 2\n"
    "  seen[k] = seen[k] + 1\n"
    "  if seen[k] > 4 then score = score + 2 end\n"
    "end\n"
    "for tt = 1, 40 do\n"
    "  t = tt\n"
    "  k = tt - math.floor((tt - 1) / 8) * 8\n"
    "  move()\n"
    "  if x > 10 then x = x - 10 end\n"
    "  if y > 10 then\n"
    "    y = y - 10\n"
    "    score = score + 1\n"
    "  end\n"
    "end\n"
    "local msg = name .. ' scored ' .. tostring(score)\n"
    "sink(msg .. ' in ' .. steps .. ' steps at ' .. x .. ',' .. y)\n"
    "-- Keeping the tail of the script apart from the routine above it,\n"
    "-- as a longer script would: more routines, notes for the next reader,\n"
    "-- and the place where the events of the host would be handled.\n"
    "-- The walk is over; nothing of the script stays running after this line.\n"
    "-- (padding the chunk to about the size of the BASIC script beside it)\n";

// Lua allocates, resizes and frees through this one function. Without a budget or a heap record it
// needs neither the user pointer nor the old size, so both stay unnamed.
void* plain_allocator(void*, void* block, std::size_t, std::size_t size) {
    // Lua asks for a free by passing size 0 and expects null back. The case is handled apart
    // because realloc with size 0 does not behave the same everywhere.
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    // A null block makes realloc act as malloc, so new blocks and resizes share this path.
    return std::realloc(block, size);
}

// Takes the script's final message and returns no results, so the text is still built but nothing
// reaches standard output.
int sink(lua_State*) { return 0; }
#endif

// Resident memory of this process, in KiB.
long resident_kib() {
    // The first two fields of statm are total and resident size, both in pages; the first is read
    // only to get to the second. If the file can't be opened or parsed, the result is 0.
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    // Converts pages to KiB: with 4096-byte pages, 500 pages give 500 * 4 = 2000.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int run_basic(long count, bool sized, std::size_t token_bytes, std::size_t statement_bytes) {
    std::vector<ybasic::interpreter> interpreters;
    // Room for every interpreter up front keeps the vector from reallocating in the loop, which
    // would move interpreters and disturb the reading.
    interpreters.reserve(static_cast<std::size_t>(count));
    const long before = resident_kib();
    for (long i = 0; i < count; ++i) {
        ybasic::interpreter& basic = interpreters.emplace_back();
        // Without sizes on the command line the setters are not called, and the interpreter's own
        // defaults are what gets weighed.
        if (sized) {
            basic.set_token_cache_size(token_bytes);
            basic.set_statement_cache_size(statement_bytes);
        }
        // Drops what the program prints, so standard output carries only the result line.
        basic.set_output([](std::string_view) {});
        if (!basic.load_text(basic_program, "entity.bas").ok()) return 1;
        const ybasic::outcome ran = basic.run();
        if (!ran.ok()) {
            std::cerr << ran.describe() << '\n';
            return 1;
        }
    }
    // Read while all the interpreters are still alive in the vector.
    const long after = resident_kib();
    // Fields: engine, count, growth in KiB for all interpreters together, and script length in
    // bytes.
    std::cout << "ybasic " << count << ' ' << (after - before) << ' ' << std::strlen(basic_program) << '\n';
    return 0;
}

#if defined(YB_BENCH_LUA)
int run_lua(long count) {
    std::vector<lua_State*> states;
    states.reserve(static_cast<std::size_t>(count));
    const long before = resident_kib();
    for (long i = 0; i < count; ++i) {
        lua_State* state = lua_newstate(plain_allocator, nullptr);
        if (state == nullptr) return 1;
        states.push_back(state);
        luaL_openlibs(state);
        lua_register(state, "sink", sink);
        // Loading and running both leave their error message on top of the stack, so one branch
        // can report either.
        if (luaL_loadbuffer(state, lua_program, std::strlen(lua_program), "entity") != LUA_OK ||
            lua_pcall(state, 0, 0, 0) != LUA_OK) {
            std::cerr << lua_tostring(state, -1) << '\n';
            return 1;
        }
    }
    const long after = resident_kib();
    std::cout << "lua " << count << ' ' << (after - before) << ' ' << std::strlen(lua_program) << '\n';
    // Closing waits until after the second reading, since the states must still hold their memory
    // when it is taken.
    for (lua_State* state : states) lua_close(state);
    return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // The two cache sizes come as a pair or not at all.
    if (argc != 3 && argc != 5) {
        std::cerr << "usage: ybasic_weight ybasic|lua COUNT [TOKEN_CACHE_BYTES STATEMENT_CACHE_BYTES]\n";
        return 2;
    }
    const std::string what = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    // strtol yields 0 for text that is not a number, so that is turned away here too.
    if (count <= 0) return 2;
    if (what == "ybasic") {
        const bool sized = argc == 5;
        return run_basic(count, sized, sized ? std::strtoul(argv[3], nullptr, 10) : 0,
                         sized ? std::strtoul(argv[4], nullptr, 10) : 0);
    }
#if defined(YB_BENCH_LUA)
    if (what == "lua") return run_lua(count);
#endif
    std::cerr << "not built with " << what << '\n';
    return 2;
}
