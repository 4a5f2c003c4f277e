/*
 * Replays the channel messages among a song's first events to find which keys still sound. Each of
 * the 16 channels keeps a state per key (silent, pressed, or held only by the sustain pedal),
 * moved by note-ons, note-offs and the pedal, reset and all-off controllers; then every key that
 * is not silent is collected and ordered by the index of its note-on.
 */
#include "midi/held_notes.h"

#include <algorithm>
#include <array>

#include "midi/midi_bytes.h"

namespace engine {

namespace {

// Pedal values 64 to 127 press it; 63 or less lifts it.
constexpr uint8_t kPedalDownFrom = 64;

enum class KeyState : uint8_t { Silent, Pressed, Pedalled };

struct Key {
    KeyState state = KeyState::Silent;
    uint8_t velocity = 0;
    size_t struckAt = 0;  // index of its note-on, to keep the order of striking
};

struct ChannelNotes {
    std::array<Key, 128> keys{};
    bool pedalDown = false;

    void Release(uint8_t key) {
        Key& k = keys[key];
        // Only a pressed key changes: a note-off for a silent or already pedalled key does
        // nothing.
        if (k.state == KeyState::Pressed) k.state = pedalDown ? KeyState::Pedalled : KeyState::Silent;
    }
    void LiftPedal() {
        pedalDown = false;
        for (Key& k : keys)
            if (k.state == KeyState::Pedalled) k.state = KeyState::Silent;
    }
    void Silence() {
        for (Key& k : keys) k.state = KeyState::Silent;
    }
};

}  // namespace

std::vector<HeldNote> NotesHeldAfter(const MidiSong& song, size_t eventCount) {
    std::array<ChannelNotes, 16> channels{};
    // A count beyond the song's end is clamped, so it reads the whole song.
    const size_t end = std::min(eventCount, song.events.size());
    for (size_t i = 0; i < end; ++i) {
        const MidiEvent& e = song.events[i];
        // Sysex and meta events carry no channel and are skipped.
        if (e.status >= kSysex) continue;
        ChannelNotes& c = channels[e.status & kChannelMask];
        const uint8_t key = e.data1 & 127;
        switch (e.status & kMessageKindMask) {
        case kNoteOn:
            if (e.data2 != 0) {
                // A key struck again is overwritten, so it appears once, with its later velocity
                // and index.
                c.keys[key] = Key{KeyState::Pressed, e.data2, i};
                break;
            }
            // A note-on of velocity 0 is a note-off.
            [[fallthrough]];
        case kNoteOff: c.Release(key); break;
        case kControlChange:
            if (e.data1 == kSustainPedal) {
                if (e.data2 >= kPedalDownFrom) c.pedalDown = true;
                else c.LiftPedal();
            } else if (e.data1 == kResetAllControllers) {
                c.LiftPedal();
            } else if (e.data1 == kAllSoundOff) {
                c.Silence();
            } else if (e.data1 == kAllNotesOff) {
                // Like a release of every key: the pedal still holds them.
                for (uint8_t k = 0; k < 128; ++k) c.Release(k);
            }
            break;
        }
    }
    std::vector<HeldNote> held;
    for (uint8_t ch = 0; ch < 16; ++ch)
        for (uint8_t key = 0; key < 128; ++key) {
            const Key& k = channels[ch].keys[key];
            if (k.state != KeyState::Silent)
                held.push_back(HeldNote{ch, key, k.velocity, k.state == KeyState::Pedalled, k.struckAt});
        }
    // Every struckAt is a distinct event index, so the order is total.
    std::sort(held.begin(), held.end(), [](const HeldNote& a, const HeldNote& b) { return a.struckAt < b.struckAt; });
    return held;
}

}  // namespace engine
