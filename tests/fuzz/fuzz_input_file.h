// What the file-reading fuzz targets share: an invariant that aborts so
// that libFuzzer keeps the input, and the input as a file only this process
// sees, named through /proc as the engine names the files it opens.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("fuzz-input", MFD_CLOEXEC)) {
        Require(fd_ >= 0, "memfd_create");
        for (size_t done = 0; done < size;) {
            const ssize_t n = write(fd_, data + done, size - done);
            Require(n > 0, "writing the input");
            done += size_t(n);
        }
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};
