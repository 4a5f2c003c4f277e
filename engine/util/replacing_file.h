// A file written without a name beside its target and given the target's
// name only once complete, so that the target is either the old file or the
// whole new one, never a partial write, and a writer killed at any moment
// leaves the folder as it was.
//
// The file is made with O_TMPFILE in the target's folder: it has no name
// until Commit links it under a hidden partial name (util/partial_file_name.h)
// and renames that over the target (a link cannot replace a file). Where the
// file system has no unnamed files, it is made under the hidden partial name
// from the start. Either way the file is locked while open, and every Open
// first removes the partial files in the folder whose writers have ended
// (util/stale_partial_files.h): what a writer killed mid-file, or in the
// instant between link and rename, left is gone with the next writer there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

namespace engine {

// True when `path` is a folder or ends in '/'. A replacing file cannot be made
// for it: the new file would land beside the folder (or inside it) and the
// rename at the end would fail, so writers refuse such a path up front.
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
    // How the file is kept until Commit.
    enum class Staging {
        Unnamed,      // no name, where the file system allows; else a hidden partial name
        PartialName,  // a hidden partial name whatever the file system: what tests of that case use
    };

    // A symbolic link as target: the file it points to is replaced.
    explicit ReplacingFile(const std::string& targetPath, Staging staging = Staging::Unnamed);
    ~ReplacingFile();  // drops the file unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the file; false (errno set) if the target's folder cannot be
    // written or DestinationRefusal refuses the target (errno EINVAL).
    bool Open();
    const std::string& TargetPath() const { return target_; }
    // The hidden name the file is written under, in the target's folder;
    // empty while it has none.
    const std::string& PartialName() const { return partialName_; }
    // Why the last Commit failed.
    const std::error_code& Error() const { return error_; }
    // The open file's descriptor (close-on-exec), from Open until Commit or
    // Discard: for writers that bypass stdio, and for another program to
    // write through. Not to be mixed with Write on the same file.
    int Descriptor() const;
    bool Write(const void* data, size_t size);
    bool WriteZeros(size_t size);
    // Overwrites bytes already written (a header completed at the end) and
    // goes on appending after them.
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    // Writes out what is buffered and gives the file the target's name;
    // false when a write failed or the file cannot be named.
    bool Commit();
    // Drops the file; the target stays as it was.
    void Discard();

private:
    int OpenPartial();  // the descriptor, or -1
    bool LinkUnderPartialName();
    void Release();

    std::string target_;
    std::string targetName_;  // the last part of target_
    Staging staging_;
    int folder_ = -1;  // the target's folder, opened once, so that every name is made in the same one
    std::string partialName_;
    std::FILE* file_ = nullptr;
    bool ok_ = true;
    std::error_code error_;
};

}  // namespace engine
