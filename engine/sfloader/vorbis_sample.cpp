/*
 * Decodes one Ogg Vorbis sample held in memory into 16-bit mono PCM through libsndfile's virtual
 * I/O. MemoryStream supplies the bytes and a position that the read, seek and tell callbacks
 * share. Frames are read in blocks, and each block is charged against an atomic budget shared with
 * other decoding threads. The stream must yield at least the frames it declares.
 */
#include "sfloader/vorbis_sample.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/audio_engine.h"

namespace engine {

namespace {

struct MemoryStream {
    std::span<const uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t StreamLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryStream*>(user)->bytes.size()); }

sf_count_t StreamSeek(sf_count_t offset, int whence, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = s->position;
    else if (whence == SEEK_END) base = static_cast<sf_count_t>(s->bytes.size());
    else if (whence != SEEK_SET) return -1;
    const sf_count_t target = base + offset;
    // A seek before the start or past the end fails, so position stays within 0..size for
    // StreamRead.
    if (target < 0 || target > static_cast<sf_count_t>(s->bytes.size())) return -1;
    s->position = target;
    return target;
}

sf_count_t StreamRead(void* ptr, sf_count_t count, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    // At the end the count clamps to 0, so a read there returns nothing.
    const sf_count_t n = std::clamp<sf_count_t>(static_cast<sf_count_t>(s->bytes.size()) - s->position, 0, count);
    std::memcpy(ptr, s->bytes.data() + s->position, static_cast<size_t>(n));
    s->position += n;
    return n;
}

// The stream is read-only; a write reports nothing written.
sf_count_t StreamWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t StreamTell(void* user) { return static_cast<MemoryStream*>(user)->position; }

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

}  // namespace

int DecodeVorbisSample(std::span<const uint8_t> stream, std::atomic<int64_t>& framesLeft,
                       std::vector<int16_t>& pcm) {
    pcm.clear();
    SF_VIRTUAL_IO io{StreamLength, StreamSeek, StreamRead, StreamWrite, StreamTell};
    MemoryStream source{stream};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &source));
    // Streams with more than one channel are refused.
    if (!file || info.channels != 1) return BASS_ERROR_FILEFORM;
    if (info.frames <= 0) return BASS_OK;  // FluidSynth takes it as an empty sample

    // The declared length only guides the first allocation: it is capped by
    // what such a stream could plausibly hold, and the data decides the rest.
    constexpr sf_count_t kFramesPerByteHint = 16;
    // Example: a 1,000-byte stream declaring 10,000,000 frames reserves only 16,000.
    const sf_count_t hint = std::min<sf_count_t>(info.frames, static_cast<sf_count_t>(stream.size()) * kFramesPerByteHint);
    try {
        pcm.reserve(static_cast<size_t>(hint));
        constexpr sf_count_t kBlock = 16384;
        for (;;) {
            const size_t at = pcm.size();
            pcm.resize(at + kBlock);
            // A negative result from libsndfile counts as no frames.
            const sf_count_t got = std::max<sf_count_t>(sf_readf_short(file.get(), pcm.data() + at, kBlock), 0);
            pcm.resize(at + static_cast<size_t>(got));
            // fetch_sub returns the budget as it was before this block; if that was smaller than
            // got, the total across threads has passed the budget. The budget stays reduced even
            // then.
            if (framesLeft.fetch_sub(got) < got) return BASS_ERROR_FILEFORM;
            // A short block means the stream has ended.
            if (got < kBlock) break;
        }
    } catch (const std::bad_alloc&) {
        return BASS_ERROR_MEM;
    }
    // FluidSynth refuses a stream that yields fewer frames than it declares.
    if (static_cast<sf_count_t>(pcm.size()) < info.frames) return BASS_ERROR_FILEFORM;
    return BASS_OK;
}

}  // namespace engine
