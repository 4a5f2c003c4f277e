/*
 * Walks the song's events in order, tracking each channel's bank select MSB and LSB, and records
 * each program change with the banks then current, once per distinct choice.
 */
#include "midi/preset_choices.h"

#include <array>
#include <set>

#include "midi/midi_bytes.h"

namespace engine {

std::vector<PresetChoice> PresetChoicesOf(const MidiSong& song) {
    std::array<uint8_t, 16> msb{}, lsb{};
    std::set<uint32_t> seen;
    std::vector<PresetChoice> choices;
    for (const MidiEvent& e : song.events) {
        // Statuses from sysex upward have no channel.
        if (e.status >= kSysex) continue;
        const uint8_t channel = e.status & kChannelMask;
        const uint8_t kind = e.status & kMessageKindMask;
        if (kind == kControlChange && e.data1 == kBankSelectMsb) msb[channel] = e.data2;
        if (kind == kControlChange && e.data1 == kBankSelectLsb) lsb[channel] = e.data2;
        if (kind != kProgramChange) continue;
        const PresetChoice choice{channel, msb[channel], lsb[channel], e.data1};
        // Packs channel, both banks and program into one key; channel 2, banks 0 and 0, program 5
        // gives 0x02000005.
        if (seen.insert(uint32_t(channel) << 24 | uint32_t(choice.bankMsb) << 16 | uint32_t(choice.bankLsb) << 8 |
                        choice.program)
                .second)
            choices.push_back(choice);
    }
    return choices;
}

}  // namespace engine
