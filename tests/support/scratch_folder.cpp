/*
 * Creates a uniquely named temporary folder for one test and removes it, with everything inside,
 * when the object is destroyed.
 */
#include "tests/support/scratch_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace testsupport {

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the XXXXXX in place. If it fails, dir_ stays empty and the destructor does
    // nothing.
    if (mkdtemp(pattern.data())) dir_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    if (dir_.empty()) return;
    // A test may leave a folder read-only; give it back to remove it.
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    // Owner permissions are added to every entry before removal, so read-only folders can still be
    // emptied. Errors are ignored.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> ScratchFolder::Entries() const {
    std::vector<std::string> names;
    // Lists only direct children, sorted by name so tests can compare lists. This iterator throws
    // if the folder cannot be read.
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testsupport
