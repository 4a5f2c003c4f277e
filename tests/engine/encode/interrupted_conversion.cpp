// A conversion for the crash tests to kill: converts a song into one file
// through the engine's calls, as the program does, and stops itself with
// SIGSTOP at the moment its argument names, so that the test that started
// it can kill it exactly there.
//
//   interrupted_conversion FORMAT FONT SONG OUT MOMENT [no-unnamed-files]
//
// FORMAT: wav, mp3, ogg, wma, flac or opus. MOMENT: before-first-block, mid-song,
// before-link (the file complete, still without a name), before-rename (the
// file complete under its partial name) or none. no-unnamed-files: every
// O_TMPFILE open fails as on a file system without unnamed files. Exits 0
// when the conversion succeeded.
//
// The last two moments lie inside the engine: this program interposes the
// C library's linkat, renameat and openat (exported to the WMA module too)
// and stops in them before passing the call on.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/audio_engine.h"

namespace {

// Set once by main before the engine runs, read by the interposed calls.
const char* stopMoment = "";
bool noUnnamedFiles = false;

void StopAt(const char* moment) {
    if (std::strcmp(moment, stopMoment) == 0) raise(SIGSTOP);
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int OpenAt(const char* name, int folder, const char* path, int flags, va_list arguments) {
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
    if (noUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return Next<int (*)(int, const char*, int, ...)>(name)(folder, path, flags, mode);
}

}  // namespace

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    StopAt("before-link");
    return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromFolder, from, toFolder, to, flags);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    StopAt("before-rename");
    return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = OpenAt("openat", folder, path, flags, arguments);
    va_end(arguments);
    return fd;
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = OpenAt("openat64", folder, path, flags, arguments);
    va_end(arguments);
    return fd;
}

namespace {

constexpr uint32_t kBlockBytes = 10000;
constexpr int kBlocksBeforeMidSong = 5;

int Fail(const char* what) {
    std::fprintf(stderr, "%s failed: engine error %d %s\n", what, BASS_ErrorGetCode(), BASS_Encode_GetErrorText());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s FORMAT FONT SONG OUT MOMENT [no-unnamed-files]\n", argv[0]);
        return 2;
    }
    const std::string format = argv[1];
    const std::string out = argv[4];
    stopMoment = argv[5];
    noUnnamedFiles = argc > 6 && std::strcmp(argv[6], "no-unnamed-files") == 0;

    if (!BASS_Init(0, 44100, 0, nullptr, nullptr)) return Fail("BASS_Init");
    const uint32_t font = BASS_MIDI_FontInit(argv[2], 0);
    const BASS_MIDI_FONT fonts{font, -1, 0};
    if (!font || !BASS_MIDI_StreamSetFonts(0, &fonts, 1)) return Fail("loading the font");
    // Opus is written at 48 kHz only.
    const uint32_t rate = format == "opus" ? 48000 : 0;
    const uint32_t stream = BASS_MIDI_StreamCreateFile(false, argv[3], 0, 0, BASS_STREAM_DECODE, rate);
    if (!stream) return Fail("opening the song");

    uint32_t wma = 0;
    if (format == "wma") {
        wma = BASS_WMA_EncodeOpenFile(44100, 2, 0, 128000, out.c_str());
        if (!wma) return Fail("BASS_WMA_EncodeOpenFile");
    } else if (format == "wav") {
        if (!BASS_Encode_Start(stream, out.c_str(), BASS_ENCODE_PCM, nullptr, nullptr)) return Fail("BASS_Encode_Start");
    } else if (format == "flac" || format == "opus") {
        const uint32_t flags = format == "flac" ? BASS_ENCODE_FLAC : BASS_ENCODE_OPUS;
        const uint32_t bitrate = format == "opus" ? 96000 : 0;
        if (!BASS_Encode_StartFile(stream, out.c_str(), flags, bitrate, nullptr)) return Fail("BASS_Encode_StartFile");
    } else {
        const std::string command =
            format == "mp3" ? "lame -b 128 - \"" + out + "\"" : "oggenc -q 3 - -o \"" + out + "\"";
        if (!BASS_Encode_StartToFile(stream, command.c_str(), out.c_str())) return Fail("BASS_Encode_StartToFile");
    }

    StopAt("before-first-block");
    char block[kBlockBytes];
    for (int blocks = 1;; ++blocks) {
        const uint32_t n = BASS_ChannelGetData(stream, block, kBlockBytes);
        if (n == BASS_FAILED32) return Fail("BASS_ChannelGetData");
        if (n == 0) break;
        if (wma && !BASS_WMA_EncodeWrite(wma, block, n)) return Fail("BASS_WMA_EncodeWrite");
        if (blocks == kBlocksBeforeMidSong) StopAt("mid-song");
    }
    if (wma ? !BASS_WMA_EncodeClose(wma) : !BASS_Encode_Stop(stream)) return Fail("completing the file");
    BASS_StreamFree(stream);
    BASS_Free();
    return 0;
}
