// A fresh, empty folder for one test under the system's temporary folder,
// removed with everything in it when the object goes.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

class ScratchFolder {
public:
    // The folder's name starts with `prefix`; a unique suffix follows.
    explicit ScratchFolder(const std::string& prefix = "tonvale-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // The names in the folder, sorted: what a test left behind, or did not.
    std::vector<std::string> Entries() const;

private:
    std::string dir_;
};

}  // namespace testsupport
