// Renders one MIDI file through the engine to a WAV file the way a
// conversion does (10000-byte blocks, tempo scaled at every tempo event of
// the song, key sent to all 16 channels) and reports the speed.
//
//   render_midi --font FONT.sf2 --out OUT.wav [--tempo PERCENT] [--key SEMITONES] FILE.mid
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sndfile.h>

#include "engine/audio_engine.h"

namespace {

struct Options {
    std::string font, out, midi;
    int tempoPercent = 100;
    int key = 0;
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
        else if (!a.empty() && a[0] != '-' && o.midi.empty()) o.midi = a;
        else return false;
    }
    return !o.font.empty() && !o.out.empty() && !o.midi.empty() && o.tempoPercent >= 25 && o.tempoPercent <= 200 &&
           o.key >= -12 && o.key <= 12;
}

int Die(const char* what) {
    std::fprintf(stderr, "render_midi: %s (engine error %d)\n", what, BASS_ErrorGetCode());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: render_midi --font FONT.sf2 --out OUT.wav [--tempo 25..200] [--key -12..12] FILE.mid\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!BASS_Init(0, 44100, 0, nullptr, nullptr)) return Die("cannot start the engine");
    const uint32_t font = BASS_MIDI_FontInit(o.font.c_str(), 0);
    if (!font) return Die("cannot load the soundfont");
    const BASS_MIDI_FONT spec{font, -1, 0};
    BASS_MIDI_StreamSetFonts(0, &spec, 1);

    const uint32_t stream = BASS_MIDI_StreamCreateFile(false, o.midi.c_str(), 0, 0, BASS_STREAM_DECODE, 0);
    if (!stream) return Die("cannot open the MIDI file");
    tempoFactor = 100.0f / float(o.tempoPercent);
    BASS_MIDI_StreamEvent(stream, 0, MIDI_EVENT_TEMPO, uint32_t(std::nearbyint(500000 * tempoFactor)));
    BASS_ChannelSetSync(stream, BASS_SYNC_MIXTIME | BASS_SYNC_MIDI_EVENT, MIDI_EVENT_TEMPO, ScaleSongTempo, nullptr);
    for (uint32_t channel = 0; channel < 16; ++channel)
        BASS_MIDI_StreamEvent(stream, channel, MIDI_EVENT_TRANSPOSE, uint32_t(100 + o.key));

    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* wav = sf_open(o.out.c_str(), SFM_WRITE, &info);
    if (!wav) return Die("cannot create the output file");

    static char block[10000];
    uint64_t bytes = 0;
    for (;;) {
        const uint32_t n = BASS_ChannelGetData(stream, block, sizeof block);
        if (n == 0 || n == 0xFFFFFFFF) break;
        sf_write_short(wav, reinterpret_cast<short*>(block), n / 2);
        bytes += n;
    }
    sf_close(wav);
    BASS_StreamFree(stream);
    BASS_Free();

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double audio = double(bytes) / (44100.0 * 4);
    std::printf("audio %.3f s, wall %.3f s, %.1fx real time\n", audio, wall, wall > 0 ? audio / wall : 0.0);
    return 0;
}
