// Writing a file that takes its target's name only when complete: the
// target is the old file or the whole new one, and nothing else is left,
// whether the file has no name meanwhile or a hidden partial one.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch_folder.h"
#include "util/partial_file_name.h"
#include "util/replacing_file.h"

namespace {

using engine::ReplacingFile;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(IsFolderPath, RefusesFoldersAndPathsThatEndInASeparator) {
    testsupport::ScratchFolder folder;
    std::filesystem::create_directory(folder.Path("sub"));
    WriteAll(folder.Path("plain"), "x");
    const struct {
        std::string path;
        bool folder;
    } cases[] = {
        {"", true},
        {folder.Path("sub"), true},
        {folder.Path("sub/"), true},
        {folder.Path("new/"), true},
        {folder.Path("plain"), false},
        {folder.Path("missing.wav"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::IsFolderPath(c.path), c.folder) << '"' << c.path << '"';
}

TEST(DestinationRefusal, TakesPlainFilesAndNewNamesThroughAnyLinks) {
    testsupport::ScratchFolder folder;
    std::filesystem::create_directory(folder.Path("sub"));
    WriteAll(folder.Path("plain"), "x");
    ASSERT_EQ(mkfifo(folder.Path("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("plain", folder.Path("to plain"));
    std::filesystem::create_symlink("nowhere", folder.Path("dangling"));
    std::filesystem::create_symlink("fifo", folder.Path("to fifo"));
    std::filesystem::create_symlink("sub", folder.Path("to sub"));
    std::filesystem::create_symlink("loop b", folder.Path("loop a"));
    std::filesystem::create_symlink("loop a", folder.Path("loop b"));
    const struct {
        std::string name;
        std::string refusal;
    } cases[] = {
        {"plain", ""},
        {"new.wav", ""},
        {"to plain", ""},
        {"dangling", ""},
        {"sub", "it is a folder"},
        {"to sub", "it is a folder"},
        {"fifo", "it is a FIFO"},
        {"to fifo", "it is a FIFO"},
        {"loop a", "its symbolic links go round in a loop"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::DestinationRefusal(folder.Path(c.name)), c.refusal) << c.name;
    // A loop is never replaced either.
    ReplacingFile loop(folder.Path("loop a"));
    EXPECT_FALSE(loop.Open());
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("loop a")));
}

struct StagingCase {
    const char* name;
    ReplacingFile::Staging staging;
};

void PrintTo(const StagingCase& c, std::ostream* os) { *os << c.name; }

const StagingCase kStagings[] = {
    {"Unnamed", ReplacingFile::Staging::Unnamed},
    {"PartialName", ReplacingFile::Staging::PartialName},
};

// A target with old content in a folder of its own.
class ReplacingFileTest : public ::testing::TestWithParam<StagingCase> {
protected:
    void SetUp() override { WriteAll(target_, "old"); }
    bool Unnamed() const { return GetParam().staging == ReplacingFile::Staging::Unnamed; }
    // What the folder holds while `file` is written: the target, and the
    // partial name when the file has one.
    std::vector<std::string> WhileWriting(const ReplacingFile& file) const {
        if (Unnamed()) return {"out.bin"};
        return {file.PartialName(), "out.bin"};
    }

    testsupport::ScratchFolder folder_;
    const std::string target_ = folder_.Path("out.bin");
};

TEST_P(ReplacingFileTest, CommitReplacesTheTargetWithWhatWasWritten) {
    ReplacingFile file(target_, GetParam().staging);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.WriteAt(0, "N", 1));
    EXPECT_EQ(ReadAll(target_), "old");
    struct stat st {};
    ASSERT_EQ(fstat(file.Descriptor(), &st), 0);
    // This folder's file system has unnamed files: the test sees the unnamed case, not the fallback.
    EXPECT_EQ(st.st_nlink, Unnamed() ? 0u : 1u);
    EXPECT_EQ(file.PartialName().empty(), Unnamed());
    if (!Unnamed()) {
        const auto owner = engine::PartialFileOwner(file.PartialName());
        ASSERT_TRUE(owner) << file.PartialName();
        EXPECT_EQ(owner->pid, getpid());
        EXPECT_EQ(file.PartialName().rfind(".out.bin.part-", 0), 0u) << file.PartialName();
    }
    EXPECT_EQ(folder_.Entries(), WhileWriting(file));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadAll(target_), "New");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"out.bin"});
}

TEST_P(ReplacingFileTest, WritesThroughTheDescriptorAreKeptByCommit) {
    ReplacingFile file(target_, GetParam().staging);
    ASSERT_TRUE(file.Open());
    ASSERT_GE(file.Descriptor(), 0);
    EXPECT_TRUE(fcntl(file.Descriptor(), F_GETFD) & FD_CLOEXEC) << "no encoder started meanwhile may inherit it";
    ASSERT_EQ(write(file.Descriptor(), "direct", 6), 6);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(file.Descriptor(), -1);
    EXPECT_EQ(ReadAll(target_), "direct");
}

TEST_P(ReplacingFileTest, DiscardOrDestructionLeavesTheOldTargetAndNothingElse) {
    {
        ReplacingFile discarded(target_, GetParam().staging);
        ASSERT_TRUE(discarded.Open());
        ASSERT_TRUE(discarded.Write("new", 3));
        discarded.Discard();
        EXPECT_FALSE(discarded.Commit());
    }
    {
        ReplacingFile abandoned(target_, GetParam().staging);
        ASSERT_TRUE(abandoned.Open());
        ASSERT_TRUE(abandoned.Write("new", 3));
    }
    EXPECT_EQ(ReadAll(target_), "old");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"out.bin"});
}

// The new file gets the mode any new file gets under the umask, not the
// replaced one's: as when the file was written under a name of its own.
TEST_P(ReplacingFileTest, NewFileHasTheModeOfAnyNewFile) {
    ASSERT_EQ(chmod(target_.c_str(), 0640), 0);
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        SCOPED_TRACE(mask);
        const mode_t previous = umask(mask);
        ReplacingFile file(target_, GetParam().staging);
        const bool opened = file.Open();
        umask(previous);
        ASSERT_TRUE(opened);
        ASSERT_TRUE(file.Write("new", 3));
        ASSERT_TRUE(file.Commit());
        struct stat st {};
        ASSERT_EQ(stat(target_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    }
}

// Another writer cannot take the file's lock while it is open: to whoever
// clears the folder of leftovers, the file is in use.
TEST_P(ReplacingFileTest, FileIsLockedWhileOpen) {
    ReplacingFile file(target_, GetParam().staging);
    ASSERT_TRUE(file.Open());
    const int other = open(("/proc/self/fd/" + std::to_string(file.Descriptor())).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    close(other);
}

// A writer killed mid-file leaves its partial file (where the file has a
// name); the next writer into the folder removes it.
TEST_P(ReplacingFileTest, OpenRemovesWhatAKilledWriterLeft) {
    const pid_t writer = fork();
    if (writer == 0) {
        ReplacingFile file(target_, GetParam().staging);
        if (file.Open() && file.Write("half", 4) && fflush(nullptr) == 0) raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer could not open its file";
    const auto left = folder_.Entries();
    EXPECT_EQ(left.size(), Unnamed() ? 1u : 2u);
    EXPECT_EQ(ReadAll(target_), "old");

    ReplacingFile next(folder_.Path("next.bin"));
    ASSERT_TRUE(next.Open());
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"out.bin"});
    EXPECT_EQ(ReadAll(target_), "old");
}

INSTANTIATE_TEST_SUITE_P(Stagings, ReplacingFileTest, ::testing::ValuesIn(kStagings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
