// Soundfonts: loading, freeing, volume and unpacking.
#include <sys/stat.h>

#include "engine/audio_engine.h"
#include "core/engine_state.h"
#include "core/last_error.h"
#include "sfloader/sf3_unpack.h"

using namespace engine;

uint32_t BASS_MIDI_FontInit(const char* file, uint32_t /*flags*/) {
    if (!file) return Fail(BASS_ERROR_ILLPARAM, 0u);
    EngineState& s = State();
    struct stat st {};
    // stat runs first, so a missing file fails with BASS_ERROR_FILEOPEN before any search. Its
    // result is what SameFile matches against the loaded fonts.
    if (stat(file, &st) != 0) return Fail(BASS_ERROR_FILEOPEN, 0u);
    {
        // The same file, under whatever name, keeps its handle while loaded.
        std::lock_guard lock(s.mutex);
        for (const auto& [handle, font] : s.fonts)
            if (font->SameFile(st)) return Succeed(handle);
    }
    std::shared_ptr<SoundFont> font;
    // Opened outside the state lock. The handle is taken only after the open succeeds, so a failed
    // open uses up no handle.
    if (int error = SoundFont::Open(file, font)) return Fail(error, 0u);
    std::lock_guard lock(s.mutex);
    const uint32_t handle = s.NewHandle();
    font->SetHandle(handle);
    s.fonts.emplace(handle, std::move(font));
    return Succeed(handle);
}

bool BASS_MIDI_FontFree(uint32_t handle) {
    EngineState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.fonts.find(handle);
    if (it == s.fonts.end()) return Fail(BASS_ERROR_HANDLE, false);
    // Streams that use it keep sounding with it; new streams no longer get it.
    if (s.defaultFont == it->second) s.defaultFont.reset();
    s.fonts.erase(it);
    return Succeed(true);
}

bool BASS_MIDI_FontSetVolume(uint32_t handle, float volume) {
    // The negated test also rejects NaN, which fails every comparison. Accepted volumes run from 0
    // to 10 inclusive.
    if (!(volume >= 0.0f) || volume > 10.0f) return Fail(BASS_ERROR_ILLPARAM, false);
    auto font = FindFont(handle);
    if (!font) return false;
    font->SetVolume(volume);
    return Succeed(true);
}

float BASS_MIDI_FontGetVolume(uint32_t handle) {
    auto font = FindFont(handle);
    // -1 marks failure, since no accepted volume is negative; FindFont has already set
    // BASS_ERROR_HANDLE.
    if (!font) return -1.0f;
    return Succeed(font->Volume());
}

bool BASS_MIDI_FontUnpack(uint32_t handle, const char* outfile, uint32_t /*flags*/) {
    if (!outfile) return Fail(BASS_ERROR_ILLPARAM, false);
    auto font = FindFont(handle);
    if (!font) return false;
    // Unpacking works from the font's file path.
    if (int error = UnpackSoundFont(font->Path(), outfile)) return Fail(error, false);
    return Succeed(true);
}
