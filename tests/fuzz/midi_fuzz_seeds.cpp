// Writes a few small, valid MIDI files into a folder as the fuzzer's
// starting corpus: each format, SMPTE timing, running status, sysex, texts
// and an RMID wrapping with an INFO list.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/midi_builder.h"

using testsupport::MidiFile;

namespace {

// Wraps a standard MIDI file in a RIFF container: "RIFF", the size, then a body of "RMID", a LIST
// chunk and a "data" chunk that holds the file.
std::vector<uint8_t> RmidWithInfo(const std::vector<uint8_t>& smf) {
    auto le32 = [](std::vector<uint8_t>& out, uint32_t v) {
        // Little-endian, lowest byte first: 0x00000130 becomes 30 01 00 00.
        for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
    };
    std::vector<uint8_t> body = {'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T'};
    const std::string info = "INFOINAM\x05\0\0\0Title";
    le32(body, uint32_t(info.size()));
    body.insert(body.end(), info.begin(), info.end());
    body.push_back(0);  // pad of the odd-sized INAM chunk
    body.insert(body.end(), {'d', 'a', 't', 'a'});
    // The data chunk's size is the file's unpadded length; a 37-byte file records 37 and then gets
    // one zero byte appended.
    le32(body, uint32_t(smf.size()));
    body.insert(body.end(), smf.begin(), smf.end());
    if (smf.size() & 1) body.push_back(0);
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after the size field, including "RMID" and any padding.
    le32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace

// Returns 2 on a wrong argument count and 1 if any builder or write throws. Seeds already written
// stay in the folder.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // The folder must already exist; a slash is appended so that each seed's name can be joined to
    // it.
    const std::string dir = std::string(argv[1]) + "/";
    try {
        MidiFile f0(0, 96);
        f0.AddTrack().UseRunningStatus().TrackName("Seed").Program(0, 1).Note(0, 60, 100, 48).Note(0, 64, 90, 24)
            .Wait(48).PitchBend(0, 9000).Control(0, 7, 100);
        f0.Write(dir + "format0_running_status.mid");

        MidiFile f1(1, 480);
        f1.AddTrack().Text("Title").Tempo(500000).At(960).Tempo(400000);
        f1.AddTrack().Sysex({0x7E, 0x7F, 0x09, 0x01, 0xF7}).Note(0, 60, 100, 240).At(480).Note(1, 62, 80, 240);
        // Raw bytes go into the track as given: an F7-led event and a bare channel message. A
        // sequencer-specific meta event follows them.
        f1.AddTrack().Raw({0xF7, 0x02, 0x43, 0x12}).At(100).Raw({0xD0, 0x40}).Meta(0x7F, "xyz");
        f1.Write(dir + "format1_tempo_sysex.mid");

        MidiFile f2(2, 96);
        f2.AddTrack().Note(0, 60, 100, 96);
        f2.AddTrack().Tempo(300000).Note(0, 62, 100, 48);
        f2.Write(dir + "format2.mid");

        MidiFile smpte(0, 0xE728);
        smpte.AddTrack().Tempo(250000).Note(9, 36, 127, 40).Wait(40).Note(9, 38, 127, 40);
        smpte.Write(dir + "smpte.mid");

        MidiFile kar(1, 120);
        kar.AddTrack().Text("@KMIDI KARAOKE FILE");
        // The track carries karaoke text conventions: an @T title, a backslash-led line and a
        // lyric meta event.
        kar.AddTrack().TrackName("Words").Text("@TSong").At(120).Text("\\Hel").At(240).Meta(0x05, "lo");
        kar.AddTrack().Note(0, 60, 100, 120);
        kar.Write(dir + "karaoke.kar");

        MidiFile wrapped(1, 192);
        wrapped.AddTrack().TrackName("RMID").Tempo(600000);
        wrapped.AddTrack().Note(0, 67, 100, 96);
        // Build gives the file's bytes rather than writing them, so the RIFF wrapper can enclose
        // them.
        testsupport::WriteBytes(dir + "song.rmi", RmidWithInfo(wrapped.Build()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
