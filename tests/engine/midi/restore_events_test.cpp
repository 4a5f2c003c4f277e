// Restoring a song's state at a point sends only what still counts there,
// and leaves the synthesizer exactly as replaying every message would.
#include <gtest/gtest.h>

#include <memory>

#include "midi/midi_bytes.h"
#include "midi/restore_events.h"
#include "synth/fluid_settings.h"
#include "tests/engine/engine_fixture.h"

using namespace enginetest;
using testsupport::MidiFile;

namespace {

using Synth = std::unique_ptr<fluid_synth_t, engine::FluidSynthDeleter>;

// Adds a 660 Hz sample and offers it as program 1 in bank 0 and in bank 2, so the song's program
// changes and bank select land on presets that exist.
class RestoreEventsTest : public EngineTest {
protected:
    RestoreEventsTest() {
        testsupport::SineSample high;
        high.frequency = 660;
        const int sample = fontSpec_.AddSample(high);
        fontSpec_.AddPreset("High", 0, 1, {{sample, 0, 127}});
        fontSpec_.AddPreset("Bank 2", 2, 1, {{sample, 0, 127}});
    }

    // Each synth loads test.sf2 with presets reassigned on all channels; a failed load is
    // recorded, but the synth is still returned.
    Synth NewLoadedSynth() {
        Synth synth(engine::NewSynth(kRate));
        EXPECT_NE(fluid_synth_sfload(synth.get(), Path("test.sf2").c_str(), 1), FLUID_FAILED);
        return synth;
    }

    // Replays one stored event into FluidSynth; notes and anything other than control, program,
    // pressure, bend and sysex are dropped.
    static void Send(fluid_synth_t* synth, const engine::MidiSong& song, const engine::MidiEvent& e) {
        const int channel = e.status & engine::kChannelMask;
        switch (e.status & engine::kMessageKindMask) {
        case engine::kControlChange: fluid_synth_cc(synth, channel, e.data1, e.data2); break;
        case engine::kProgramChange: fluid_synth_program_change(synth, channel, e.data1); break;
        case engine::kChannelPressure: fluid_synth_channel_pressure(synth, channel, e.data1); break;
        // data1 holds the low 7 bits and data2 the high 7 bits: 0x7F and 0x7F give 16383.
        case engine::kPitchBend: fluid_synth_pitch_bend(synth, channel, e.data1 | e.data2 << 7); break;
        default:
            if (e.status == engine::kSysex) {
                const char* data = reinterpret_cast<const char*>(song.payload.data() + e.offset);
                // FluidSynth takes the message without its closing 0xF7, so it is cut off when
                // present, e.g. the 5 stored bytes of General MIDI on become 4; an empty payload
                // is sent with length 0.
                const int length = int(e.length) - (e.length && uint8_t(data[e.length - 1]) == 0xF7 ? 1 : 0);
                fluid_synth_sysex(synth, data, length, nullptr, nullptr, nullptr, 0);
            }
        }
    }

