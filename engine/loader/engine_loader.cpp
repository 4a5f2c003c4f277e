/*
 * Loads the engine module at most once and hands out its table of calls. StartLoadingEngine runs
 * LoadModule on a thread of its own; Engine waits for that load, or loads on the calling thread
 * when none was started, and keeps the result. A module or entry that cannot be found yields
 * kUnavailable, a table of stubs that return each call's failure value, so callers always get a
 * table to call through.
 */
#include "engine/engine_loader.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>  // program_invocation_short_name
#include <cstdio>
#include <future>
#include <mutex>
#include <type_traits>

#include "loader/engine_functions.h"

namespace {

// What each call answers when the engine is not there: its failure value.
template <typename Result>
Result FailureValue() {
    // BASS_ErrorGetCode is the only call returning int, so it alone answers BASS_ERROR_INIT; the
    // other calls get Result{}: false, 0 or nullptr.
    if constexpr (std::is_same_v<Result, int>)
        return BASS_ERROR_INIT;  // BASS_ErrorGetCode
    else if constexpr (std::is_same_v<Result, uint64_t>)
        return BASS_FAILED64;
    else if constexpr (std::is_same_v<Result, float>)
        return -1.0f;
    else
        return Result{};
}

template <auto Function>
struct Unavailable;
// Deduces the result and argument types from the function's own pointer, so each entry gets a stub
// of exactly its slot's type.
template <typename Result, typename... Arguments, Result (*Function)(Arguments...)>
struct Unavailable<Function> {
    static Result Call(Arguments...) { return FailureValue<Result>(); }
};

const EngineFunctions kUnavailable = {
#define TONVALE_ENGINE_UNAVAILABLE(result, name, parameters, arguments) &Unavailable<&::name>::Call,
    TONVALE_ENGINE_FUNCTIONS(TONVALE_ENGINE_UNAVAILABLE)
#undef TONVALE_ENGINE_UNAVAILABLE
};

// Looked up by its bare name: the executable's run path names the program
// folder. Never unloaded.
const EngineFunctions* LoadModule() {
    void* module = dlopen(kEngineModuleName, RTLD_NOW | RTLD_LOCAL);
    const auto entry = module ? reinterpret_cast<EngineModuleEntry>(dlsym(module, kEngineModuleEntry)) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "%s: cannot load the audio engine: %s\n", program_invocation_short_name, dlerror());
        return &kUnavailable;
    }
    return entry();
}

std::mutex loadingMutex;
std::future<const EngineFunctions*> loading;
std::atomic<const EngineFunctions*> loaded{nullptr};

}  // namespace

void StartLoadingEngine() {
    std::lock_guard lock(loadingMutex);
    // Checking loaded keeps a late call from starting a second load after Engine has already
    // loaded the module itself.
    if (!loaded.load() && !loading.valid()) loading = std::async(std::launch::async, LoadModule);
}

const EngineFunctions& Engine() {
    if (const EngineFunctions* functions = loaded.load(std::memory_order_acquire)) return *functions;
    std::lock_guard lock(loadingMutex);
    // Checked again under the mutex, since another thread may have stored the table in between. A
    // failed load stores kUnavailable too, so the failure is printed once and never retried.
    if (!loaded.load()) loaded.store(loading.valid() ? loading.get() : LoadModule(), std::memory_order_release);
    return *loaded.load();
}
