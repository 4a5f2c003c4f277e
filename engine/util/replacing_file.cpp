#include "util/replacing_file.h"

#include <cerrno>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <system_error>

namespace engine {

bool IsFolderPath(const std::string& path) {
    struct stat st {};
    return path.empty() || path.back() == '/' || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

ReplacingFile::ReplacingFile(std::string targetPath) : target_(std::move(targetPath)) {}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Open() {
    std::random_device random;
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
        temporary_ = target_ + suffix;
        // "x": never reuse a file someone else created under the same name;
        // "e": no encoder process started meanwhile inherits it.
        file_ = std::fopen(temporary_.c_str(), "wbxe");
        if (!file_ && errno != EEXIST) break;
    }
    if (!file_) {
        temporary_.clear();
        return false;
    }
    return true;
}

bool ReplacingFile::Write(const void* data, size_t size) {
    if (!file_ || !ok_) return false;
    if (size && std::fwrite(data, 1, size, file_) != size) ok_ = false;
    return ok_;
}

bool ReplacingFile::WriteZeros(size_t size) {
    static const char zeros[256] = {};
    while (size > 0 && ok_) {
        const size_t n = size < sizeof zeros ? size : sizeof zeros;
        Write(zeros, n);
        size -= n;
    }
    return ok_;
}

bool ReplacingFile::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (!file_ || !ok_) return false;
    // Seeking flushes the buffered data first, so a full disk shows here too.
    const off_t end = ftello(file_);
    if (end < 0 || fseeko(file_, off_t(offset), SEEK_SET) != 0) return ok_ = false;
    Write(data, size);
    if (fseeko(file_, end, SEEK_SET) != 0) ok_ = false;
    return ok_;
}

bool ReplacingFile::Reserve() {
    if (!Open()) return false;
    std::fclose(file_);
    file_ = nullptr;
    return true;
}

int ReplacingFile::Descriptor() const { return file_ ? fileno(file_) : -1; }

bool ReplacingFile::Close() {
    if (!file_) return ok_;
    if (std::fclose(file_) != 0) ok_ = false;
    file_ = nullptr;
    return ok_;
}

bool ReplacingFile::Commit() {
    if (temporary_.empty() || !Close()) return false;
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error) return false;
    temporary_.clear();
    return true;
}

void ReplacingFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
}

}  // namespace engine
