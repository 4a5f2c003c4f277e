/*
 * Converts a soundfont into a plain SoundFont 2 file. The source is read whole and parsed, then
 * either copied unchanged (version 2 without Vorbis samples) or rebuilt. Rebuilding groups sample
 * headers by the stretch of smpl they name and decodes the Vorbis stretches on a few threads
 * against one shared frame budget, which keeps the result within RIFF's 32-bit size. It then lays
 * the stretches out back to back with zero words after each and rewrites the version and every
 * non-ROM sample header to match. Output goes through ReplacingFile, so a failed write leaves the
 * target untouched.
 */
#include "sfloader/sf3_unpack.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/audio_engine.h"
#include "sfloader/soundfont_layout.h"
#include "sfloader/vorbis_sample.h"
#include "util/byte_order.h"
#include "util/replacing_file.h"

namespace engine {

namespace {

// Every sample in a SoundFont 2 is followed by this many zero sample words.
constexpr uint32_t kZeroWordsAfterSample = 46;
// Upper bound on decoding threads, the calling thread included.
constexpr unsigned kMaxDecodeThreads = 4;

// The audio of one stretch of smpl, shared by every header that points at it.
struct SampleData {
    // Byte offsets into smpl for a Vorbis stretch, sample-word indices otherwise, taken from the
    // first header naming the stretch.
    uint32_t sourceStart = 0;
    uint32_t sourceEnd = 0;
    bool vorbis = false;
    std::vector<int16_t> decoded;  // Vorbis samples
    // Set by Rebuild only after decoding, once every stretch's length is known.
    uint32_t newStart = 0;         // word index in the unpacked smpl

    // A Vorbis length is known only after decoding; a PCM stretch is as long as its word span.
    size_t Frames() const { return vorbis ? decoded.size() : sourceEnd - sourceStart; }
};

// A missing, non-regular or short-read file gives BASS_ERROR_FILEOPEN and a failed allocation
// gives BASS_ERROR_MEM; the handle is closed after either outcome.
int ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return BASS_ERROR_FILEOPEN;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return BASS_ERROR_FILEOPEN;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return BASS_ERROR_FILEOPEN;
    int result = BASS_OK;
    try {
        bytes.resize(static_cast<size_t>(size));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) result = BASS_ERROR_FILEOPEN;
    } catch (const std::bad_alloc&) {
        result = BASS_ERROR_MEM;
    }
    std::fclose(file);
    return result;
}

// Any failed step returns BASS_ERROR_CREATE, and the uncommitted ReplacingFile then removes its
// temporary file as it goes out of scope.
int WriteCopy(std::span<const uint8_t> bytes, const std::string& targetPath) {
    ReplacingFile out(targetPath);
    if (!out.Open() || !out.Write(bytes.data(), bytes.size()) || !out.Commit()) return BASS_ERROR_CREATE;
    return BASS_OK;
}

// One entry per distinct stretch of audio, in the order headers first name it.
std::vector<SampleData> CollectSampleData(const SoundFontLayout& layout, std::vector<size_t>& dataOfHeader) {
    // Keying on start, end and the Vorbis flag lets headers that share a stretch share one decoded
    // copy and one place in the new smpl. For example, headers 0 and 2 that both name bytes
    // 100..900 as Vorbis map to entry 0. ROM headers keep SIZE_MAX in dataOfHeader.
    std::vector<SampleData> data;
    std::map<std::tuple<uint32_t, uint32_t, bool>, size_t> seen;
    dataOfHeader.assign(layout.samples.size(), SIZE_MAX);
    for (size_t i = 0; i < layout.samples.size(); ++i) {
        const SampleHeader& h = layout.samples[i];
        if (h.IsRom()) continue;
        const auto key = std::make_tuple(h.start, h.end, h.IsVorbis());
        auto [it, added] = seen.emplace(key, data.size());
        if (added) data.push_back({h.start, h.end, h.IsVorbis(), {}, 0});
        dataOfHeader[i] = it->second;
    }
    return data;
}

// Decodes the Vorbis entries on several threads; the first failure stops the rest.
int DecodeAll(std::span<const uint8_t> smpl, std::vector<SampleData>& data, int64_t frameBudget) {
    // Only Vorbis entries become jobs; PCM entries need no decoding.
    std::vector<size_t> jobs;
    for (size_t i = 0; i < data.size(); ++i)
        if (data[i].vorbis) jobs.push_back(i);
    std::atomic<size_t> next{0};
    std::atomic<int> failure{BASS_OK};
    std::atomic<int64_t> framesLeft{frameBudget};
    // Each thread claims the next job index atomically, so each entry is decoded by one thread,
    // and only that thread writes its decoded vector. The compare_exchange keeps the first error.
    // The other threads stop before claiming another job, though jobs already running finish.
    auto work = [&] {
        while (failure.load() == BASS_OK) {
            const size_t job = next.fetch_add(1);
            if (job >= jobs.size()) return;
            SampleData& d = data[jobs[job]];
            const auto stream = smpl.subspan(d.sourceStart, d.sourceEnd - d.sourceStart);
            int result;
            try {
                result = DecodeVorbisSample(stream, framesLeft, d.decoded);
            } catch (const std::bad_alloc&) {
                result = BASS_ERROR_MEM;
            }
            int expected = BASS_OK;
            if (result != BASS_OK) failure.compare_exchange_strong(expected, result);
        }
    };
    // hardware_concurrency may return 0, which the clamp turns into 1.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxDecodeThreads);
    std::vector<std::thread> helpers;
    // Helpers are counted from 1 because the calling thread works too, and no helper is started
    // beyond the number of jobs.
    for (unsigned t = 1; t < threads && t < jobs.size(); ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers just means slower
        }
    }
    work();
    // Every helper is joined before failure is read or the decoded data is used.
    for (std::thread& helper : helpers) helper.join();
    return failure.load();
}

