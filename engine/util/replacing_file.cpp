#include "util/replacing_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>

namespace engine {

bool IsFolderPath(const std::string& path) {
    struct stat st {};
    return path.empty() || path.back() == '/' || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

std::string DestinationRefusal(const std::string& path) {
    if (IsFolderPath(path)) return "it is a folder";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno == ELOOP ? "its symbolic links go round in a loop" : "";
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device";
    if (S_ISFIFO(st.st_mode)) return "it is a FIFO";
    if (S_ISSOCK(st.st_mode)) return "it is a socket";
    return "it is not a plain file";
}

std::string ReplacedFilePath(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path current(path);
    // The kernel's own limit on links followed in one lookup; a loop beyond
    // it is left to fail when the file is opened.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) break;
        const fs::path next = fs::read_symlink(current, error);
        if (error) break;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current.string();
}

namespace {

// The temporary file's name beside `target`: "<name>.<random>.part", cut so
// that it is never longer than the target's own name when that would pass
// the file system's limit. Cuts fall between UTF-8 characters.
std::string TemporaryName(const std::string& target, unsigned random) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.part", random);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t nameLength = target.size() - nameStart;
    long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    const size_t suffixLength = std::strlen(suffix);
    if (nameLength + suffixLength <= size_t(limit) || nameLength <= suffixLength) return target + suffix;
    size_t keep = target.size() - suffixLength;
    while (keep > nameStart && (uint8_t(target[keep]) & 0xC0) == 0x80) --keep;
    return target.substr(0, keep) + suffix;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& targetPath) : target_(ReplacedFilePath(targetPath)) {}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Open() {
    if (!DestinationRefusal(target_).empty()) {
        errno = EINVAL;
        return false;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
        temporary_ = TemporaryName(target_, static_cast<unsigned>(random()));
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
    std::filesystem::rename(temporary_, target_, error_);
    if (error_) return false;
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
