// The WMA writer is a module loaded with the first WMA file: a program that
// never writes one never loads FFmpeg and its libraries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/audio_engine.h"
#include "tests/support/scratch_folder.h"

namespace {

std::string ReadAll(FILE* stream) {
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, stream)) > 0;) text.append(buffer, n);
    return text;
}

// The shared libraries this test program is linked with, as the dynamic
// loader resolves them at start (what ldd prints).
std::string LibrariesLoadedAtStart() {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return {};
    FILE* list = popen(("LD_TRACE_LOADED_OBJECTS=1 '" + std::string(self) + "'").c_str(), "r");
    if (!list) return {};
    std::string text = ReadAll(list);
    pclose(list);
    return text;
}

std::string MappedFiles() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str();
}

TEST(WmaModule, FfmpegIsNotLinkedButLoadedWithTheFirstWmaFile) {
    const std::string atStart = LibrariesLoadedAtStart();
    ASSERT_NE(atStart.find("libfluidsynth"), std::string::npos) << atStart;
    EXPECT_EQ(atStart.find("libavcodec"), std::string::npos) << atStart;
    EXPECT_EQ(atStart.find("libavformat"), std::string::npos) << atStart;

    testsupport::ScratchFolder folder;
    const uint32_t encoder = BASS_WMA_EncodeOpenFile(44100, 2, 0, 128000, folder.Path("song.wma").c_str());
    ASSERT_NE(encoder, 0u) << "error " << BASS_ErrorGetCode();
    EXPECT_NE(MappedFiles().find("libtonvale_wma.so"), std::string::npos);
    EXPECT_NE(MappedFiles().find("libavcodec"), std::string::npos);
    const short silence[2048] = {};
    EXPECT_TRUE(BASS_WMA_EncodeWrite(encoder, silence, sizeof silence));
    EXPECT_TRUE(BASS_WMA_EncodeClose(encoder));
}

}  // namespace
