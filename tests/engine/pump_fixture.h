// Opens and pumps streams the way a conversion does: a MIDI decoding stream,
// read directly at 44100 Hz stereo or through a mixer for any other output,
// in 10000-byte blocks. Also writes small shell scripts that stand in for
// external encoders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "tests/support/test_songs.h"

namespace enginetest {

constexpr uint32_t kBlockBytes = 10000;

using testsupport::kThreeTempoSongSeconds;
using testsupport::SteadySong;
using testsupport::ThreeTempoSong;

struct Conversion {
    uint32_t main = 0;    // the channel that is read: the stream or the mixer
    uint32_t source = 0;  // the MIDI stream (the same as main on the direct path)
    uint32_t rate = 0;
    uint32_t channels = 0;
    bool throughMixer() const { return main != source; }
};

class PumpTest : public EngineTest {
protected:
    // The direct path for 44100 Hz stereo, the mixer path for anything else.
    Conversion Open(const std::string& songPath, uint32_t rate, uint32_t channels);
    // The mixer path whatever the format.
    Conversion OpenThroughMixer(const std::string& songPath, uint32_t rate, uint32_t channels);
    // Reads `main` in 10000-byte blocks until it ends or `maxBytes` were read;
    // the audio read is appended to `audio` when given. Returns the bytes read.
    uint64_t Pump(uint32_t main, uint64_t maxBytes = UINT64_MAX, std::vector<int16_t>* audio = nullptr);
    void Free(const Conversion& c);
    // ffprobe finds `codec` at `rate` and `channels`, lasting the three-tempo
    // song's length within one 10000-byte block, without errors.
    void ExpectWholeSongFile(const std::string& path, const std::string& codec, uint32_t rate, uint32_t channels);

    // An executable /bin/sh script in the test's folder.
    std::string WriteScript(const std::string& name, const std::string& body);
};

// Reads a whole file; empty when it cannot.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Whether this process has a child, running or ended, that nobody waited for. Reaps none.
bool HasUnwaitedChildren();

}  // namespace enginetest
