// Writing through a temporary file: the target is the old file or the whole
// new one, and no temporary file outlives the writer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch_folder.h"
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

// A target with old content in a folder of its own.
class ReplacingFileTest : public ::testing::Test {
protected:
    void SetUp() override { WriteAll(target_, "old"); }

    testsupport::ScratchFolder folder_;
    const std::string target_ = folder_.Path("out.bin");
};

TEST_F(ReplacingFileTest, CommitReplacesTheTargetWithWhatWasWritten) {
    ReplacingFile file(target_);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.WriteAt(0, "N", 1));
    EXPECT_EQ(ReadAll(target_), "old");
    EXPECT_EQ(folder_.Entries().size(), 2u);  // the target and the temporary file
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadAll(target_), "New");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"out.bin"});
}

TEST_F(ReplacingFileTest, WritesThroughTheDescriptorAreKeptByCloseAndCommit) {
    ReplacingFile file(target_);
    ASSERT_TRUE(file.Open());
    ASSERT_GE(file.Descriptor(), 0);
    ASSERT_EQ(write(file.Descriptor(), "direct", 6), 6);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(file.Descriptor(), -1);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadAll(target_), "direct");
}

TEST_F(ReplacingFileTest, DiscardOrDestructionLeavesTheOldTargetAndNoTemporaryFile) {
    {
        ReplacingFile discarded(target_);
        ASSERT_TRUE(discarded.Open());
        ASSERT_TRUE(discarded.Write("new", 3));
        discarded.Discard();
        EXPECT_FALSE(discarded.Commit());
    }
    {
        ReplacingFile abandoned(target_);
        ASSERT_TRUE(abandoned.Open());
        ASSERT_TRUE(abandoned.Write("new", 3));
    }
    EXPECT_EQ(ReadAll(target_), "old");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"out.bin"});
}

}  // namespace
