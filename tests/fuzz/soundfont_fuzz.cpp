// Feeds arbitrary bytes to the soundfont layout check as a file, and loads
// what it accepts into FluidSynth the way the engine does, then plays a few
// notes of every preset for a short render. A crash in either, or a font the
// check accepts and FluidSynth refuses, aborts so that libFuzzer keeps the
// input: the check exists so that a font FluidSynth cannot use is refused
// when it is chosen, not at its first note.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "sfloader/soundfont_file_check.h"
#include "tests/fuzz/fuzz_input_file.h"
#include "synth/fluid_settings.h"

namespace {

// Every preset a song can choose (programs 0-127, banks up to 128, the drum
// kits') is pinned, as the engine pins a song's presets, and sounds low,
// middle and high keys at soft and loud velocities for two FluidSynth
// blocks, which reaches every zone's sample in most presets. Presets beyond
// those numbers are left alone: no program change reaches them, and
// FluidSynth keeps a font one of them was chosen from directly.
void PlayEveryPreset(fluid_synth_t* synth, int fontId) {
    fluid_sfont_t* font = fluid_synth_get_sfont_by_id(synth, fontId);
    Require(font != nullptr, "the loaded font is found by its id");
    constexpr int kLastProgram = 127, kDrumBank = 128;
    constexpr uint32_t kFrames = 2 * engine::kSynthBlockFrames;
    int16_t out[kFrames * 2];
    fluid_sfont_iteration_start(font);
    while (fluid_preset_t* preset = fluid_sfont_iteration_next(font)) {
        const int bank = fluid_preset_get_banknum(preset), program = fluid_preset_get_num(preset);
        if (program > kLastProgram || bank > kDrumBank) continue;
        fluid_synth_pin_preset(synth, fontId, bank, program);
        fluid_synth_program_select(synth, 0, fontId, bank, program);
        for (const int key : {0, 36, 60, 84, 127}) fluid_synth_noteon(synth, 0, key, key == 60 ? 127 : 64);
        engine::RenderInt16(synth, out, kFrames);
        fluid_synth_all_sounds_off(synth, 0);
    }
    engine::RenderInt16(synth, out, engine::kSynthBlockFrames);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::PrepareFluidSynth();
    return 0;
}

// A synthesizer of its own for every font, as every stream of the engine
// has: what FluidSynth keeps of one font cannot affect the next, and what
// it fails to free (a font it cannot delete) shows as a leak of the input
// that caused it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const MemoryFile file(data, size);
    const std::string path = file.Path();
    if (engine::CheckSoundFontFile(path) != engine::SoundFontFileCheck::Sound) return 0;

    const std::unique_ptr<fluid_synth_t, engine::FluidSynthDeleter> synth(engine::NewSynth(44100));
    Require(synth != nullptr, "a synthesizer is made");
    const int fontId = fluid_synth_sfload(synth.get(), path.c_str(), 1);
    Require(fontId != FLUID_FAILED, "FluidSynth loads a font the check accepts");
    PlayEveryPreset(synth.get(), fontId);
    Require(fluid_synth_sfunload(synth.get(), fontId, 1) == FLUID_OK, "the font is unloaded");
    return 0;
}
