// WMA files: the bitrates offered and the encoders writing them. WMA
// encoders need no started engine; they only take their handles from it.
#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "engine/audio_engine.h"
#include "core/engine_state.h"
#include "core/handle_table.h"
#include "core/last_error.h"
#include "encode/wma_rates.h"
#include "encode/wma_writer.h"

using namespace engine;

namespace {

// One encoder is used by one caller at a time; its own lock keeps a write
// and a close from different threads apart.
struct WmaEncoderEntry {
    std::mutex mutex;
    std::unique_ptr<WmaWriter> encoder;
};

HandleTable<std::shared_ptr<WmaEncoderEntry>> liveEncoders;

}  // namespace

const uint32_t* BASS_WMA_EncodeGetRates(uint32_t freq, uint32_t chans, uint32_t /*flags*/) {
    const uint32_t* rates = WmaBitrates(freq, chans);
    if (!rates) return Fail(BASS_ERROR_CODEC, rates);
    return Succeed(rates);
}

uint32_t BASS_WMA_EncodeOpenFile(uint32_t freq, uint32_t chans, uint32_t /*flags*/, uint32_t bitrate,
                                 const char* file) {
    if (!file) return Fail(BASS_ERROR_ILLPARAM, 0u);
    if (!IsWmaFormatOffered(freq, chans, bitrate)) return Fail(BASS_ERROR_CODEC, 0u);
    auto entry = std::make_shared<WmaEncoderEntry>();
    if (int error = OpenWmaWriter(file, freq, chans, bitrate, entry->encoder)) return Fail(error, 0u);
    uint32_t handle;
    {
        EngineState& s = State();
        std::lock_guard lock(s.mutex);
        handle = s.NewHandle();
    }
    liveEncoders.Add(handle, std::move(entry));
    return Succeed(handle);
}

bool BASS_WMA_EncodeSetTag(uint32_t handle, const char* tag, const char* text) {
    auto entry = liveEncoders.Find(handle);
    if (!entry) return Fail(BASS_ERROR_HANDLE, false);
    if (!tag || !text) return Fail(BASS_ERROR_ILLPARAM, false);
    // The attributes' names, as FFmpeg's ASF muxer knows them.
    static constexpr std::pair<std::string_view, const char*> kKeys[] = {
        {"Title", "title"}, {"Copyright", "copyright"}, {"WM/EncodingSettings", "encoder"}};
    const auto known = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const auto& k) { return k.first == tag; });
    if (known == std::end(kKeys)) return Fail(BASS_ERROR_ILLTYPE, false);
    std::lock_guard lock(entry->mutex);
    if (!entry->encoder) return Fail(BASS_ERROR_HANDLE, false);
    if (int error = entry->encoder->SetTag(known->second, text)) return Fail(error, false);
    return Succeed(true);
}

bool BASS_WMA_EncodeWrite(uint32_t handle, const void* buffer, uint32_t length) {
    auto entry = liveEncoders.Find(handle);
    if (!entry) return Fail(BASS_ERROR_HANDLE, false);
    if (!buffer && length > 0) return Fail(BASS_ERROR_ILLPARAM, false);
    std::lock_guard lock(entry->mutex);
    // A close that came first has taken the encoder away.
    if (!entry->encoder) return Fail(BASS_ERROR_HANDLE, false);
    if (int error = entry->encoder->Write(buffer, length)) return Fail(error, false);
    return Succeed(true);
}

bool BASS_WMA_EncodeClose(uint32_t handle) {
    auto entry = liveEncoders.Take(handle);
    if (!entry) return Fail(BASS_ERROR_HANDLE, false);
    std::lock_guard lock(entry->mutex);
    const int error = entry->encoder->Finish();
    entry->encoder.reset();
    if (error) return Fail(error, false);
    return Succeed(true);
}

bool BASS_WMA_EncodeDiscard(uint32_t handle) {
    auto entry = liveEncoders.Take(handle);
    if (!entry) return Fail(BASS_ERROR_HANDLE, false);
    std::lock_guard lock(entry->mutex);
    // An encoder not finished drops its file.
    entry->encoder.reset();
    return Succeed(true);
}
