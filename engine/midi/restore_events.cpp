#include "midi/restore_events.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "midi/midi_bytes.h"

namespace engine {

namespace {

// Per channel: the 128 controllers, then these.
constexpr int kPitchBendSlot = 128;
constexpr int kChannelPressureSlot = 129;
constexpr int kProgramSlot = 130;
constexpr int kSlots = 131;
constexpr int kNotLastValue = -1;

// Controllers whose effect depends on the messages around them: bank select
// (read by the next program change), data entry and its parameter numbers,
// portamento control (acts on the next note) and the channel mode messages.
bool OrderMatters(uint8_t controller) {
    switch (controller) {
    case kBankSelectMsb: case 6: case kBankSelectLsb: case 38: case 84:
    case 96: case 97: case 98: case 99: case 100: case 101: return true;
    default: return controller >= 120;
    }
}

// Where only the last message of a kind counts, its slot; else kNotLastValue.
int LastValueSlot(const MidiEvent& e) {
    switch (e.status & kMessageKindMask) {
    case kControlChange: return OrderMatters(e.data1) ? kNotLastValue : e.data1;
    case kPitchBend: return kPitchBendSlot;
    case kChannelPressure: return kChannelPressureSlot;
    case kProgramChange: return kProgramSlot;
    default: return kNotLastValue;
    }
}

}  // namespace

std::vector<size_t> EventsToRestore(const std::vector<MidiEvent>& events, size_t end) {
    std::array<std::bitset<kSlots>, 16> overridden;
    std::vector<size_t> kept;
    for (size_t i = std::min(end, events.size()); i-- > 0;) {
        const MidiEvent& e = events[i];
        if (e.status == kSysex) {
            kept.push_back(i);
            continue;
        }
        if (e.status > kSysex) continue;  // meta events and sysex continuations
        const uint8_t kind = e.status & kMessageKindMask;
        if (kind == kNoteOff || kind == kNoteOn || kind == kKeyPressure) continue;
        const int slot = LastValueSlot(e);
        if (slot != kNotLastValue) {
            auto& seen = overridden[e.status & kChannelMask];
            if (seen[size_t(slot)]) continue;
            seen[size_t(slot)] = true;
        }
        kept.push_back(i);
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

}  // namespace engine
