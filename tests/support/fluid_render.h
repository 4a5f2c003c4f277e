// Plays single notes of a soundfont file through FluidSynth, reverb and
// chorus off, so tests can check what a font sounds like.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct NoteRequest {
    int bank = 0;
    int program = 0;
    int channel = 0;
    int key = 69;
    int velocity = 100;
    double holdSeconds = 0.5;  // note on for this long
    double tailSeconds = 0.2;  // then rendered on after the note-off
    double sampleRate = 44100.0;
    // Read samples only for the preset played: quick with large fonts.
    bool dynamicSampleLoading = false;
};

// The left channel of the rendered note; empty if FluidSynth does not load
// the font or has no such preset.
std::vector<float> RenderNote(const std::string& fontPath, const NoteRequest& note);

// Number of presets FluidSynth finds in the font; -1 if it does not load it.
int CountFluidPresets(const std::string& fontPath);

}  // namespace testsupport
