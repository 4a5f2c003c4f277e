// MIDI streams: creation, events and their fonts.
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "engine/audio_engine.h"
#include "core/engine_state.h"
#include "core/last_error.h"
#include "midi/midi_bytes.h"
#include "midi/midi_stream.h"

using namespace engine;

namespace {

// Reads `length` bytes of a regular file starting at `offset`, or everything past `offset` when
// length is 0. A length that runs past the end is cut short. Example: for a 1000-byte file with
// offset 200, both length 0 and length 5000 read 800 bytes.
int ReadWholeFile(const char* path, uint64_t offset, uint64_t length, std::vector<uint8_t>& data) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), &std::fclose);
    if (!f) return BASS_ERROR_FILEOPEN;
    struct stat st {};
    // Only regular files pass; a directory or device fails with BASS_ERROR_FILEOPEN.
    if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return BASS_ERROR_FILEOPEN;
    const uint64_t size = uint64_t(st.st_size);
    if (offset > size) return BASS_ERROR_FILEFORM;
    const uint64_t available = size - offset;
    const uint64_t wanted = length == 0 ? available : std::min(length, available);
    // The cap applies after the cut to what is available, so a huge `length` on a small file still
    // passes.
    if (wanted > MIDI_FILE_MAX_BYTES) return BASS_ERROR_FILEFORM;
    data.resize(size_t(wanted));
    if (fseeko(f.get(), off_t(offset), SEEK_SET) != 0) return BASS_ERROR_FILEOPEN;
    if (wanted && std::fread(data.data(), 1, data.size(), f.get()) != data.size()) return BASS_ERROR_FILEOPEN;
    return BASS_OK;
}

}  // namespace

uint32_t BASS_MIDI_StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags,
                                    uint32_t freq) {
    EngineState& s = State();
    uint32_t handle;
    uint32_t rate;
    uint32_t outputRate;
    std::shared_ptr<SoundFont> font;
    {
        std::lock_guard lock(s.mutex);
        if (!s.initialized) return Fail(BASS_ERROR_INIT, 0u);
        outputRate = s.rate;
        // freq 0 means the engine's output rate. For example, after BASS_Init at 48000, freq 0
        // gives a 48000 stream.
        rate = freq ? freq : s.rate;
        handle = s.NewHandle();
        font = s.defaultFont;
    }
    const bool decode = (flags & BASS_STREAM_DECODE) != 0;
    if (!file) return Fail(BASS_ERROR_ILLPARAM, 0u);
    // A played stream must match the output rate, and only a decoding stream may choose another.
    // Example: with output at 44100, freq 48000 without BASS_STREAM_DECODE fails with
    // BASS_ERROR_FORMAT.
    if (rate < 8000 || rate > 192000 || (!decode && rate != outputRate)) return Fail(BASS_ERROR_FORMAT, 0u);

    std::vector<uint8_t> data;
    if (mem) {
        // From memory, `length` is the whole size and `offset` is not used.
        if (length > MIDI_FILE_MAX_BYTES) return Fail(BASS_ERROR_FILEFORM, 0u);
        const auto* bytes = static_cast<const uint8_t*>(file);
        data.assign(bytes, bytes + length);
    } else if (int error = ReadWholeFile(static_cast<const char*>(file), offset, length, data)) {
        return Fail(error, 0u);
    }

    std::unique_ptr<MidiStream> stream;
    // The stream gets the default font as it stood when the settings were copied above.
    if (int error = MidiStream::Create(handle, std::move(data), rate, decode, std::move(font), stream))
        return Fail(error, 0u);
    std::lock_guard lock(s.mutex);
    // Checked again because BASS_Free may have run while the stream was built; adding the stream
    // then would leave a channel in a stopped engine.
    if (!s.initialized) return Fail(BASS_ERROR_INIT, 0u);
    s.channels.emplace(handle, std::move(stream));
    return Succeed(handle);
}

bool BASS_MIDI_StreamEvent(uint32_t handle, uint32_t chan, uint32_t event, uint32_t param) {
    auto stream = FindChannel<MidiStream>(handle);
    if (!stream) return false;
    std::lock_guard lock(stream->mutex);
    if (int error = stream->SendEvent(chan, event, param)) return Fail(error, false);
    return Succeed(true);
}

