/*
 * Builds SoundFont 2 and SoundFont 3 files in memory from sine samples that are generated as soon
 * as they are added. AddSample turns each SineSample into a BuiltSample whose loop block holds a
 * whole number of periods, and AddPreset stores key zones that refer to those samples by index.
 * BuildSf2 lays the PCM out as 16-bit points with zero tails, while BuildSf3 encodes each sample
 * to Ogg Vorbis through libsndfile writing into memory. Both pass per-sample offsets to Build,
 * which writes the RIFF tree with ByteWriter and patches each chunk size once its body is written.
 */
#include "tests/support/sf2_builder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

#include "tests/support/bytes.h"

namespace testsupport {

namespace {

// SoundFont generator numbers used here.
constexpr uint16_t kGenReleaseVolEnv = 38;
constexpr uint16_t kGenInstrument = 41;
constexpr uint16_t kGenKeyRange = 43;
constexpr uint16_t kGenSampleId = 53;
constexpr uint16_t kGenSampleModes = 54;
constexpr uint16_t kGenOverridingRootKey = 58;

// Sample type values for shdr; the SF3 type ORs both, giving 0x11 for a mono Vorbis sample.
constexpr uint16_t kMonoSample = 1;
constexpr uint16_t kVorbisCompressed = 0x10;
// The SoundFont format asks for at least 46 zero-valued points after each sample in smpl; BuildSf2
// appends exactly that many and places the next sample after them.
constexpr uint32_t kZeroPointsAfterSample = 46;

// Appends little-endian fields to one growing buffer. Chunk sizes are unknown up front, so Open
// writes a zero placeholder and Close patches it; opens and closes must nest like the chunks
// themselves.
class ByteWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) { Append(bytes_, LittleEndianBytes(v, 2)); }
    void U32(uint32_t v) { Append(bytes_, LittleEndianBytes(v, 4)); }
    void Id(const char (&id)[5]) { bytes_.insert(bytes_.end(), id, id + 4); }
    void Bytes(const std::vector<uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    // A fixed 20-byte name field, zero padded.
    void Name20(const std::string& name) {
        // Only the first 19 characters are kept, so the 20th byte is always a terminator; "EOP"
        // becomes three letters and 17 zero bytes.
        for (size_t i = 0; i < 20; ++i) U8(i < name.size() && i < 19 ? static_cast<uint8_t>(name[i]) : 0);
    }

    // Starts a chunk (or a LIST/RIFF with its form type) and returns where its size goes.
    size_t Open(const char (&id)[5]) {
        Id(id);
        const size_t at = bytes_.size();
        U32(0);
        return at;
    }
    size_t OpenList(const char (&id)[5], const char (&form)[5]) {
        const size_t at = Open(id);
        Id(form);
        return at;
    }
    // The size counts everything after the size field, including a list's form type and nested
    // chunks. For an id at byte 12 followed by 6 body bytes, sizeAt is 16, the buffer ends at 26,
    // and 26 - 16 - 4 = 6 is written.
    void Close(size_t sizeAt) {
        const auto size = static_cast<uint32_t>(bytes_.size() - sizeAt - 4);
        for (int i = 0; i < 4; ++i) bytes_[sizeAt + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    // A zero-terminated text sub-chunk of even length, as INFO wants them.
    void TextChunk(const char (&id)[5], const std::string& text) {
        const size_t at = Open(id);
        for (char c : text) U8(static_cast<uint8_t>(c));
        U8(0);
        // Text plus terminator is odd exactly when the text length is even, so one more zero evens
        // it: "Test Sines" takes 10 + 1 + 1 = 12 bytes, "EMU8000" takes 7 + 1 = 8.
        if (text.size() % 2 == 0) U8(0);
        Close(at);
    }

    std::vector<uint8_t>& Result() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Loop block: the fewest samples holding a whole number of periods of
// `frequency` with negligible rounding, up to a quarter second.
void FitBlock(double frequency, uint32_t sampleRate, uint32_t& blockFrames, uint32_t& periods) {
    const double period = sampleRate / frequency;
    double bestError = 1e9;
    blockFrames = 0;
    periods = 0;
    // Scans multiples of the period up to a quarter second of frames, going past that only while
    // nothing has been picked. A candidate must beat the best error by more than 1e-9, so the
    // smallest block wins ties, and an error under 1e-6 stops the search. For 440 Hz at 44100 Hz
    // the period is 100.227 frames, and 22 periods span exactly 2205 frames.
    for (uint32_t n = 1; n * period <= sampleRate / 4.0 || blockFrames == 0; ++n) {
        const double exact = n * period;
        const double error = std::abs(exact - std::round(exact));
        if (error < bestError - 1e-9 && std::round(exact) >= 1) {
            bestError = error;
            blockFrames = static_cast<uint32_t>(std::round(exact));
            periods = n;
            if (error < 1e-6) break;
        }
    }
}

// Rejecting a zero rate and frequencies at or above half the rate keeps the period finite and
// above two frames.
BuiltSample MakeSine(const SineSample& wave) {
    if (wave.frequency <= 0.0 || wave.sampleRate == 0 || wave.frequency >= wave.sampleRate / 2.0)
        throw std::invalid_argument("sine frequency must lie between 0 and half the sample rate");
    BuiltSample built;
    built.wave = wave;
    uint32_t block = 0;
    uint32_t periods = 0;
    FitBlock(wave.frequency, wave.sampleRate, block, periods);
    // The frequency produced is the fitted one, periods * rate / block: exactly 440 for 22 * 44100
    // / 2205, but only close to the request for values like 261.63.
    built.frequency = static_cast<double>(periods) * wave.sampleRate / block;
    // Length rounds up to whole blocks, never fewer than three. 0.5 s at 44100 Hz with 2205-frame
    // blocks gives 10 blocks; a 0.15 s drum at 300 Hz, with 147-frame blocks, gives 45.
    const auto wanted = static_cast<uint32_t>(std::ceil(wave.seconds * wave.sampleRate / block));
    const uint32_t blocks = std::max<uint32_t>(3, wanted);
    built.pcm.resize(static_cast<size_t>(blocks) * block);
    const double scale = std::clamp(wave.amplitude, 0.0, 1.0) * 32767.0;
    for (size_t i = 0; i < built.pcm.size(); ++i) {
        // Phase restarts at each block, so every block is an identical copy, and because a block
        // holds whole periods the wave runs on without a break across block boundaries.
        const double phase = 2.0 * std::numbers::pi * periods * static_cast<double>(i % block) / block;
        built.pcm[i] = static_cast<int16_t>(std::lround(scale * std::sin(phase)));
    }
    // The loop runs from the second block to the start of the last one, leaving a block on each
    // side: 2205 to 19845 in the 10-block 440 Hz case.
    built.loopStart = block;
    built.loopEnd = (blocks - 1) * block;
    return built;
}

// libsndfile virtual I/O over a growing byte vector.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

// Seeking before byte 0 fails with -1; seeking past the end is allowed, and a later MemoryWrite
// grows the vector to reach the position.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = file->position;
    if (whence == SEEK_END) base = static_cast<sf_count_t>(file->bytes.size());
    if (base + offset < 0) return -1;
    file->position = base + offset;
    return file->position;
}

sf_count_t MemoryRead(void* ptr, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    // Reads at most what lies between the position and the end; at or past the end it reads
    // nothing and returns 0.
    const sf_count_t n = std::clamp<sf_count_t>(size - file->position, 0, count);
    std::memcpy(ptr, file->bytes.data() + file->position, static_cast<size_t>(n));
    file->position += n;
    return n;
}

sf_count_t MemoryWrite(const void* ptr, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto end = static_cast<size_t>(file->position + count);
    if (file->bytes.size() < end) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, ptr, static_cast<size_t>(count));
    file->position += count;
    return count;
}

sf_count_t MemoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// Returns an empty vector when libsndfile cannot open the writer, writes fewer frames than given,
// or fails to close.
std::vector<uint8_t> EncodeVorbis(const BuiltSample& sample, double quality) {
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    MemoryFile file;
    SF_INFO info{};
    info.samplerate = static_cast<int>(sample.wave.sampleRate);
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sf) return {};
    sf_command(sf, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    const auto frames = static_cast<sf_count_t>(sample.pcm.size());
    const bool complete = sf_writef_short(sf, sample.pcm.data(), frames) == frames;
    // The stream is complete only after sf_close, so the bytes are taken after it and a close
    // failure discards them.
    if (sf_close(sf) != 0 || !complete) return {};
    return std::move(file.bytes);
}

// Timecents are 1200 * log2(seconds), with a floor of 1 ms: the default 0.02 s gives -6773, and
// zero or negative input gives -11959.
int32_t ReleaseTimecents(double seconds) {
    return static_cast<int32_t>(std::lround(1200.0 * std::log2(std::max(seconds, 0.001))));
}

}  // namespace

// Any key outside kDrumKeys yields 0, which MakeSine rejects with invalid_argument.
double Sf2Builder::DrumFrequency(uint8_t key) {
    switch (key) {
        case 35: return 150.0;
        case 36: return 200.0;
        case 38: return 300.0;
        case 42: return 1000.0;
        default: return 0.0;
    }
}

// Sample 0 is the melodic sine and samples 1 to 4 are the drums in kDrumKeys order. Each drum
// copies `melodic` for amplitude and rate and uses its key as root key, so that key plays exactly
// DrumFrequency(key).
Sf2Builder Sf2Builder::Standard(const SineSample& melodic) {
    Sf2Builder builder;
    const int sine = builder.AddSample(melodic);
    builder.AddPreset("Sine", 0, 0, {{sine, 0, 127}});
    std::vector<KeyZone> kit;
    for (uint8_t key : kDrumKeys) {
        SineSample drum = melodic;
        drum.name = "Drum " + std::to_string(key);
        drum.frequency = DrumFrequency(key);
        drum.rootKey = key;
        drum.seconds = 0.15;
        drum.looped = false;
        kit.push_back({builder.AddSample(drum), key, key});
    }
    builder.AddPreset("Drums", 128, 0, kit);
    return builder;
}

// The sine is generated here, so an invalid SineSample throws from this call.
int Sf2Builder::AddSample(const SineSample& sample) {
    samples_.push_back(MakeSine(sample));
    return static_cast<int>(samples_.size() - 1);
}

Sf2Builder& Sf2Builder::AddPreset(const std::string& name, uint16_t bank, uint16_t program,
                                  std::vector<KeyZone> zones) {
    // Every zone is checked before anything is stored, so an unknown index throws and leaves the
    // builder unchanged.
    for (const KeyZone& zone : zones)
        if (zone.sample < 0 || static_cast<size_t>(zone.sample) >= samples_.size())
            throw std::out_of_range("preset zone names an unknown sample");
    presets_.push_back({name, bank, program, std::move(zones)});
    return *this;
}

Sf2Builder& Sf2Builder::SetReleaseSeconds(double seconds) {
    releaseSeconds_ = seconds;
    return *this;
}

Sf2Builder& Sf2Builder::SetFontName(const std::string& name) {
    fontName_ = name;
    return *this;
}

Sf2Builder& Sf2Builder::SetVorbisQuality(double quality) {
    vorbisQuality_ = quality;
    return *this;
}

std::vector<uint8_t> Sf2Builder::BuildSf2() const {
    std::vector<SampleData> data;
    // Counts 16-bit points across all samples so far, zero tails included; SF2 offsets are in
    // these points.
    uint32_t word = 0;
    for (const BuiltSample& s : samples_) {
        SampleData d;
        for (int16_t v : s.pcm) {
            d.bytes.push_back(static_cast<uint8_t>(v));
            d.bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
        d.bytes.resize(d.bytes.size() + 2 * kZeroPointsAfterSample, 0);
        d.start = word;
        d.end = word + static_cast<uint32_t>(s.pcm.size());
        // SF2 loop points are absolute positions in smpl. With Standard, sample 0 spans 0 to
        // 22050, loops 2205 to 19845, and sample 1 starts at 22096.
        d.loopStart = word + s.loopStart;
        d.loopEnd = word + s.loopEnd;
        d.type = kMonoSample;
        word += static_cast<uint32_t>(s.pcm.size()) + kZeroPointsAfterSample;
        data.push_back(std::move(d));
    }
    return Build(data, 2, 1);
}

std::vector<uint8_t> Sf2Builder::BuildSf3() const {
    std::vector<SampleData> data;
    // SF3 offsets count bytes of the concatenated Ogg streams; each end, exclusive, is the next
    // sample's start.
    uint32_t byte = 0;
    for (const BuiltSample& s : samples_) {
        SampleData d;
        d.bytes = EncodeVorbis(s, vorbisQuality_);
        // One sample that fails to encode empties the whole SF3 build.
        if (d.bytes.empty()) return {};
        d.start = byte;
        d.end = byte + static_cast<uint32_t>(d.bytes.size());
        d.loopStart = s.loopStart;
        d.loopEnd = s.loopEnd;
        d.type = kMonoSample | kVorbisCompressed;
        byte = d.end;
        data.push_back(std::move(d));
    }
    return Build(data, 3, 1);
}

// Each preset gets one preset zone whose only generator selects the instrument of the same index,
// and that instrument holds the preset's key zones. Every pdta table ends with a terminal record
// whose index field closes the previous record's range.
std::vector<uint8_t> Sf2Builder::Build(const std::vector<SampleData>& data, uint16_t major,
                                       uint16_t minor) const {
    ByteWriter w;
    const size_t riff = w.OpenList("RIFF", "sfbk");

    const size_t info = w.OpenList("LIST", "INFO");
    const size_t ifil = w.Open("ifil");
    w.U16(major);
    w.U16(minor);
    w.Close(ifil);
    w.TextChunk("isng", "EMU8000");
    w.TextChunk("INAM", fontName_);
    w.Close(info);

    const size_t sdta = w.OpenList("LIST", "sdta");
    const size_t smpl = w.Open("smpl");
    for (const SampleData& d : data) w.Bytes(d.bytes);
    w.Close(smpl);
    // RIFF pads odd chunks; the pad stays inside the list so readers that
    // ignore padding (FluidSynth) skip it as the list's remainder.
    if (w.Result().size() % 2) w.U8(0);
    w.Close(sdta);

    const size_t pdta = w.OpenList("LIST", "pdta");
    const auto presetCount = static_cast<uint16_t>(presets_.size());

    // phdr records are 38 bytes: name, program, bank, first zone index, and three unused 4-byte
    // fields. Preset i owns zone i because each preset has one zone.
    const size_t phdr = w.Open("phdr");
    for (uint16_t i = 0; i < presetCount; ++i) {
        w.Name20(presets_[i].name);
        w.U16(presets_[i].program);
        w.U16(presets_[i].bank);
        w.U16(i);  // one preset zone each
        w.U32(0);
        w.U32(0);
        w.U32(0);
    }
    w.Name20("EOP");
    w.U16(0);
    w.U16(0);
    w.U16(presetCount);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.Close(phdr);

    const size_t pbag = w.Open("pbag");
    // presetCount + 1 entries, the last terminal; zone i starts at generator i and modulator 0, as
    // there are no modulators.
    for (uint16_t i = 0; i <= presetCount; ++i) {
        w.U16(i);  // one generator per preset zone
        w.U16(0);
    }
    w.Close(pbag);

    const size_t pmod = w.Open("pmod");
    // Ten zero bytes form the terminal modulator record, the whole content of an empty modulator
    // list.
    for (int i = 0; i < 10; ++i) w.U8(0);
    w.Close(pmod);

    const size_t pgen = w.Open("pgen");
    for (uint16_t i = 0; i < presetCount; ++i) {
        w.U16(kGenInstrument);
        w.U16(i);  // preset i uses instrument i
    }
    w.U32(0);
    w.Close(pgen);

    const size_t inst = w.Open("inst");
    // Each instrument's first zone follows the previous instrument's last; for Standard, Sine
    // starts at 0, Drums at 1, and EOI gets 5.
    uint16_t zoneIndex = 0;
    for (const Preset& p : presets_) {
        w.Name20(p.name);
        w.U16(zoneIndex);
        zoneIndex = static_cast<uint16_t>(zoneIndex + p.zones.size());
    }
    w.Name20("EOI");
    w.U16(zoneIndex);
    w.Close(inst);

    // The 16-bit cast keeps the two's complement pattern for the signed amount: -6773 is written
    // as 0xE58B.
    const uint16_t release = static_cast<uint16_t>(ReleaseTimecents(releaseSeconds_));
    // The zone's generator list is defined once and run twice, counting for ibag and writing for
    // igen, so bag indices match the generators written. Key range comes first and sample ID last,
    // as SoundFont requires.
    auto zoneGenerators = [&](const KeyZone& zone, auto emit) {
        const BuiltSample& s = samples_[static_cast<size_t>(zone.sample)];
        // Low key in the low byte, high key in the high byte: keys 60 to 72 become 0x483C.
        emit(kGenKeyRange, static_cast<uint16_t>(zone.keyLow | (zone.keyHigh << 8)));
        emit(kGenSampleModes, s.wave.looped ? 1 : 0);
        emit(kGenOverridingRootKey, s.wave.rootKey);
        emit(kGenReleaseVolEnv, release);
        emit(kGenSampleId, static_cast<uint16_t>(zone.sample));  // the last generator of a zone
    };

    const size_t ibag = w.Open("ibag");
    uint16_t genIndex = 0;
    for (const Preset& p : presets_)
        for (const KeyZone& zone : p.zones) {
            w.U16(genIndex);
            w.U16(0);
            zoneGenerators(zone, [&](uint16_t, uint16_t) { ++genIndex; });
        }
    // Terminal ibag entry holding the total, five generators per zone.
    w.U16(genIndex);
    w.U16(0);
    w.Close(ibag);

    const size_t imod = w.Open("imod");
    for (int i = 0; i < 10; ++i) w.U8(0);
    w.Close(imod);

    const size_t igen = w.Open("igen");
    for (const Preset& p : presets_)
        for (const KeyZone& zone : p.zones)
            zoneGenerators(zone, [&](uint16_t op, uint16_t amount) {
                w.U16(op);
                w.U16(amount);
            });
    w.U32(0);
    w.Close(igen);

    const size_t shdr = w.Open("shdr");
    // data and samples_ share order, so record i takes offsets from data[i] and name, rate and
    // root key from samples_[i].
    for (size_t i = 0; i < data.size(); ++i) {
        const BuiltSample& s = samples_[i];
        w.Name20(s.wave.name);
        w.U32(data[i].start);
        w.U32(data[i].end);
        w.U32(data[i].loopStart);
        w.U32(data[i].loopEnd);
        w.U32(s.wave.sampleRate);
        w.U8(s.wave.rootKey);
        w.U8(0);   // pitch correction
        w.U16(0);  // sample link
        w.U16(data[i].type);
    }
    w.Name20("EOS");
    // The 20-byte name plus 26 zero bytes fill the terminal record's 46 bytes.
    for (int i = 0; i < 26; ++i) w.U8(0);
    w.Close(shdr);

    w.Close(pdta);
    // Closed last, so the RIFF size covers the whole file minus its 8-byte header.
    w.Close(riff);
    return std::move(w.Result());
}

bool Sf2Builder::WriteSf2(const std::string& path) const { return WriteFileBytes(path, BuildSf2()); }

bool Sf2Builder::WriteSf3(const std::string& path) const {
    const std::vector<uint8_t> bytes = BuildSf3();
    return !bytes.empty() && WriteFileBytes(path, bytes);
}

// Truncates any existing file; testing the stream after close catches failures on open, write or
// the final flush.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// A file that cannot be opened yields an empty vector, as an empty file does.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