// Loop points relative to the sample's first frame, as FluidSynth uses them
// once it has loaded the sample on its own: points beyond the sample are
// moved to its ends. The unpacked file must say the same, since there they
// would otherwise reach into the neighbouring sample.
void RelativeLoop(const SampleHeader& h, const SampleData& d, uint32_t smplWords, int64_t& loopStart,
                  int64_t& loopEnd) {
    const auto frames = static_cast<int64_t>(d.Frames());
    int64_t limit = frames;
    // Vorbis loop points already count from the decoded start, while PCM points are word indices
    // and are made relative. For PCM, h.end never exceeds smplWords after parsing, so the extra
    // margin lies between 0 and 46 words.
    if (h.IsVorbis()) {
        loopStart = h.loopStart;
        loopEnd = h.loopEnd;
    } else {
        loopStart = int64_t{h.loopStart} - h.start;
        loopEnd = int64_t{h.loopEnd} - h.start;
        // FluidSynth loads a PCM sample together with the zero words after it.
        limit += std::min<int64_t>(kZeroWordsAfterSample, int64_t{smplWords} - h.end);
    }
    // Example: a PCM sample at words 1000..1100 with loopEnd 1150, far from smpl's end, gives a
    // relative loopEnd of 150. That exceeds the limit of 146, so loopEnd becomes 100, the sample's
    // length.
    if (loopStart < 0 || loopStart > limit) loopStart = 0;
    if (loopEnd < 0 || loopEnd > limit) loopEnd = frames;
}

// Rewrites each non-ROM shdr record in the pdta copy to point into the new smpl: start, end, both
// loop points, and the type without the Vorbis flag.
void PatchSampleHeaders(const SoundFontLayout& layout, const std::vector<SampleData>& data,
                        const std::vector<size_t>& dataOfHeader, std::vector<uint8_t>& pdta) {
    const auto smplWords = static_cast<uint32_t>(layout.smpl.size / 2);
    for (size_t i = 0; i < layout.samples.size(); ++i) {
        if (dataOfHeader[i] == SIZE_MAX) continue;  // ROM samples keep their addresses
        const SampleHeader& h = layout.samples[i];
        const SampleData& d = data[dataOfHeader[i]];
        int64_t loopStart = 0;
        int64_t loopEnd = 0;
        RelativeLoop(h, d, smplWords, loopStart, loopEnd);
        // recordOffset is a file offset, while pdta here is a copy that starts at the pdta chunk,
        // hence the subtraction.
        uint8_t* record = pdta.data() + (h.recordOffset - layout.pdta.offset);
        WriteLe32(record + 20, d.newStart);
        // End is exclusive, just past the last frame; the 46 zero words follow it.
        WriteLe32(record + 24, d.newStart + static_cast<uint32_t>(d.Frames()));
        WriteLe32(record + 28, d.newStart + static_cast<uint32_t>(loopStart));
        WriteLe32(record + 32, d.newStart + static_cast<uint32_t>(loopEnd));
        WriteLe16(record + 44, static_cast<uint16_t>(h.type & ~kSampleTypeVorbis));
    }
}

// smpl holds little-endian words, so on a little-endian host the buffer is written as is;
// otherwise each word is converted into a byte buffer first.
bool WritePcm(ReplacingFile& out, const int16_t* words, size_t count) {
    if constexpr (std::endian::native == std::endian::little) return out.Write(words, count * 2);
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) WriteLe16(&bytes[2 * i], static_cast<uint16_t>(words[i]));
    return out.Write(bytes.data(), bytes.size());
}

// The size is written as 32 bits; Rebuild has already kept every size within that range.
bool WriteChunkHeader(ReplacingFile& out, const char* id, uint64_t size) {
    uint8_t header[8];
    std::copy(id, id + 4, header);
    WriteLe32(header + 4, static_cast<uint32_t>(size));
    return out.Write(header, sizeof header);
}

