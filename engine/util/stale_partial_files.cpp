#include "util/stale_partial_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "util/partial_file_name.h"

namespace engine {

namespace {

std::vector<std::string> PartialFileNames(int folder) {
    std::vector<std::string> names;
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return names;
    DIR* dir = fdopendir(listing);
    if (!dir) {
        close(listing);
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' && PartialFileOwner(entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

void RemoveStalePartialFiles(int folder) {
    for (const std::string& name : PartialFileNames(folder)) {
        // Non-blocking and not through a link: whatever has the name, opening it never waits or leads elsewhere.
        const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        const bool ours = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid();
        // The lock answers for writers this process cannot see (another
        // machine on a shared folder, another PID namespace); the owner's
        // identity for the moment between a writer's creating and locking it.
        if (ours && flock(fd, LOCK_EX | LOCK_NB) == 0 && !ProcessRuns(*PartialFileOwner(name))) {
            struct stat named {};
            if (fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, opened))
                unlinkat(folder, name.c_str(), 0);
        }
        close(fd);
    }
}

}  // namespace engine
