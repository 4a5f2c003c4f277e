/*
 * Renders notes and counts presets with FluidSynth for tests. MakeSynth builds a synth with reverb
 * and chorus off at the requested rate. RenderNote loads the font, selects the preset and plays
 * the note: note-on, holdSeconds of output, note-off, then tailSeconds more, each stretch rendered
 * by Render, which keeps only the left channel. The unique_ptr owning the Synth frees the library
 * objects on every return path.
 */
#include "tests/support/fluid_render.h"

#include "synth/fluid_settings.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <span>

#include "tests/support/audio_analysis.h"

namespace testsupport {

namespace {

// Owns a settings/synth pair. The synth is deleted before the settings it was created from.
struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    ~Synth() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

std::unique_ptr<Synth> MakeSynth(double sampleRate, bool dynamicSampleLoading) {
    engine::PrepareFluidSynth();
    auto s = std::make_unique<Synth>();
    s->settings = new_fluid_settings();
    if (!s->settings) return nullptr;
    // These settings are applied before new_fluid_synth, which reads them when it creates the
    // synth.
    fluid_settings_setnum(s->settings, "synth.sample-rate", sampleRate);
    fluid_settings_setint(s->settings, "synth.reverb.active", 0);
    fluid_settings_setint(s->settings, "synth.chorus.active", 0);
    fluid_settings_setint(s->settings, "synth.dynamic-sample-loading", dynamicSampleLoading ? 1 : 0);
    s->synth = new_fluid_synth(s->settings);
    if (!s->synth) return nullptr;
    return s;
}

void Render(fluid_synth_t* synth, double seconds, double sampleRate, std::vector<float>& out) {
    // 0.5 s at 44100 Hz is 22050 frames: 21 full blocks of 1024 and one block of 546.
    const auto frames = static_cast<size_t>(std::lround(seconds * sampleRate));
    std::vector<float> block(2 * 1024);
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min<size_t>(1024, frames - done);
        // Left goes at offset 0 and right at offset 1, both with stride 2, into the same buffer,
        // so block holds n interleaved stereo frames.
        fluid_synth_write_float(synth, static_cast<int>(n), block.data(), 0, 2, block.data(), 1, 2);
        const std::vector<float> left = LeftChannel(std::span<const float>(block.data(), 2 * n));
        out.insert(out.end(), left.begin(), left.end());
        done += n;
    }
}

}  // namespace

std::vector<float> RenderNote(const std::string& fontPath, const NoteRequest& note) {
    auto s = MakeSynth(note.sampleRate, note.dynamicSampleLoading);
    if (!s) return {};
    const int id = fluid_synth_sfload(s->synth, fontPath.c_str(), 0);
    if (id == FLUID_FAILED) return {};
    if (fluid_synth_program_select(s->synth, note.channel, id, note.bank, note.program) != FLUID_OK) return {};
    std::vector<float> out;
    fluid_synth_noteon(s->synth, note.channel, note.key, note.velocity);
    Render(s->synth, note.holdSeconds, note.sampleRate, out);
    fluid_synth_noteoff(s->synth, note.channel, note.key);
    // The output holds the hold frames and the tail frames back to back, so the release starts at
    // index round(holdSeconds * sampleRate).
    Render(s->synth, note.tailSeconds, note.sampleRate, out);
    return out;
}

int CountFluidPresets(const std::string& fontPath) {
    // Dynamic sample loading skips reading sample data, which counting presets does not need.
    auto s = MakeSynth(44100.0, true);
    if (!s) return -1;
    const int id = fluid_synth_sfload(s->synth, fontPath.c_str(), 0);
    if (id == FLUID_FAILED) return -1;
    fluid_sfont_t* font = fluid_synth_get_sfont_by_id(s->synth, id);
    int count = 0;
    fluid_sfont_iteration_start(font);
    while (fluid_sfont_iteration_next(font)) ++count;
    return count;
}

}  // namespace testsupport