int Rebuild(std::span<const uint8_t> file, const SoundFontLayout& layout, const std::string& targetPath) {
    std::vector<size_t> dataOfHeader;
    std::vector<SampleData> data = CollectSampleData(layout, dataOfHeader);

    // Everything but the samples, and what that leaves of a RIFF file's 4 GB.
    uint64_t fixedBytes = 4 + layout.info.size + 12 + 8 + layout.pdta.size;
    // The fixed count is 4 for "sfbk", 12 for the sdta LIST header and its form type, and 8 for
    // the smpl header. Each other chunk adds one pad byte when its size is odd, as it is written
    // below.
    for (const ByteRange& other : layout.others) fixedBytes += other.size + (other.size & 1);
    constexpr uint64_t kMaxRiffSize = std::numeric_limits<uint32_t>::max();
    if (fixedBytes > kMaxRiffSize) return BASS_ERROR_FILEFORM;
    const uint64_t maxSmplWords = (kMaxRiffSize - fixedBytes) / 2;
    // The budget is the smpl words left after the fixed parts, minus 46 zero words per entry and
    // the PCM frames. Decoding subtracts the Vorbis frames and fails once the budget would drop
    // below zero, so riffSize never exceeds 32 bits.
    int64_t frameBudget = static_cast<int64_t>(maxSmplWords) - int64_t{kZeroWordsAfterSample} * static_cast<int64_t>(data.size());
    for (const SampleData& d : data)
        if (!d.vorbis) frameBudget -= d.Frames();
    if (frameBudget < 0) return BASS_ERROR_FILEFORM;

    const auto smpl = file.subspan(layout.smpl.offset, layout.smpl.size);
    if (const int result = DecodeAll(smpl, data, frameBudget); result != BASS_OK) return result;

    // Entries are placed back to back, each followed by its zero words: a 100-frame entry and then
    // another give newStart 0 and 146.
    uint64_t word = 0;
    for (SampleData& d : data) {
        d.newStart = static_cast<uint32_t>(word);
        word += d.Frames() + kZeroWordsAfterSample;
    }
    const uint64_t smplBytes = word * 2;
    const uint64_t riffSize = fixedBytes + smplBytes;

    // Only these copies are patched; the source bytes stay as read.
    std::vector<uint8_t> info(file.begin() + layout.info.offset, file.begin() + layout.info.End());
    // ifilData is a file offset, made relative to the INFO copy.
    WriteLe16(&info[layout.ifilData - layout.info.offset], 2);  // 2.01: plain 16-bit samples
    WriteLe16(&info[layout.ifilData - layout.info.offset + 2], 1);
    std::vector<uint8_t> pdta(file.begin() + layout.pdta.offset, file.begin() + layout.pdta.End());
    PatchSampleHeaders(layout, data, dataOfHeader, pdta);

    ReplacingFile out(targetPath);
    if (!out.Open()) return BASS_ERROR_CREATE;
    // Order: the RIFF header and sfbk, INFO, the sdta LIST holding only smpl, the samples, pdta,
    // then the other chunks. Their sizes add up to the fixedBytes and smplBytes computed above.
    bool ok = WriteChunkHeader(out, "RIFF", riffSize) && out.Write("sfbk", 4) && out.Write(info.data(), info.size()) &&
              WriteChunkHeader(out, "LIST", 4 + 8 + smplBytes) && out.Write("sdta", 4) &&
              WriteChunkHeader(out, "smpl", smplBytes);
    for (size_t i = 0; ok && i < data.size(); ++i) {
        const SampleData& d = data[i];
        ok = d.vorbis ? WritePcm(out, d.decoded.data(), d.decoded.size())
                      : out.Write(smpl.data() + size_t{d.sourceStart} * 2, d.Frames() * 2);
        ok = ok && out.WriteZeros(kZeroWordsAfterSample * 2);
    }
    ok = ok && out.Write(pdta.data(), pdta.size());
    for (const ByteRange& other : layout.others) {
        ok = ok && out.Write(file.data() + other.offset, other.size);
        // The pad byte keeps the next chunk at an even offset and is counted in fixedBytes.
        if (other.size & 1) ok = ok && out.WriteZeros(1);
    }
    // Commit runs only when every write succeeded; otherwise the temporary file is discarded.
    if (!ok || !out.Commit()) return BASS_ERROR_CREATE;
    return BASS_OK;
}

}  // namespace

// Allocation failures anywhere become BASS_ERROR_MEM, and any other exception becomes
// BASS_ERROR_UNKNOWN.
int UnpackSoundFont(const std::string& sourcePath, const std::string& targetPath) {
    try {
        std::vector<uint8_t> file;
        if (const int result = ReadWholeFile(sourcePath, file); result != BASS_OK) return result;
        SoundFontLayout layout;
        if (const int result = ParseSoundFontLayout(file, layout); result != BASS_OK) return result;
        // A version-3 font without Vorbis samples is still rebuilt, which rewrites its version to
        // 2.01.
        if (layout.versionMajor == 2 && !layout.HasVorbisSamples()) return WriteCopy(file, targetPath);
        return Rebuild(file, layout, targetPath);
    } catch (const std::bad_alloc&) {
        return BASS_ERROR_MEM;
    } catch (...) {
        return BASS_ERROR_UNKNOWN;
    }
}

}  // namespace engine
