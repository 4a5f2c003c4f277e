// A file written under a temporary name beside its target and renamed over
// the target only once complete, so the target is either the old file or the
// whole new one, never a partial write.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace engine {

class ReplacingFile {
public:
    explicit ReplacingFile(std::string targetPath);
    ~ReplacingFile();  // removes the temporary file unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file; false if the target's folder is not writable.
    bool Open();
    bool Write(const void* data, size_t size);
    bool WriteZeros(size_t size);
    // Closes the temporary file and renames it over the target.
    bool Commit();

private:
    void Discard();

    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool ok_ = true;
};

}  // namespace engine
