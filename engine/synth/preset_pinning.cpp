/*
 * Pins presets in a FluidSynth synthesizer so that their samples are read now. PinPresets replays
 * each recorded bank select and program change on its channel, then pins whatever preset that
 * channel ended up with. PinChannelPresets pins what the 16 channels hold as they are.
 */
#include "synth/preset_pinning.h"

#include "midi/midi_bytes.h"

namespace engine {

namespace {
constexpr int kChannels = 16;

void PinChannelPreset(fluid_synth_t* synth, int fontId, int channel) {
    // A channel with no preset, because the choices selected nothing the font has, is skipped
    // rather than pinned.
    if (fluid_preset_t* preset = fluid_synth_get_channel_preset(synth, channel))
        fluid_synth_pin_preset(synth, fontId, fluid_preset_get_banknum(preset), fluid_preset_get_num(preset));
}
}  // namespace

void PinPresets(fluid_synth_t* synth, int fontId, const std::vector<PresetChoice>& choices) {
    if (!synth || choices.empty()) return;
    // Bank selects count from a reset, as in the song.
    fluid_synth_system_reset(synth);
    for (const PresetChoice& choice : choices) {
        fluid_synth_cc(synth, choice.channel, kBankSelectMsb, choice.bankMsb);
        fluid_synth_cc(synth, choice.channel, kBankSelectLsb, choice.bankLsb);
        fluid_synth_program_change(synth, choice.channel, choice.program);
        PinChannelPreset(synth, fontId, choice.channel);
    }
    fluid_synth_system_reset(synth);
}

void PinChannelPresets(fluid_synth_t* synth, int fontId) {
    if (!synth) return;
    for (int channel = 0; channel < kChannels; ++channel) PinChannelPreset(synth, fontId, channel);
}

}  // namespace engine
