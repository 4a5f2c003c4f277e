/*
 * Builds WAV headers and chunks as byte vectors. HeaderWriter appends chunk ids and little-endian
 * integers. FileWavHeader always returns 80 bytes: 12 for RIFF or RF64, its size and WAVE; 36 for
 * JUNK or ds64; 24 for fmt; and 8 for the data chunk's head. Because the RIFF and RF64 layouts
 * have the same length, a placeholder can later be overwritten by either.
 */
#include "encode/wav_header.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "util/byte_order.h"

namespace engine {

namespace {

// A ds64 body holds 8-byte RIFF, data and frame counts plus a 4-byte table count: 8+8+8+4=28.
constexpr uint32_t kJunkBodyBytes = 28;  // the size of a ds64 body without a table
constexpr uint32_t kFmtBodyBytes = 16;

class HeaderWriter {
public:
    void Tag(std::string_view id) { bytes_.insert(bytes_.end(), id.begin(), id.end()); }
    void U16(uint32_t v) { Little(v, 2); }
    void U32(uint64_t v) { Little(v, 4); }
    void U64(uint64_t v) { Little(v, 8); }
    void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void Append(const std::vector<uint8_t>& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    void Little(uint64_t v, size_t size) {
        bytes_.resize(bytes_.size() + size);
        WriteLittleEndian(bytes_.data() + bytes_.size() - size, v, size);
    }
    std::vector<uint8_t> bytes_;
};

void WriteFormat(HeaderWriter& w, uint32_t rate, uint32_t channels) {
    // Each 16-bit sample takes 2 bytes: stereo at 44100 Hz gives 4-byte frames and 176400 bytes
    // per second.
    const uint32_t frameBytes = channels * 2;
    w.Tag("fmt ");
    w.U32(kFmtBodyBytes);
    w.U16(1);  // integer PCM
    w.U16(channels);
    w.U32(rate);
    w.U32(rate * frameBytes);
    w.U16(frameBytes);
    w.U16(16);
}

}  // namespace

std::vector<uint8_t> FileWavHeader(uint32_t rate, uint32_t channels, uint64_t dataBytes, uint64_t sizeLimit,
                                   uint64_t trailingBytes) {
    const uint64_t padding = dataBytes & 1;
    // The RIFF size excludes its own 8-byte id and size: 1001 data bytes give 72+1001+1=1074.
    const uint64_t riffBytes = kFileWavHeaderBytes - 8 + dataBytes + padding + trailingBytes;
    HeaderWriter w;
    if (riffBytes <= sizeLimit) {
        w.Tag("RIFF");
        w.U32(riffBytes);
        w.Tag("WAVE");
        w.Tag("JUNK");
        w.U32(kJunkBodyBytes);
        w.Zeros(kJunkBodyBytes);
        WriteFormat(w, rate, channels);
        w.Tag("data");
        // This branch holds only when riffBytes fits sizeLimit, and dataBytes is smaller than
        // that.
        w.U32(dataBytes);
    } else {
        w.Tag("RF64");
        // RF64 marks both 32-bit sizes as 0xFFFFFFFF; readers take the real sizes from ds64.
        w.U32(0xFFFFFFFF);
        w.Tag("WAVE");
        w.Tag("ds64");
        w.U32(kJunkBodyBytes);
        w.U64(riffBytes);
        w.U64(dataBytes);
        w.U64(dataBytes / (channels * 2));  // sample frames
        w.U32(0);                           // no table of other chunk sizes
        WriteFormat(w, rate, channels);
        w.Tag("data");
        w.U32(0xFFFFFFFF);
    }
    return w.Take();
}

std::vector<uint8_t> InfoListChunk(const FileTags& tags) {
    HeaderWriter body;
    body.Tag("INFO");
    bool any = false;
    for (const auto& [id, text] : {std::pair{"INAM", &tags.title}, {"ICOP", &tags.copyright}, {"ISFT", &tags.software}}) {
        if (text->empty()) continue;
        // Capped far below what a chunk's 32-bit size could count.
        const std::string_view value(*text);
        // The size counts the terminating NUL.
        const uint64_t size = std::min<uint64_t>(value.size(), 0xFFFF) + 1;
        body.Tag(id);
        body.U32(size);
        body.Tag(value.substr(0, size - 1));
        // This writes the NUL, plus a pad byte when the size is odd: "Song" gives size 5, four
        // letters and two zeros.
        body.Zeros(1 + (size & 1));
        any = true;
    }
    // With no tags, Finish appends nothing and passes a trailing size of 0.
    if (!any) return {};
    const std::vector<uint8_t> bytes = body.Take();
    HeaderWriter w;
    w.Tag("LIST");
    w.U32(bytes.size());
    w.Append(bytes);
    return w.Take();
}

std::vector<uint8_t> StreamWavHeader(uint32_t rate, uint32_t channels) {
    HeaderWriter w;
    w.Tag("RIFF");
    // There is no JUNK chunk here, so this header is 12+24+8=44 bytes.
    w.U32(0xFFFFFFFF);
    w.Tag("WAVE");
    WriteFormat(w, rate, channels);
    w.Tag("data");
    w.U32(0xFFFFFFFF);
    return w.Take();
}

}  // namespace engine