    // Channel state FluidSynth reports, and the sound of one note on each channel afterwards.
    static std::vector<int> State(fluid_synth_t* synth) {
        // Per channel: 128 controller values, then bend, bend range, bank and program, 132 values
        // in all; the font id is read but not kept.
        std::vector<int> state;
        for (int channel = 0; channel < 16; ++channel) {
            for (int controller = 0; controller < 128; ++controller) {
                int value = 0;
                fluid_synth_get_cc(synth, channel, controller, &value);
                state.push_back(value);
            }
            int bend = 0, range = 0, font = 0, bank = 0, program = 0;
            fluid_synth_get_pitch_bend(synth, channel, &bend);
            fluid_synth_get_pitch_wheel_sens(synth, channel, &range);
            fluid_synth_get_program(synth, channel, &font, &bank, &program);
            state.insert(state.end(), {bend, range, bank, program});
        }
        return state;
    }
    // Starts A4 on every channel, so it changes the synth and must run after State.
    static std::vector<float> Sound(fluid_synth_t* synth) {
        for (int channel = 0; channel < 16; ++channel) fluid_synth_noteon(synth, channel, 69, 100);
        std::vector<float> out(4096 * 2);
        // Renders 4096 stereo frames into one buffer, left on even and right on odd indices.
        fluid_synth_write_float(synth, 4096, out.data(), 0, 2, out.data(), 1, 2);
        return out;
    }
};

TEST_F(RestoreEventsTest, TheStateAtAPointIsAsAfterEveryMessage) {
    MidiFile file(1, 480);
    auto& t = file.AddTrack();
    // 480 steps of 10 ticks cycle channels 0, 1, 2, each setting volume, pan and bend, e.g. tick
    // 1300 is step 130 on channel 1 with volume 2, pan 125 and bend 3900; a note every 480 ticks.
    for (uint32_t tick = 0; tick < 4800; tick += 10) {
        const uint8_t channel = uint8_t(tick / 10 % 3);
        t.At(tick).Control(channel, 7, uint8_t(tick / 10 % 128)).Control(channel, 10, uint8_t(127 - tick / 10 % 128));
        t.PitchBend(channel, uint16_t(tick * 3 % 16384));
        if (tick % 480 == 0) t.Note(channel, 60, 90, 100);
    }
    t.At(4800).EndOfTrack();
    // A pitch bend range through RPN 0, then RPN null; a bank select read by a later program change.
    auto& u = file.AddTrack();
    u.At(1000).Control(1, 101, 0).Control(1, 100, 0).Control(1, 6, 12).Control(1, 101, 127).Control(1, 100, 127);
    u.At(1100).Control(1, 6, 3);  // data entry with no parameter selected: ignored
    u.At(1200).Control(2, 0, 2).Program(2, 0).At(1300).Program(2, 1);
    u.At(1400).Control(0, 11, 40).Control(0, 121, 0);  // reset all controllers: expression back to full
    u.At(1500).Program(0, 1).At(1600).Program(0, 0).Control(0, 1, 90);
    u.At(1700).Sysex({0x7E, 0x7F, 0x09, 0x01, 0xF7});  // General MIDI on
    u.At(1800).Control(0, 7, 100).EndOfTrack();
    engine::MidiSong song;
    const std::string path = WriteSong(file);
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    // Reads the file back through the engine's parser, giving the event list EventsToRestore works
    // on.
    ASSERT_EQ(engine::ReadMidi(bytes.data(), bytes.size(), song), engine::MidiReadResult::Ok);

    // Targets fall just after each step of the second track, and late in the song, where most
    // messages are superseded.
    for (const uint32_t tick : {0u, 1050u, 1350u, 1450u, 1750u, 4000u}) {
        SCOPED_TRACE(tick);
        size_t end = 0;
        while (end < song.events.size() && song.events[end].tick < tick) ++end;
        Synth everything = NewLoadedSynth(), restored = NewLoadedSynth();
        size_t messages = 0;
        for (size_t i = 0; i < end; ++i) {
            const uint8_t kind = song.events[i].status & engine::kMessageKindMask;
            // Reference replay: every non-note message before the target, counted for the ratio
            // below.
            if (song.events[i].status > engine::kSysex || kind == engine::kNoteOn || kind == engine::kNoteOff) continue;
            Send(everything.get(), song, song.events[i]);
            ++messages;
        }
        // Indices of the events still in force, sent in the order returned.
        const std::vector<size_t> kept = engine::EventsToRestore(song.events, end);
        for (size_t i : kept) Send(restored.get(), song, song.events[i]);

        EXPECT_EQ(State(restored.get()), State(everything.get()));
        // Beyond the reported state, the rendered notes must match bit for bit.
        EXPECT_TRUE(Sound(restored.get()) == Sound(everything.get()));
        if (tick == 4000) {
            // Track 0 alone sends 1200 messages before tick 4000, so about 60 kept events at most.
            EXPECT_LT(kept.size() * 20, messages) << "nothing was left out";
        }
    }
}

}  // namespace
