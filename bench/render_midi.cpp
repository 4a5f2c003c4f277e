// Renders one MIDI file through the engine to an audio file the way a
// conversion does (10000-byte blocks, tempo scaled at every tempo event of
// the song, key sent to all 16 channels, the mixer for any output other than
// 44100 Hz stereo, the engine's encoders) and reports the speed.
//
//   render_midi --font FONT.sf2 --out OUT [--tempo PERCENT] [--key SEMITONES]
//               [--format wav|mp3|ogg|wma] [--rate HZ] [--channels 1|2]
//               [--bitrate KBPS] [--quality -1..10] FILE.mid
//
// MP3 and Ogg go through `lame` and `oggenc`, which must be in PATH.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio_engine.h"

namespace {

struct Options {
    std::string font, out, midi;
    int tempoPercent = 100;
    int key = 0;
    std::string format = "wav";
    int rate = 44100;
    int channels = 2;
    int bitrateKbps = 128;
    int quality = 3;
};

float tempoFactor = 1.0f;

void ScaleSongTempo(uint32_t, uint32_t channel, uint32_t, void*) {
    const uint32_t tempo = BASS_MIDI_StreamGetEvent(channel, 0, MIDI_EVENT_TEMPO);
    if (tempo != 0xFFFFFFFF)
        BASS_MIDI_StreamEvent(channel, 0, MIDI_EVENT_TEMPO, uint32_t(std::nearbyint(tempo * tempoFactor)));
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--font" && (v = value())) o.font = v;
        else if (a == "--out" && (v = value())) o.out = v;
        else if (a == "--tempo" && (v = value())) o.tempoPercent = std::atoi(v);
        else if (a == "--key" && (v = value())) o.key = std::atoi(v);
        else if (a == "--format" && (v = value())) o.format = v;
        else if (a == "--rate" && (v = value())) o.rate = std::atoi(v);
        else if (a == "--channels" && (v = value())) o.channels = std::atoi(v);
        else if (a == "--bitrate" && (v = value())) o.bitrateKbps = std::atoi(v);
        else if (a == "--quality" && (v = value())) o.quality = std::atoi(v);
        else if (!a.empty() && a[0] != '-' && o.midi.empty()) o.midi = a;
        else return false;
    }
    return !o.font.empty() && !o.out.empty() && !o.midi.empty() && o.tempoPercent >= 25 && o.tempoPercent <= 200 &&
           o.key >= -12 && o.key <= 12 && (o.format == "wav" || o.format == "mp3" || o.format == "ogg" || o.format == "wma") &&
           o.rate >= 8000 && o.rate <= 192000 && (o.channels == 1 || o.channels == 2) && o.bitrateKbps > 0 &&
           o.quality >= -1 && o.quality <= 10;
}

int Die(const char* what) {
    std::fprintf(stderr, "render_midi: %s (engine error %d)\n", what, BASS_ErrorGetCode());
    return 1;
}

// Opens the song with the tempo sync and key, as a conversion does.
uint32_t OpenSong(const Options& o) {
    const uint32_t stream = BASS_MIDI_StreamCreateFile(false, o.midi.c_str(), 0, 0, BASS_STREAM_DECODE, 0);
    if (!stream) return 0;
    tempoFactor = 100.0f / float(o.tempoPercent);
    BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO, uint32_t(std::nearbyint(500000 * tempoFactor)));
    BASS_ChannelSetSync(stream, BASS_SYNC_MIXTIME | BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO, ScaleSongTempo, nullptr);
    for (uint32_t channel = 0; channel < 16; ++channel)
        BASS_MIDI_StreamEvent(stream, channel, MIDI_EVENT_TRANSPOSE, uint32_t(100 + o.key));
    return stream;
}

uint32_t StartEncoder(uint32_t channel, const Options& o) {
    if (o.format == "wav") return BASS_Encode_Start(channel, o.out.c_str(), BASS_ENCODE_PCM, nullptr, nullptr);
    const std::string command = o.format == "mp3"
                                    ? "lame --silent -b " + std::to_string(o.bitrateKbps) + " - \"" + o.out + "\""
                                    : "oggenc -Q -q " + std::to_string(o.quality) + " - -o \"" + o.out + "\"";
    return BASS_Encode_StartToFile(channel, command.c_str(), o.out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: render_midi --font FONT.sf2 --out OUT [--tempo 25..200] [--key -12..12]\n"
                     "                   [--format wav|mp3|ogg|wma] [--rate HZ] [--channels 1|2]\n"
                     "                   [--bitrate KBPS] [--quality -1..10] FILE.mid\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!BASS_Init(0, 44100, 0, nullptr, nullptr)) return Die("cannot start the engine");
    const uint32_t font = BASS_MIDI_FontInit(o.font.c_str(), 0);
    if (!font) return Die("cannot load the soundfont");
    const BASS_MIDI_FONT fontSet{font, -1, 0};
    BASS_MIDI_StreamSetFonts(0, &fontSet, 1);

    const uint32_t source = OpenSong(o);
    if (!source) return Die("cannot open the MIDI file");
    const bool useMixer = o.rate != 44100 || o.channels == 1;
    uint32_t main = source;
    if (useMixer) {
        main = BASS_Mixer_StreamCreate(uint32_t(o.rate), uint32_t(o.channels), BASS_STREAM_DECODE);
        if (!main || !BASS_Mixer_StreamAddChannel(main, source, BASS_MIXER_DOWNMIX)) return Die("cannot make the mixer");
    }
    // WMA is written by its own encoder from the blocks read; the others are
    // fed by the reads themselves.
    const bool wma = o.format == "wma";
    const uint32_t wmaEncoder =
        wma ? BASS_WMA_EncodeOpenFile(uint32_t(o.rate), uint32_t(o.channels), 0, uint32_t(o.bitrateKbps) * 1000,
                                      o.out.c_str())
            : 0;
    if (wma ? !wmaEncoder : !StartEncoder(main, o)) {
        std::fprintf(stderr, "render_midi: %s\n", BASS_Encode_GetErrorText());
        return Die("cannot start the encoder");
    }

    static char block[10000];
    uint64_t bytes = 0;
    while (BASS_ChannelIsActive(main) != BASS_ACTIVE_STOPPED) {
        const uint32_t n = BASS_ChannelGetData(main, block, sizeof block);
        if (n == 0 || n == 0xFFFFFFFF) break;
        if (wma && !BASS_WMA_EncodeWrite(wmaEncoder, block, n)) return Die("cannot write the WMA file");
        bytes += n;
    }
    const bool encoded = wma ? BASS_WMA_EncodeClose(wmaEncoder) : BASS_Encode_Stop(main);
    if (!encoded) std::fprintf(stderr, "render_midi: %s\n", BASS_Encode_GetErrorText());
    BASS_StreamFree(main);
    if (useMixer) BASS_StreamFree(source);
    BASS_Free();
    if (!encoded) return Die("the output is not complete");

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double audio = double(bytes) / (double(o.rate) * 2 * o.channels);
    std::printf("%s %d Hz %d ch%s: audio %.3f s, wall %.3f s, %.1fx real time\n", o.format.c_str(), o.rate,
                o.channels, useMixer ? " (mixer)" : "", audio, wall, wall > 0 ? audio / wall : 0.0);
    return 0;
}
