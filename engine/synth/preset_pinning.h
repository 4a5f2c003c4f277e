// Loading a song's instruments up front: each preset the song chooses is
// pinned in a synthesizer, so its samples are read from the font now and
// stay loaded while the synthesizer keeps the font.
#pragma once

#include <cstdint>
#include <vector>

#include <fluidsynth.h>

namespace engine {

// A program change on a channel, with the bank selected there before it.
struct PresetChoice {
    uint8_t channel;
    uint8_t bankMsb;
    uint8_t bankLsb;
    uint8_t program;
};

// Pins the presets these choices select in `synth` (font `fontId`), then
// resets the synthesizer: its channels are as new, the pinned presets stay.
void PinPresets(fluid_synth_t* synth, int fontId, const std::vector<PresetChoice>& choices);
// Pins the presets the 16 channels have now (after a reset: their defaults).
void PinChannelPresets(fluid_synth_t* synth, int fontId);

}  // namespace engine
