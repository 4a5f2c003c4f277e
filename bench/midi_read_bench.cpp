// Reading a typical 200 KB multi-track song: the timing-only reader measures
// song lengths for the file list, so it has to stay well under a millisecond,
// and so does measuring through the engine's interface.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/audio_engine.h"
#include "midi/midi_file_reader.h"
#include "tests/support/midi_builder.h"

namespace {

// 16 tracks of notes, controllers and pitch bends in running status, tempo
// changes in track 0, and some lyrics: about 200 KB.
const std::vector<uint8_t>& TypicalSong() {
    static const std::vector<uint8_t> bytes = [] {
        testsupport::MidiFile file(1, 480);
        testsupport::MidiTrack& conductor = file.AddTrack();
        conductor.TrackName("Benchmark song");
        for (uint32_t bar = 0; bar < 200; ++bar) conductor.At(bar * 1920).Tempo(500000 + bar * 100).Text("la");
        for (uint8_t channel = 0; channel < 15; ++channel) {
            testsupport::MidiTrack& track = file.AddTrack().UseRunningStatus();
            track.Program(channel, channel);
            for (uint32_t step = 0; step < 1600; ++step) {
                track.At(step * 240).Note(channel, uint8_t(40 + (step * 7 + channel) % 48), 100, 200);
                if (step % 4 == 0) track.Control(channel, 1, uint8_t(step % 128));
                if (step % 8 == 0) track.PitchBend(channel, uint16_t(8192 + step % 512));
            }
        }
        return file.Build();
    }();
    return bytes;
}

void ReadTiming(benchmark::State& state) {
    const std::vector<uint8_t>& song = TypicalSong();
    engine::MidiSong result;
    for (auto _ : state) {
        if (engine::ReadMidiTiming(song.data(), song.size(), result) != engine::MidiReadResult::Ok)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(result.endTick);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(song.size()));
    state.counters["file_bytes"] = double(song.size());
}
BENCHMARK(ReadTiming)->Unit(benchmark::kMicrosecond);

void ReadEverything(benchmark::State& state) {
    const std::vector<uint8_t>& song = TypicalSong();
    engine::MidiSong result;
    for (auto _ : state) {
        if (engine::ReadMidi(song.data(), song.size(), result) != engine::MidiReadResult::Ok)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(result.events.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(song.size()));
    state.counters["events"] = double(result.events.size());
}
BENCHMARK(ReadEverything)->Unit(benchmark::kMicrosecond);

// What the file list does for each file: open a decoding stream on the file,
// ask its length in seconds, free it.
void MeasureLengthThroughTheEngine(benchmark::State& state) {
    const std::string path = std::filesystem::temp_directory_path() / "tonvale-measure-bench.mid";
    testsupport::WriteBytes(path, TypicalSong());
    BASS_Init(0, 44100, 0, nullptr, nullptr);
    for (auto _ : state) {
        const uint32_t stream = BASS_MIDI_StreamCreateFile(false, path.c_str(), 0, 0, BASS_STREAM_DECODE, 0);
        if (!stream) state.SkipWithError("cannot open the song");
        benchmark::DoNotOptimize(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream)));
        BASS_StreamFree(stream);
    }
    BASS_Free();
    std::filesystem::remove(path);
}
BENCHMARK(MeasureLengthThroughTheEngine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
