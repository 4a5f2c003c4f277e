// Feeds arbitrary bytes to the SF3 unpacking as a font file and checks what
// every unpacked font must be: a plain SoundFont 2.01 whose layout holds
// together, with as many sample headers as its source and no compressed
// sample left. Any violation aborts so that libFuzzer keeps the input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "engine/audio_engine.h"
#include "tests/fuzz/fuzz_input_file.h"
#include "sfloader/sf3_unpack.h"
#include "sfloader/soundfont_layout.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of this process's own for the unpacked fonts, in the temporary
// folder (scripts/fuzz gives it one of its own and removes it afterwards:
// libFuzzer may end the process without running destructors).
std::string TargetFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sf3fuzz-XXXXXX").string();
    Require(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string target = TargetFolder() + "/unpacked.sf2";
    const MemoryFile source(data, size);
    const int result = engine::UnpackSoundFont(source.Path(), target);
    Require(result == BASS_OK || result == BASS_ERROR_FILEFORM || result == BASS_ERROR_MEM,
            "an unpacking fails only for the font's sake");
    if (result != BASS_OK) {
        Require(!std::filesystem::exists(target), "a failed unpacking leaves no target");
        return 0;
    }

    engine::SoundFontLayout sourceLayout, unpackedLayout;
    Require(engine::ParseSoundFontLayout({data, size}, sourceLayout) == BASS_OK, "the source's layout holds");
    const std::vector<uint8_t> unpacked = ReadAll(target);
    std::filesystem::remove(target);
    Require(engine::ParseSoundFontLayout(unpacked, unpackedLayout) == BASS_OK, "the unpacked layout holds");
    Require(!unpackedLayout.HasVorbisSamples(), "no compressed sample is left");
    Require(unpackedLayout.samples.size() == sourceLayout.samples.size(), "every sample header is kept");
    if (sourceLayout.versionMajor == 2 && !sourceLayout.HasVorbisSamples()) {
        Require(unpacked == std::vector<uint8_t>(data, data + size), "a plain font is copied as it is");
        return 0;
    }
    Require(unpackedLayout.versionMajor == 2 && unpackedLayout.versionMinor == 1, "the unpacked font is 2.01");
    const size_t smplWords = unpackedLayout.smpl.size / 2;
    for (const engine::SampleHeader& h : unpackedLayout.samples) {
        if (h.IsRom()) continue;
        Require(h.end <= smplWords, "samples lie inside smpl");
        Require(h.loopStart >= h.start && h.loopEnd <= h.end + 46, "loops lie on their sample");
    }
    return 0;
}
