#include <dlfcn.h>

#include <mutex>

#include "encode/wma_writer.h"
#include "engine/audio_engine.h"

namespace engine {

namespace {

// Looked up by its bare name: the executable's run path names the folder
// the module is in (the program folder, or the build's). Never unloaded:
// FFmpeg keeps state that outlives its last caller.
OpenWmaWriterFunction LoadedEntry() {
    static std::mutex mutex;
    static OpenWmaWriterFunction entry = nullptr;
    std::lock_guard lock(mutex);
    if (!entry) {
        if (void* module = dlopen(kWmaModuleName, RTLD_NOW | RTLD_LOCAL))
            entry = reinterpret_cast<OpenWmaWriterFunction>(dlsym(module, kWmaModuleEntry));
    }
    return entry;
}

}  // namespace

int OpenWmaWriter(const char* path, uint32_t rate, uint32_t channels, uint32_t bitrate,
                  std::unique_ptr<WmaWriter>& writer) {
    const OpenWmaWriterFunction open = LoadedEntry();
    if (!open) return BASS_ERROR_CODEC;
    WmaWriter* opened = nullptr;
    if (int error = open(path, rate, channels, bitrate, &opened)) return error;
    writer.reset(opened);
    return BASS_OK;
}

}  // namespace engine
