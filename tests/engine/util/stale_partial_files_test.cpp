// Partial files: their names carry their owner, and clearing a folder
// removes those whose owner has ended, and nothing else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "util/partial_file_name.h"
#include "util/process_identity.h"
#include "util/stale_partial_files.h"

namespace {

using engine::PartialFileName;
using engine::PartialFileOwner;
using engine::ProcessIdentity;
namespace fs = std::filesystem;

// Opens the file in binary mode, truncating it, and writes the text; an empty text leaves an empty
// file, which the empty partial case needs.
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// True only if the whole text splits into complete UTF-8 sequences, so a sequence cut off at the
// end fails: "\xC3" alone has a lead byte that needs 2 bytes, but only 1 is left.
bool ValidUtf8Prefix(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = uint8_t(text[i]);
        // The lead byte gives the length: below 0x80 one byte, 0xC0 to 0xDF two, 0xE0 to 0xEF
        // three, 0xF0 and up four. A continuation byte (0x80 to 0xBF) gives zero, which fails.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // Each byte after the lead must have the form 10xxxxxx.
        for (size_t k = 1; k < length; ++k)
            if ((uint8_t(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

TEST(PartialFileName, CarriesItsOwnerAndStaysWithinTheLimit) {
    const ProcessIdentity owner{4194304, 18446744073709551615u};
    // The text is built two bytes at a time until it reaches 300 bytes, so any cut that keeps it
    // valid UTF-8 falls on an even byte count, whatever the limit.
    std::string accents;
    while (accents.size() < 300) accents += "\xC3\xA9";
    const struct {
        const char* name;
        std::string target;
        size_t nameMax;
        bool cut;
    } cases[] = {
        {"short name", "song.mp3", 255, false},
        {"name at the limit", std::string(255, 'n'), 255, true},
        {"two-byte characters cut between them", accents, 255, true},
        {"two-byte characters at an odd limit", accents, 254, true},
        {"no room for any of the name", "song.mp3", 44, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = PartialFileName(c.target, owner, 0xabcdef01, c.nameMax);
        EXPECT_LE(name.size(), c.nameMax);
        EXPECT_EQ(name[0], '.');
        const auto read = PartialFileOwner(name);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->pid, owner.pid);
        EXPECT_EQ(read->startTicks, owner.startTicks);
        // The text between the leading dot and the last ".part-". For
        // ".song.mp3.part-123-456-abcdef01", rfind gives 9, so substr(1, 8) yields "song.mp3".
        const std::string kept = name.substr(1, name.rfind(".part-") - 1);
        EXPECT_EQ(c.target.rfind(kept, 0), 0u) << "a start of the target's name";
        // With this owner, the dot plus ".part-4194304-18446744073709551615-abcdef01" take 1 + 43
        // = 44 bytes, so at nameMax 44 nothing of the target is kept and the name counts as cut.
        EXPECT_EQ(kept.size() < c.target.size(), c.cut);
        EXPECT_TRUE(ValidUtf8Prefix(kept));
    }
    // The exact form is: a dot, the target, ".part-", the process number and start ticks in
    // decimal, then the random number in lowercase hex.
    EXPECT_EQ(PartialFileName("song.mp3", {123, 456}, 0xabcdef01, 255), ".song.mp3.part-123-456-abcdef01");
}

TEST(PartialFileOwner, TakesOnlyNamesOfThePartialForm) {
    // Accepted names start with a dot and end with ".part-", a nonzero process number in range,
    // start ticks and lowercase hex, with nothing after the hex. The target part may be empty.
    const struct {
        std::string name;
        bool partial;
    } cases[] = {
        {".song.mp3.part-123-456-abcdef01", true},
        {"..part-123-456-abcdef01", true},
        {"song.mp3.part-123-456-abcdef01", false},   // not hidden
        {".song.mp3.part", false},                   // no owner
        {".song.mp3.part-123-456", false},           // no random part
        {".song.mp3.part-123-456-abcdef01x", false}, // more after it
        {".song.mp3.part-123-456-ABCDEF01", false},
        {".song.mp3.part-0-456-abcdef01", false},    // no process has number 0
        {".song.mp3.part-abc-456-abcdef01", false},
        {".song.mp3.part-99999999999-456-abcdef01", false},
        {".song.mp3.123-456-abcdef01.part", false},
    };
    for (const auto& c : cases) EXPECT_EQ(PartialFileOwner(c.name).has_value(), c.partial) << c.name;
}

// An owner that has ended: a child that ran and was reaped.
ProcessIdentity EndedProcess() {
    // The child only waits for a signal, so it is still running when its start ticks are read.
    // Killing it and reaping it with waitpid then frees its number, so its identity has ended.
    const pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    const auto ticks = engine::ProcessStartTicks(child);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // The check is recorded but does not stop the test; if the ticks cannot be read, the identity
    // carries start ticks 0.
    EXPECT_TRUE(ticks);
    return {child, ticks.value_or(0)};
}

TEST(ProcessRuns, TellsARunningOwnerFromAnEndedOneOrAReusedNumber) {
    const ProcessIdentity self = engine::OwnIdentity();
    // The parent is a running process that this test does not own; its start ticks fall back to 0
    // if they cannot be read.
    const ProcessIdentity parent{getppid(), engine::ProcessStartTicks(getppid()).value_or(0)};
    EXPECT_TRUE(engine::ProcessRuns(self));
    EXPECT_TRUE(engine::ProcessRuns(parent));
    EXPECT_FALSE(engine::ProcessRuns(EndedProcess()));
    EXPECT_FALSE(engine::ProcessRuns({self.pid, self.startTicks + 1})) << "the number now names another process";
}

// Each entry named like a partial file is removed or left, and nothing else
// in the folder is touched.
TEST(StalePartialFiles, OnlyThoseOfEndedOwnersAreRemoved) {
    testsupport::ScratchFolder folder;
    const ProcessIdentity ended = EndedProcess();
    const ProcessIdentity self = engine::OwnIdentity();
    const ProcessIdentity parent{getppid(), engine::ProcessStartTicks(getppid()).value_or(0)};
    // Every partial name uses the same target, so only the owner and the random number tell the
    // names apart; distinct random numbers keep names of the same owner from colliding.
    auto partial = [](const ProcessIdentity& owner, uint32_t random) {
        return PartialFileName("song.mp3", owner, random, 255);
    };
    // Neither the target nor the link's target has a partial-form name, and both must survive
    // unchanged.
    WriteAll(folder.Path("song.mp3"), "the user's earlier file");
    WriteAll(folder.Path("victim"), "a file a link points to");
    // The descriptor stays open until the end, so the lock is held while the folder is cleared.
    int heldLock = -1;
    struct Case {
        const char* what;
        std::string name;
        std::function<void(const std::string&)> make;
        bool removed;
    };
    // Only regular files whose owner has ended, or whose process number now has other start ticks,
    // should go; running owners, a held lock, other names and entries that are not regular files
    // stay.
    std::vector<Case> cases = {
        {"ended owner's", partial(ended, 1), [](auto& p) { WriteAll(p, "half a song"); }, true},
        {"ended owner's, empty", partial(ended, 2), [](auto& p) { WriteAll(p, ""); }, true},
        {"owner's number reused", partial({self.pid, self.startTicks + 1}, 3),
         [](auto& p) { WriteAll(p, "half a song"); }, true},
        {"this process's", partial(self, 4), [](auto& p) { WriteAll(p, "half a song"); }, false},
        {"another running process's", partial(parent, 5), [](auto& p) { WriteAll(p, "half a song"); }, false},
        {"locked by a writer this process cannot see", partial(ended, 6),
         [&](auto& p) {
             WriteAll(p, "half a song");
             heldLock = open(p.c_str(), O_RDONLY | O_CLOEXEC);
             // flock locks belong to the open file description, so a separate open of the same
             // file, even in this process, finds it locked.
             flock(heldLock, LOCK_EX);
         },
         false},
        {"not hidden", partial(ended, 7).substr(1), [](auto& p) { WriteAll(p, "x"); }, false},
        {"without an owner", ".song.mp3.part", [](auto& p) { WriteAll(p, "x"); }, false},
        {"a folder", partial(ended, 8), [](auto& p) { fs::create_directory(p); }, false},
        {"a symbolic link", partial(ended, 9), [&](auto& p) { fs::create_symlink(folder.Path("victim"), p); }, false},
        {"a FIFO", partial(ended, 10), [](auto& p) { mkfifo(p.c_str(), 0600); }, false},
    };
    // Only root can give a file to another user (who could leave it here).
    if (geteuid() == 0) {
        cases.push_back({"another user's", partial(ended, 11),
                         [](auto& p) {
                             WriteAll(p, "x");
                             ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
                         },
                         false});
    }
    // Every entry exists before the snapshot is taken, so the comparison below sees only what the
    // clearing did.
    for (const auto& c : cases) c.make(folder.Path(c.name));
    const auto before = folder.Entries();

    // The folder is handed over as a descriptor rather than a path; O_PATH opens it without read
    // access.
    const int folderFd = open(folder.Dir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    engine::RemoveStalePartialFiles(folderFd);
    close(folderFd);

    // symlink_status examines the entry itself, so a removed link counts as gone even though its
    // target still exists.
    for (const auto& c : cases)
        EXPECT_EQ(!fs::exists(fs::symlink_status(folder.Path(c.name))), c.removed) << c.what;
    // The expected entries are the snapshot minus the cases marked removed, so any other entry
    // vanishing or appearing fails the check.
    auto expected = before;
    std::erase_if(expected, [&](const std::string& name) {
        for (const auto& c : cases)
            if (c.removed && c.name == name) return true;
        return false;
    });
    EXPECT_EQ(folder.Entries(), expected);
    // The link's target still holds its contents, so nothing wrote to or truncated the file
    // through the link.
    std::ifstream victim(folder.Path("victim"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "a file a link points to");
    // Closing the descriptor releases the lock only after every check has run.
    close(heldLock);
}

}  // namespace
