/*
 * Builds Standard MIDI File bytes for test fixtures. A MidiTrack keeps an absolute cursor now_,
 * the time of its last written event written_, and a queue of note-offs from Note(). Each event
 * writes the delta now_ - written_, and At() first writes the queued offs due by the new time, so
 * events come out in time order. MidiFile frames the tracks in MThd and MTrk chunks, ending any
 * unended track, and WrapRmid puts a finished file into a RIFF RMID container.
 */
#include "tests/support/midi_builder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "tests/support/bytes.h"

namespace testsupport {

namespace {

// Writes a variable-length quantity: 7-bit groups, most significant first, with the top bit set on
// all but the last. 200 becomes 0x81 0x48, 0 becomes a single 0x00 byte, and a 32-bit value needs
// at most five groups.
void PutVarLen(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (n-- > 0) out.push_back(groups[n] | (n > 0 ? 0x80 : 0));
}


void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

}  // namespace

MidiTrack& MidiTrack::At(uint32_t tick) {
    // Delta times are unsigned, so moving back in time throws instead of being written as a huge
    // delta.
    if (tick < now_) throw std::logic_error("MidiTrack::At: time goes back");
    FlushOffsUpTo(tick);
    now_ = tick;
    return *this;
}

void MidiTrack::FlushOffsUpTo(uint32_t tick) {
    // Note-offs scheduled by Note() are written in time order as time passes.
    std::stable_sort(pendingOffs_.begin(), pendingOffs_.end(),
                     [](const Pending& a, const Pending& b) { return a.tick < b.tick; });
    // stable_sort keeps offs for the same tick in the order they were scheduled. Each due off is
    // written at its own tick by moving now_ there first.
    size_t done = 0;
    uint32_t saved = now_;
    for (; done < pendingOffs_.size() && pendingOffs_[done].tick <= tick; ++done) {
        now_ = pendingOffs_[done].tick;
        const auto& m = pendingOffs_[done].message;
        Channel(m[0], {m[1], m[2]});
    }
    pendingOffs_.erase(pendingOffs_.begin(), pendingOffs_.begin() + done);
    // now_ ends at the later of the old cursor and the last off written. That way EndOfTrack's
    // flush with UINT32_MAX places End of Track after the last note-off.
    now_ = std::max(saved, now_);
}

void MidiTrack::Delta() {
    PutVarLen(bytes_, now_ - written_);
    written_ = now_;
}

void MidiTrack::Channel(uint8_t status, std::initializer_list<uint8_t> data) {
    Delta();
    // With running status on, a channel message that repeats the previous status byte is written
    // with its data bytes only.
    if (!runningStatus_ || status != lastStatus_) bytes_.push_back(status);
    lastStatus_ = status;
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

MidiTrack& MidiTrack::NoteOn(uint8_t channel, uint8_t key, uint8_t velocity) {
    Channel(0x90 | channel, {key, velocity});
    return *this;
}

MidiTrack& MidiTrack::NoteOff(uint8_t channel, uint8_t key) {
    Channel(0x80 | channel, {key, 64});
    return *this;
}

MidiTrack& MidiTrack::Note(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t length) {
    NoteOn(channel, key, velocity);
    // The off is queued for now_ + length with release velocity 64. It is written when At or
    // EndOfTrack passes that tick.
    pendingOffs_.push_back({now_ + length, {uint8_t(0x80 | channel), key, 64}});
    return *this;
}

MidiTrack& MidiTrack::Program(uint8_t channel, uint8_t program) {
    Channel(0xC0 | channel, {program});
    return *this;
}

MidiTrack& MidiTrack::Control(uint8_t channel, uint8_t controller, uint8_t value) {
    Channel(0xB0 | channel, {controller, value});
    return *this;
}

MidiTrack& MidiTrack::PitchBend(uint8_t channel, uint16_t value) {
    // The 14-bit value is split with the low 7 bits first: 8192 gives 0x00 0x40.
    Channel(0xE0 | channel, {uint8_t(value & 0x7F), uint8_t((value >> 7) & 0x7F)});
    return *this;
}

MidiTrack& MidiTrack::Tempo(uint32_t us) {
    // Three bytes, most significant first: 500000 gives 0x07 0xA1 0x20.
    return Meta(0x51, std::string{char(us >> 16), char(us >> 8), char(us)});
}

MidiTrack& MidiTrack::Meta(uint8_t type, const std::string& data) {
    Delta();
    bytes_.push_back(0xFF);
    bytes_.push_back(type);
    PutVarLen(bytes_, uint32_t(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    // Meta and sysex events cancel running status, so the next channel event writes its status
    // byte again.
    lastStatus_ = 0;
    return *this;
}

MidiTrack& MidiTrack::Sysex(const std::vector<uint8_t>& body) {
    Delta();
    bytes_.push_back(0xF0);
    PutVarLen(bytes_, uint32_t(body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    lastStatus_ = 0;
    return *this;
}

MidiTrack& MidiTrack::Raw(const std::vector<uint8_t>& raw) {
    Delta();
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    // Raw bytes leave lastStatus_ unchanged.
    return *this;
}

MidiTrack& MidiTrack::EndOfTrack() {
    FlushOffsUpTo(UINT32_MAX);
    Meta(0x2F, "");
    ended_ = true;
    return *this;
}

MidiTrack& MidiFile::AddTrack() {
    tracks_.emplace_back();
    return tracks_.back();
}

std::vector<uint8_t> MidiFile::Build() {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    Append(out, BigEndianBytes(format_, 2));
    Append(out, BigEndianBytes(tracks_.size(), 2));
    Append(out, BigEndianBytes(division_, 2));
    for (auto& track : tracks_) {
        // Build ends unended tracks in place, so it changes the tracks, and a second call adds no
        // second End of Track.
        if (!track.Ended()) track.EndOfTrack();
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        Append(out, BigEndianBytes(track.Bytes().size(), 4));
        out.insert(out.end(), track.Bytes().begin(), track.Bytes().end());
    }
    return out;
}

void MidiFile::Write(const std::string& path) { WriteBytes(path, Build()); }

std::vector<uint8_t> WrapRmid(const std::vector<uint8_t>& smf) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    uint32_t dataSize = uint32_t(smf.size());
    uint32_t pad = dataSize & 1;
    // The RIFF size counts RMID (4), the data chunk header (8), the data, and a pad byte for odd
    // sizes: 101 data bytes give 4 + 8 + 101 + 1 = 114.
    PutLE32(out, 4 + 8 + dataSize + pad);
    out.insert(out.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
    PutLE32(out, dataSize);
    out.insert(out.end(), smf.begin(), smf.end());
    if (pad) out.push_back(0);
    return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Checking the stream state after the write turns a path that cannot be opened, or a failed
    // write, into an exception.
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace testsupport
