// Writes Standard MIDI Files for tests: tracks are authored with absolute
// tick times and serialised with delta times, optionally in running status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class MidiTrack {
public:
    // Moves the time of the following events to an absolute tick (never back).
    MidiTrack& At(uint32_t tick);
    MidiTrack& Wait(uint32_t ticks) { return At(now_ + ticks); }

    MidiTrack& NoteOn(uint8_t channel, uint8_t key, uint8_t velocity);
    MidiTrack& NoteOff(uint8_t channel, uint8_t key);
    MidiTrack& Note(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t length);  // on now, off after length
    MidiTrack& Program(uint8_t channel, uint8_t program);
    MidiTrack& Control(uint8_t channel, uint8_t controller, uint8_t value);
    MidiTrack& PitchBend(uint8_t channel, uint16_t value);  // 0..16383, 8192 centre
    MidiTrack& Tempo(uint32_t microsecondsPerQuarter);
    MidiTrack& Meta(uint8_t type, const std::string& data);
    MidiTrack& Text(const std::string& text) { return Meta(0x01, text); }
    MidiTrack& TrackName(const std::string& name) { return Meta(0x03, name); }
    MidiTrack& Sysex(const std::vector<uint8_t>& bodyWithoutF0);
    // Bytes written as they stand after the delta time (for damaged input).
    MidiTrack& Raw(const std::vector<uint8_t>& bytes);
    MidiTrack& EndOfTrack();

    // Omit repeated channel status bytes.
    MidiTrack& UseRunningStatus(bool on = true) { runningStatus_ = on; return *this; }

    uint32_t Now() const { return now_; }
    bool Ended() const { return ended_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    void Delta();
    void Channel(uint8_t status, std::initializer_list<uint8_t> data);

    struct Pending {
        uint32_t tick;
        std::vector<uint8_t> message;
    };
    std::vector<uint8_t> bytes_;
    std::vector<Pending> pendingOffs_;
    uint32_t now_ = 0;
    uint32_t written_ = 0;
    uint8_t lastStatus_ = 0;
    bool runningStatus_ = false;
    bool ended_ = false;
    void FlushOffsUpTo(uint32_t tick);
};

class MidiFile {
public:
    explicit MidiFile(uint16_t format = 1, uint16_t division = 480) : format_(format), division_(division) {}

    MidiTrack& AddTrack();
    MidiTrack& Track(size_t index) { return tracks_.at(index); }

    // The MThd chunk and one MTrk chunk per track. Tracks that were not ended
    // get their End of Track at their last event's time.
    std::vector<uint8_t> Build();
    void Write(const std::string& path);

private:
    uint16_t format_;
    uint16_t division_;
    std::vector<MidiTrack> tracks_;
};

// Wraps a Standard MIDI File into a RIFF RMID file (.rmi).
std::vector<uint8_t> WrapRmid(const std::vector<uint8_t>& smf);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace testsupport