uint32_t BASS_MIDI_StreamGetEvent(uint32_t handle, uint32_t chan, uint32_t event) {
    auto stream = FindChannel<MidiStream>(handle);
    if (!stream) return BASS_FAILED32;
    std::lock_guard lock(stream->mutex);
    const uint32_t value = stream->GetEvent(chan, event);
    // A BASS_FAILED32 from GetEvent is reported as BASS_ERROR_ILLTYPE, whatever its cause.
    if (value == BASS_FAILED32) return Fail(BASS_ERROR_ILLTYPE, value);
    return Succeed(value);
}

bool BASS_MIDI_StreamGetMark(uint32_t handle, uint32_t type, uint32_t index, BASS_MIDI_MARK* mark) {
    auto stream = FindChannel<MidiStream>(handle);
    if (!stream) return false;
    if (!mark) return Fail(BASS_ERROR_ILLPARAM, false);
    if (type != BASS_MIDI_MARK_COPY && type != BASS_MIDI_MARK_TRACK) return Fail(BASS_ERROR_ILLTYPE, false);
    std::lock_guard lock(stream->mutex);
    const MidiSong::Mark* found = stream->Mark(type == BASS_MIDI_MARK_COPY ? kMetaCopyright : kMetaTrackName, index);
    if (!found) return Fail(BASS_ERROR_ILLPARAM, false);
    *mark = {found->track, found->tick, found->text.c_str()};
    return Succeed(true);
}

bool BASS_MIDI_StreamSetTempoFactor(uint32_t handle, float factor) {
    auto stream = FindChannel<MidiStream>(handle);
    if (!stream) return false;
    std::lock_guard lock(stream->mutex);
    if (int error = stream->SetTempoFactor(factor)) return Fail(error, false);
    return Succeed(true);
}

bool BASS_MIDI_StreamSetThreads(uint32_t handle, uint32_t threads) {
    auto stream = FindChannel<MidiStream>(handle);
    if (!stream) return false;
    std::lock_guard lock(stream->mutex);
    stream->SetRenderThreads(threads);
    return Succeed(true);
}

uint32_t BASS_MIDI_StreamGetFonts(uint32_t handle, BASS_MIDI_FONT* fonts, uint32_t count) {
    std::shared_ptr<SoundFont> font;
    // Handle 0 reads the default font that new streams get.
    if (handle == 0) {
        EngineState& s = State();
        std::lock_guard lock(s.mutex);
        font = s.defaultFont;
    } else {
        auto stream = FindChannel<MidiStream>(handle);
        if (!stream) return BASS_FAILED32;
        std::lock_guard lock(stream->mutex);
        font = stream->Font();
    }
    if (!font) return Succeed(0u);
    // At most one font is reported. The first entry gets the font's handle, -1 and 0, and the
    // count is 1 even when `fonts` is null, so a caller can ask for the count first.
    if (fonts && count > 0) fonts[0] = {font->Handle(), -1, 0};
    return Succeed(1u);
}

bool BASS_MIDI_StreamLoadSamples(uint32_t handle) {
    auto stream = FindChannel<MidiStream>(handle);
    if (!stream) return false;
    std::lock_guard lock(stream->mutex);
    if (int error = stream->LoadSamples()) return Fail(error, false);
    return Succeed(true);
}

// A stream (or the default set, handle 0) uses one font: the first entry.
bool BASS_MIDI_StreamSetFonts(uint32_t handle, const BASS_MIDI_FONT* fonts, uint32_t count) {
    std::shared_ptr<SoundFont> font;
    // A count of 0 leaves font null, which clears the stream's font or the default.
    if (count > 0) {
        if (!fonts) return Fail(BASS_ERROR_ILLPARAM, false);
        font = FindFont(fonts[0].font);
        // FindFont has already set BASS_ERROR_HANDLE.
        if (!font) return false;
    }
    if (handle == 0) {
        EngineState& s = State();
        std::lock_guard lock(s.mutex);
        // New played streams get it: the first of them need not wait for its synthesizer.
        if (font && s.device) font->Warm().MakeSpare(s.rate);
        s.defaultFont = std::move(font);
        return Succeed(true);
    }
    auto stream = FindChannel<MidiStream>(handle);
    if (!stream) return false;
    std::lock_guard lock(stream->mutex);
    if (int error = stream->SetFont(std::move(font))) return Fail(error, false);
    return Succeed(true);
}
