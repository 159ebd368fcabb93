// The Lua 5.4 host of the sandbox figures: a state whose allocator refuses to
// hold more than the budget and whose count hook raises an error once the
// watchdog has asked, the way a host sandboxes Lua.
#include <lua.hpp>

#include <atomic>
#include <cstdlib>

#include "sandbox_hosts.h"

namespace sandbox {

const bool lua_available = true;

namespace {

struct limited_heap {
    std::uint64_t used = 0;
    std::uint64_t budget = 0;
};

// Lua's allocator interface: a null `block` has no old size (osize then names
// the kind of object).
void* allocate(void* heap_pointer, void* block, std::size_t osize, std::size_t nsize) {
    auto* heap = static_cast<limited_heap*>(heap_pointer);
    const std::size_t old = block != nullptr ? osize : 0;
    if (nsize == 0) {
        heap->used -= old;
        std::free(block);
        return nullptr;
    }
    if (nsize > old && heap->used + (nsize - old) > heap->budget) return nullptr;
    void* moved = std::realloc(block, nsize);
    if (moved != nullptr) heap->used = heap->used - old + nsize;
    return moved;
}

std::atomic<bool> stop_asked{false};

void count_hook(lua_State* state, lua_Debug*) {
    if (stop_asked.load(std::memory_order_relaxed)) luaL_error(state, "stopped");
}

int sink(lua_State*) { return 0; }

}  // namespace

outcome run_lua(const std::string& chunk, std::uint64_t budget, std::chrono::milliseconds delay) {
    limited_heap heap;
    heap.budget = budget;
    outcome result;
    lua_State* state = lua_newstate(allocate, &heap);
    if (state == nullptr) {
        result.ending = "no state";
        return result;
    }
    luaL_openlibs(state);
    lua_register(state, "sink", sink);
    lua_sethook(state, count_hook, LUA_MASKCOUNT, 1000);
    if (luaL_loadbuffer(state, chunk.data(), chunk.size(), "attack") != LUA_OK) {
        result.ending = std::string("load error: ") + lua_tostring(state, -1);
        lua_close(state);
        return result;
    }
    reset_peak();
    const long before = resident_kib("VmRSS:");
    const auto start = clock::now();
    int status;
    clock::time_point end;
    {
        watchdog dog(delay, [] { stop_asked.store(true, std::memory_order_relaxed); });
        status = lua_pcall(state, 0, 0, 0);
        end = clock::now();
        dog.finish();
        if (dog.requested)
            result.latency_ms = std::chrono::duration<double, std::milli>(end - dog.requested_at).count();
    }
    result.elapsed_ms = std::chrono::duration<double, std::milli>(end - start).count();
    result.growth_kib = resident_kib("VmHWM:") - before;
    if (status == LUA_OK)
        result.ending = "ended";
    else if (status == LUA_ERRMEM)
        result.ending = "memory error";
    else if (result.latency_ms >= 0)
        result.ending = "stopped";
    else
        result.ending = "error";
    lua_close(state);
    return result;
}

}  // namespace sandbox
