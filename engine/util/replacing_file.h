// A file written under a temporary name beside its target and renamed over
// the target only once complete, so the target is either the old file or the
// whole new one, never a partial write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

namespace engine {

// True when `path` is a folder or ends in '/'. A replacing file cannot be made
// for it: the temporary file would land beside the folder (or inside it) and
// the rename at the end would fail, so writers refuse such a path up front.
bool IsFolderPath(const std::string& path);

// Why `path` cannot be replaced by a new file, in words ("it is a folder",
// "it is a device", ...), or empty when it can: it is absent, or names a
// plain file itself or through symbolic links. A device, FIFO or socket is
// never replaced: the rename would swap out the node itself.
std::string DestinationRefusal(const std::string& path);

// The file a replacing file for `path` writes: `path` itself, or the end of
// its chain of symbolic links (which need not exist yet), so that the link
// stays and the file it names is replaced.
std::string ReplacedFilePath(const std::string& path);

class ReplacingFile {
public:
    // A symbolic link as target: the file it points to is replaced.
    explicit ReplacingFile(const std::string& targetPath);
    ~ReplacingFile();  // removes the temporary file unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file; false if the target's folder is not
    // writable or DestinationRefusal refuses the target (errno EINVAL).
    bool Open();
    // For output another program writes: creates the temporary file and
    // closes it again, so that its name can be handed on. Commit renames it.
    bool Reserve();
    const std::string& TemporaryPath() const { return temporary_; }
    const std::string& TargetPath() const { return target_; }
    // Why the last Commit failed.
    const std::error_code& Error() const { return error_; }
    // The open temporary file's descriptor, for writers that bypass stdio;
    // -1 when none is open. Not to be mixed with Write on the same file.
    int Descriptor() const;
    bool Write(const void* data, size_t size);
    bool WriteZeros(size_t size);
    // Overwrites bytes already written (a header completed at the end) and
    // goes on appending after them.
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    // Closes the temporary file, keeping it for Commit; false if data
    // buffered until now could not be written.
    bool Close();
    // Closes the temporary file and renames it over the target.
    bool Commit();
    // Closes and removes the temporary file; the target stays as it was.
    void Discard();

private:

    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool ok_ = true;
    std::error_code error_;
};

}  // namespace engine
