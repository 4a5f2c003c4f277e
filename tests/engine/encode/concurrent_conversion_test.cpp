// Several conversions at once, each on a thread of its own, as a batch runs
// them: every one with its own stream, synthesizer and encoder, the
// engine's one font shared. Each file is byte for byte the one the same
// conversion writes alone.
#include <thread>
#include <vector>

#include "tests/engine/pump_fixture.h"

namespace enginetest {
namespace {

class ConcurrentConversion : public PumpTest {
protected:
    struct Job {
        std::string song;
        uint32_t rate;
        uint32_t channels;
        int semitones;
    };

    void Convert(const Job& job, const std::string& out) {
        const Conversion c = Open(job.song, job.rate, job.channels);
        ASSERT_TRUE(BASS_MIDI_StreamSetThreads(c.source, 1));
        for (uint32_t channel = 0; channel < 16; ++channel)
            BASS_MIDI_StreamEvent(c.source, channel, MIDI_EVENT_TRANSPOSE, uint32_t(100 + job.semitones));
        ASSERT_NE(BASS_Encode_Start(c.main, out.c_str(), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
        Pump(c.main);
        EXPECT_TRUE(BASS_Encode_Stop(c.main));
        Free(c);
    }
};

TEST_F(ConcurrentConversion, SideBySideEachFileIsTheOneWrittenAlone) {
    testsupport::MidiFile threeTempo = ThreeTempoSong(), steady = SteadySong(3), many = testsupport::ManyTempoSong();
    const std::vector<Job> jobs = {
        {WriteSong(threeTempo, "three.mid"), 44100, 2, 0},
        {WriteSong(steady, "steady.mid"), 22050, 1, 5},
        {WriteSong(many, "many.mid"), 32000, 2, -7},
        {Path("three.mid"), 48000, 2, 12},
    };
    for (size_t i = 0; i < jobs.size(); ++i) Convert(jobs[i], Path("alone" + std::to_string(i) + ".wav"));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < jobs.size(); ++i)
        threads.emplace_back([&, i] { Convert(jobs[i], Path("together" + std::to_string(i) + ".wav")); });
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string alone = ReadFileBytes(Path("alone" + std::to_string(i) + ".wav"));
        EXPECT_GT(alone.size(), 44u);
        EXPECT_TRUE(alone == ReadFileBytes(Path("together" + std::to_string(i) + ".wav")));
    }
}

}  // namespace
}  // namespace enginetest
