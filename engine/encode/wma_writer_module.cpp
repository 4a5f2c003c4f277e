// The entry point of the WMA module (built with hidden symbols: this is the
// only one the engine finds in it).
#include "encode/wma_file_encoder.h"
#include "encode/wma_writer.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int TonvaleOpenWmaWriter(const char* path, uint32_t rate,
                                                                         uint32_t channels, uint32_t bitrate,
                                                                         engine::WmaWriter** writer) {
    std::unique_ptr<engine::WmaFileEncoder> encoder;
    if (int error = engine::WmaFileEncoder::Open(path, rate, channels, bitrate, encoder)) return error;
    *writer = encoder.release();
    return 0;
}

// The engine calls it by this type; a mismatch fails the build, not a conversion.
static_assert(std::is_same_v<decltype(&TonvaleOpenWmaWriter), engine::OpenWmaWriterFunction>);
