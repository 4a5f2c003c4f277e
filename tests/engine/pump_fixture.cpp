/*
 * Helpers for tests that pull decoded audio out of the engine. Open returns the decoding source
 * itself when the song's own format is asked for, and otherwise plugs it into a decoding mixer of
 * the wanted rate and channels. Pump reads either kind of handle block by block until it stops or
 * a byte limit is reached, and Free releases whatever Open made. The rest probes written files,
 * writes runnable scripts and byte files, and asks the system about child processes.
 */
#include "tests/engine/pump_fixture.h"

#include "tests/support/ffprobe.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace enginetest {

Conversion PumpTest::Open(const std::string& songPath, uint32_t rate, uint32_t channels) {
    // Only kRate stereo skips the mixer: asking for 22050 Hz mono, or kRate mono, goes through it,
    // and then source and main are different handles.
    if (rate != kRate || channels != 2) return OpenThroughMixer(songPath, rate, channels);
    Conversion c;
    c.rate = rate;
    c.channels = channels;
    c.source = c.main = OpenDecoding(songPath);
    return c;
}

Conversion PumpTest::OpenThroughMixer(const std::string& songPath, uint32_t rate, uint32_t channels) {
    Conversion c;
    c.rate = rate;
    c.channels = channels;
    c.source = OpenDecoding(songPath);
    c.main = BASS_Mixer_StreamCreate(rate, channels, BASS_STREAM_DECODE);
    EXPECT_NE(c.main, 0u) << BASS_ErrorGetCode();
    EXPECT_TRUE(BASS_Mixer_StreamAddChannel(c.main, c.source, BASS_MIXER_DOWNMIX)) << BASS_ErrorGetCode();
    return c;
}

uint64_t PumpTest::Pump(uint32_t main, uint64_t maxBytes, std::vector<int16_t>* audio) {
    // The caller's own: conversions may be pumped on several threads at once.
    std::vector<int16_t> block(kBlockBytes / 2);
    uint64_t total = 0;
    while (total < maxBytes && BASS_ChannelIsActive(main) != BASS_ACTIVE_STOPPED) {
        const uint32_t n = BASS_ChannelGetData(main, block.data(), kBlockBytes);
        // A return of 0 means nothing more came, and 0xFFFFFFFF is the error return; either one
        // ends the loop.
        if (n == 0 || n == 0xFFFFFFFF) break;
        // n counts bytes, so n / 2 is the number of 16-bit samples to keep.
        if (audio) audio->insert(audio->end(), block.begin(), block.begin() + n / 2);
        // The limit is checked only before each read, so total can pass maxBytes by up to one
        // block.
        total += n;
    }
    return total;
}

void PumpTest::ExpectWholeSongFile(const std::string& path, const std::string& codec, uint32_t rate,
                                         uint32_t channels) {
    const auto probed = testsupport::ProbeAudioFile(path);
    ASSERT_TRUE(probed) << path;
    EXPECT_EQ(probed->codecName, codec);
    EXPECT_EQ(probed->sampleRate, int(rate));
    EXPECT_EQ(probed->channels, int(channels));
    // The tolerance is one block of output in seconds: kBlockBytes bytes divided by 2 bytes per
    // sample, times channels, times rate.
    const double blockSeconds = double(kBlockBytes) / (2 * channels * rate);
    EXPECT_NEAR(probed->durationSeconds, kThreeTempoSongSeconds, blockSeconds);
    EXPECT_EQ(probed->errors, "");
}

void PumpTest::Free(const Conversion& c) {
    BASS_StreamFree(c.main);
    // When no mixer was made, main and source are one handle, and it is freed only once.
    if (c.source != c.main) BASS_StreamFree(c.source);
}

std::string PumpTest::WriteScript(const std::string& name, const std::string& body) {
    const std::string path = Path(name);
    WriteFileBytes(path, "#!/bin/sh\n" + body + "\n");
    // The owner gets read, write and execute rights, so the script can be run through its shebang
    // line.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool HasUnwaitedChildren() {
    siginfo_t info{};
    // WNOWAIT: look, but leave a finished child to whoever waits for it.
    const int result = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT);
    // ECHILD means this process has no children at all, so the answer is false; any other failure
    // counts as unwaited children.
    if (result < 0) return errno != ECHILD;
    return true;  // a child exists, finished (info.si_pid set) or still running
}

}  // namespace enginetest
