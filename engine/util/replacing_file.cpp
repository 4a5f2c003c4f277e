/*
 * Writes a file apart from its target and only on Commit puts it in the target's place by rename,
 * so the target is either untouched or whole. Open follows the target's links, refuses
 * destinations that are not plain files, holds the folder open, sweeps stale partial files, and
 * creates either an unnamed O_TMPFILE file or a named partial one, locked with flock. The first
 * failed write clears ok_, and every later write is refused. Commit flushes, names an unnamed file
 * by linkat, closes it and renames it; Discard and the destructor remove any partial name left.
 */
#include "util/replacing_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <random>

#include "util/partial_file_name.h"
#include "util/process_identity.h"
#include "util/stale_partial_files.h"

namespace engine {

bool IsFolderPath(const std::string& path) {
    struct stat st {};
    // An empty path, or one ending in a slash, counts as a folder even when nothing exists there.
    return path.empty() || path.back() == '/' || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

std::string DestinationRefusal(const std::string& path) {
    if (IsFolderPath(path)) return "it is a folder";
    struct stat st {};
    // Any other stat failure, a missing file among them, refuses nothing.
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
        // A relative link target is taken from the link's own folder: a/b linking to c/d gives
        // a/c/d.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current.string();
}

namespace {

// A failure that left errno at 0 is reported as EIO rather than as success.
std::error_code LastError() { return std::error_code(errno ? errno : EIO, std::generic_category()); }

// The longest name the folder takes.
size_t NameMax(int folder) {
    const long limit = fpathconf(folder, _PC_NAME_MAX);
    return limit > 0 ? size_t(limit) : size_t(NAME_MAX);
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& targetPath, Staging staging)
    : target_(ReplacedFilePath(targetPath)), staging_(staging) {
    const size_t slash = target_.rfind('/');
    targetName_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Open() {
    Discard();
    if (!DestinationRefusal(target_).empty()) {
        errno = EINVAL;
        return false;
    }
    const size_t slash = target_.rfind('/');
    // Examples: "a" gives ".", "/x" gives "/", and "/d/x" gives "/d".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
    folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return false;
    RemoveStalePartialFiles(folder_);

    int fd = -1;
    if (staging_ == Staging::Unnamed) {
        // An O_TMPFILE file has no name in the folder until LinkUnderPartialName gives it one.
        fd = openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        // EISDIR: a kernel without O_TMPFILE; the others: a file system without it.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            Release();
            return false;
        }
    }
    // Reached when a named partial file was asked for, or when the file system refused an unnamed
    // one.
    if (fd < 0) fd = OpenPartial();
    if (fd < 0) {
        Release();
        return false;
    }
    // Held while the file is open: to anyone sweeping the folder, a locked
    // partial file is in use.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
    file_ = fdopen(fd, "w+b");
    if (!file_) {
        const int error = errno;
        close(fd);
        // errno is saved because close and Discard may change it; Discard also unlinks the partial
        // name and closes the folder.
        Discard();
        errno = error;
        return false;
    }
    ok_ = true;
    error_.clear();
    return true;
}

int ReplacingFile::OpenPartial() {
    const ProcessIdentity self = OwnIdentity();
    const size_t nameMax = NameMax(folder_);
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = PartialFileName(targetName_, self, uint32_t(random()), nameMax);
        // Never a file someone else made under the same name, nor through a link.
        const int fd = openat(folder_, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            partialName_ = name;
            return fd;
        }
        // Only a name clash leads to another random suffix, for up to 16 attempts; any other error
        // ends the search.
        if (errno != EEXIST) break;
    }
    return -1;
}

bool ReplacingFile::Write(const void* data, size_t size) {
    if (!file_ || !ok_) return false;
    if (size && std::fwrite(data, 1, size, file_) != size) ok_ = false;
    return ok_;
}

bool ReplacingFile::WriteZeros(size_t size) {
    static const char zeros[256] = {};
    // Written in pieces of at most 256 bytes: 600 bytes go as 256, 256 and 88.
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
    // The position is restored to the old end afterwards, so that later Writes keep appending.
    if (end < 0 || fseeko(file_, off_t(offset), SEEK_SET) != 0) return ok_ = false;
    Write(data, size);
    if (fseeko(file_, end, SEEK_SET) != 0) ok_ = false;
    return ok_;
}

int ReplacingFile::Descriptor() const { return file_ ? fileno(file_) : -1; }

bool ReplacingFile::LinkUnderPartialName() {
    const ProcessIdentity self = OwnIdentity();
    const size_t nameMax = NameMax(folder_);
    const int fd = fileno(file_);
    const std::string byProc = "/proc/self/fd/" + std::to_string(fd);
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = PartialFileName(targetName_, self, uint32_t(random()), nameMax);
        // AT_SYMLINK_FOLLOW links the file the /proc entry points at, not the entry itself.
        int linked = linkat(AT_FDCWD, byProc.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW);
        // Without /proc, the descriptor itself: allowed to privileged processes only.
        if (linked != 0 && errno == ENOENT) linked = linkat(fd, "", folder_, name.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            partialName_ = name;
            return true;
        }
        if (errno != EEXIST) break;
    }
    return false;
}

bool ReplacingFile::Commit() {
    if (!file_) return false;
    errno = 0;
    // An unnamed file must get a name first, because renameat needs one to move onto the target.
    if (!ok_ || std::fflush(file_) != 0 || (partialName_.empty() && !LinkUnderPartialName())) {
        error_ = LastError();
        return false;
    }
    // A file system that reports failed writes only at close (NFS) tells
    // here, while the target is still untouched.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    // The rename swaps the target for the new file within one folder.
    if (!closed || renameat(folder_, partialName_.c_str(), folder_, targetName_.c_str()) != 0) {
        error_ = LastError();
        return false;
    }
    // Cleared so that a later Discard does not unlink a name that no longer belongs to this file.
    partialName_.clear();
    Release();
    return true;
}

void ReplacingFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    // After a failed Commit the file is already closed, but its partial name is still removed
    // here.
    if (!partialName_.empty() && folder_ >= 0) unlinkat(folder_, partialName_.c_str(), 0);
    partialName_.clear();
    Release();
}

void ReplacingFile::Release() {
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
}

}  // namespace engine
