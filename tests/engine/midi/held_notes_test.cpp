// Which notes are still sounding at a point of a song: pressed keys, and
// released ones the sustain pedal keeps.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "midi/held_notes.h"
#include "tests/support/midi_builder.h"

using engine::HeldNote;
using testsupport::MidiFile;
using testsupport::MidiTrack;

namespace {

// channel, key, velocity, held by the pedal only
using Held = std::tuple<int, int, int, bool>;

// One song prefix and the notes expected to sound at tick 1000.
struct HeldCase {
    const char* name;
    std::function<void(MidiTrack&)> events;  // up to tick 1000
    std::vector<Held> expected;              // at tick 1000, in the order struck
};

// Lets googletest name the case in failure messages.
std::ostream& operator<<(std::ostream& os, const HeldCase& c) { return os << c.name; }

class NotesHeld : public ::testing::TestWithParam<HeldCase> {};

// One track at 480 ticks per quarter note.
TEST_P(NotesHeld, AtTheEndOfTheEventsSoFar) {
    MidiFile file(1, 480);
    auto& track = file.AddTrack();
    GetParam().events(track);
    // A note struck after the point does not count.
    track.At(1000).NoteOn(3, 80, 90).At(1200).EndOfTrack();
    engine::MidiSong song;
    const auto bytes = file.Build();
    ASSERT_EQ(engine::ReadMidi(bytes.data(), bytes.size(), song), engine::MidiReadResult::Ok);
    // `before` is the number of events earlier than tick 1000, the point at which NotesHeldAfter
    // reports.
    size_t before = 0;
    while (before < song.events.size() && song.events[before].tick < 1000) ++before;

    std::vector<Held> held;
    for (const HeldNote& n : engine::NotesHeldAfter(song, before))
        held.emplace_back(n.channel, n.key, n.velocity, n.pedalOnly);
    EXPECT_EQ(held, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Songs, NotesHeld,
    ::testing::Values(
        HeldCase{"pressed keys in the order struck",
                 [](MidiTrack& t) { t.At(10).NoteOn(2, 70, 50).At(20).NoteOn(0, 60, 100).At(30).NoteOn(0, 40, 30); },
                 {{2, 70, 50, false}, {0, 60, 100, false}, {0, 40, 30, false}}},
        HeldCase{"released keys and note-on at velocity 0 end notes",
                 [](MidiTrack& t) {
                     // A note-on at velocity 0 (0x90 is note-on, channel 0) ends key 62 like a
                     // note-off.
                     t.At(10).NoteOn(0, 60, 100).NoteOn(0, 62, 100).At(20).NoteOff(0, 60).Raw({0x90, 62, 0});
                 },
                 {}},
        HeldCase{"a key struck again keeps its latest velocity",
                 [](MidiTrack& t) { t.At(10).NoteOn(0, 60, 100).At(20).NoteOn(0, 60, 40); },
                 {{0, 60, 40, false}}},
        HeldCase{"the pedal keeps released keys of its channel",
                 [](MidiTrack& t) {
                     // The pedal is down on channel 0 only, so the released channel 1 key ends.
                     t.At(10).Control(0, 64, 127).NoteOn(0, 60, 100).NoteOn(1, 61, 90).At(20).NoteOff(0, 60).NoteOff(1, 61);
                 },
                 {{0, 60, 100, true}}},
        HeldCase{"lifting the pedal ends what it kept, not what is pressed",
                 [](MidiTrack& t) {
                     // A pedal value of 100 counts as down and 10 as up; key 64 is still pressed,
                     // so it stays, no longer marked pedal-only.
                     t.At(10).Control(0, 64, 100).NoteOn(0, 60, 100).NoteOn(0, 64, 80).At(20).NoteOff(0, 60);
                     t.At(30).Control(0, 64, 10);
                 },
                 {{0, 64, 80, false}}},
        HeldCase{"reset all controllers lifts the pedal",
                 [](MidiTrack& t) {
                     // Controller 121 lifts the pedal, ending the kept key.
                     t.At(10).Control(0, 64, 127).NoteOn(0, 60, 100).At(20).NoteOff(0, 60).At(30).Control(0, 121, 0);
                 },
                 {}},
        HeldCase{"all notes off releases, the pedal still keeps them",
                 [](MidiTrack& t) {
                     t.At(10).NoteOn(0, 60, 100).NoteOn(1, 61, 100).Control(1, 64, 127).At(20);
                     // Controller 123 on both channels at tick 20; only channel 1, pedal down,
                     // keeps its key.
                     t.Control(0, 123, 0).Control(1, 123, 0);
                 },
                 {{1, 61, 100, true}}},
        HeldCase{"all sound off ends even what the pedal keeps",
                 [](MidiTrack& t) {
                     // Controller 120 ends the note the pedal held.
                     t.At(10).Control(0, 64, 127).NoteOn(0, 60, 100).At(20).NoteOff(0, 60).Control(0, 120, 0);
                 },
                 {}}));

}  // namespace
