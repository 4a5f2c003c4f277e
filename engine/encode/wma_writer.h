// Writing WMA files. The writer lives in a module of its own that is loaded
// the first time a WMA file is opened: FFmpeg and the ninety-odd libraries it
// pulls in would otherwise be loaded at every start of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine {

class WmaWriter {
public:
    virtual ~WmaWriter() = default;
    // Sets a metadata field of FFmpeg's ("title", "copyright", "encoder")
    // before the first Write: BASS_ERROR_ALREADY after it.
    virtual int SetTag(const char* key, const char* text) = 0;
    // Appends PCM in blocks of any size, even splitting a sample. Returns 0
    // or an error code; after an error every later call returns it again.
    virtual int Write(const void* data, size_t bytes) = 0;
    // Completes the file and gives it its name. Returns 0 or an error code
    // (then nothing is left under the name).
    virtual int Finish() = 0;
};

// The module's one exported function. Returns 0 or an error code; `writer`
// is set on success and is deleted by its virtual destructor.
using OpenWmaWriterFunction = int (*)(const char* path, uint32_t rate, uint32_t channels, uint32_t bitrate,
                                      WmaWriter** writer);
inline constexpr char kWmaModuleName[] = "libtonvale_wma.so";
inline constexpr char kWmaModuleEntry[] = "TonvaleOpenWmaWriter";

// Loads the module when first needed and opens a writer through it. Without
// the module (or FFmpeg) the codec is not available: BASS_ERROR_CODEC.
int OpenWmaWriter(const char* path, uint32_t rate, uint32_t channels, uint32_t bitrate,
                  std::unique_ptr<WmaWriter>& writer);

}  // namespace engine
