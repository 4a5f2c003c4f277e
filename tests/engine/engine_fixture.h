// A started engine (no output device) with the standard sine-wave test font as
// the default, plus helpers to write songs and render streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio_engine.h"
#include "tests/support/midi_builder.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sf2_builder.h"

namespace enginetest {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kBytesPerSecond = kRate * 4;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh folder per test, removed afterwards.
    const std::string& Dir() const { return folder_.Dir(); }
    std::string Path(const std::string& name) const { return folder_.Path(name); }
    // Its entries, sorted (to see that nothing was left behind).
    std::vector<std::string> FolderEntries() const { return folder_.Entries(); }
    std::string WriteSong(testsupport::MidiFile& song, const std::string& name = "song.mid");
    std::string WriteFont(const testsupport::Sf2Builder& font, const std::string& name);

    // A decoding stream of the file with the default font; fails the test on error.
    uint32_t OpenDecoding(const std::string& path);
    // Reads the stream in 10000-byte blocks to its end.
    std::vector<int16_t> RenderAll(uint32_t stream);
    // Reads `seconds` of audio (or less at the end).
    std::vector<int16_t> RenderSeconds(uint32_t stream, double seconds);

    // The test font: a 440 Hz sine on key 69 (bank 0 program 0) and a drum kit.
    testsupport::Sf2Builder fontSpec_ = testsupport::Sf2Builder::Standard();
    uint32_t font_ = 0;
    virtual int Device() const { return 0; }

private:
    testsupport::ScratchFolder folder_{"tonvale-engine"};
};

// Left channel as floats in -1..1.
std::vector<float> Left(const std::vector<int16_t>& stereo, size_t fromFrame = 0, size_t frames = SIZE_MAX);
double Seconds(const std::vector<int16_t>& stereo);

}  // namespace enginetest
