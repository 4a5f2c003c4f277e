// A conversion killed with SIGKILL, at any moment and in every format,
// leaves the destination folder as it was: the user's earlier file intact
// and no other name. A kill in the instant between naming the finished file
// and moving it over the target, or any kill on a file system without
// unnamed files, leaves a hidden partial file; the next conversion into the
// folder removes it. The conversions run in interrupted_conversion, which
// stops itself at the moment asked for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/pump_fixture.h"
#include "tests/support/ffprobe.h"
#include "util/partial_file_name.h"

extern char** environ;

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

constexpr int kEncoderPatienceMs = 30000;  // only a guard against hanging
const std::string kEarlierFile = "the user's earlier file";

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "stat");
        const std::string stat(std::istreambuf_iterator<char>(file), {});
        const size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + nameEnd + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            children.push_back(pid_t(std::stoi(name)));
    }
    return children;
}

// Whether `pid` has a file in `folder` open (with a name there or none).
bool HasFileOpenIn(pid_t pid, const std::string& folder) {
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(folder + "/", 0) == 0) return true;
    }
    return false;
}

class ConversionRun : public PumpTest {
protected:
    void SetUp() override {
        PumpTest::SetUp();
        testsupport::MidiFile song = SteadySong(3);
        songPath_ = WriteSong(song);
    }

    // Starts the conversion of the song into `out`; it stops at `moment`.
    pid_t Start(const std::string& format, const std::string& out, const std::string& moment, bool unnamedFiles) {
        std::vector<std::string> arguments = {INTERRUPTED_CONVERSION, format, Path("test.sf2"), songPath_, out,
                                              moment};
        if (!unnamedFiles) arguments.push_back("no-unnamed-files");
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, Path("conversion errors").c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        pid_t pid = -1;
        const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0) << argv[0];
        return error == 0 ? pid : -1;
    }
    // A whole conversion; true when it succeeded.
    bool Convert(const std::string& format, const std::string& out) {
        const pid_t pid = Start(format, out, "none", true);
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::string Errors() { return ReadFileBytes(Path("conversion errors")); }

    std::string songPath_;
};

class KilledConversion : public ConversionRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(KilledConversion, LeavesTheDestinationFolderAsItWas) {
    const std::string format = GetParam();
    const struct {
        const char* moment;
        bool unnamedFiles;   // the file system has them
        bool fileOpen;       // the conversion has its file open when killed
        bool leavesPartial;  // until the next conversion into the folder
    } cases[] = {
        {"before-first-block", true, true, false},
        {"mid-song", true, true, false},
        {"before-link", true, true, false},
        {"before-rename", true, false, true},
        {"before-first-block", false, true, true},
        {"mid-song", false, true, true},
        {"before-rename", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.moment) + (c.unnamedFiles ? "" : ", without unnamed files"));
        testsupport::ScratchFolder music("tonvale-music");
        const std::string out = music.Path("song." + format);
        WriteFileBytes(out, kEarlierFile);
        WriteFileBytes(music.Path("notes.txt"), "other things of the user's");
        const auto before = music.Entries();

        const pid_t pid = Start(format, out, c.moment, c.unnamedFiles);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the conversion ended before the moment: " << Errors();
        EXPECT_EQ(HasFileOpenIn(pid, music.Dir()), c.fileOpen);
        // An encoder left running goes on to the end of its input; it is
        // waited for, so that whatever it does shows below.
        std::vector<int> encoders;
        for (const pid_t child : ChildrenOf(pid)) encoders.push_back(int(syscall(SYS_pidfd_open, child, 0)));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        for (const int encoder : encoders) {
            ASSERT_GE(encoder, 0);
            pollfd ended{encoder, POLLIN, 0};
            EXPECT_EQ(poll(&ended, 1, kEncoderPatienceMs), 1) << "the encoder did not end";
            close(encoder);
        }

        auto left = music.Entries();
        std::vector<std::string> added;
        std::set_difference(left.begin(), left.end(), before.begin(), before.end(), std::back_inserter(added));
        if (c.leavesPartial) {
            ASSERT_EQ(added.size(), 1u);
            const auto owner = engine::PartialFileOwner(added[0]);
            ASSERT_TRUE(owner) << added[0];
            EXPECT_EQ(owner->pid, pid);
        } else {
            EXPECT_EQ(added, std::vector<std::string>{});
        }
        EXPECT_EQ(left.size(), before.size() + added.size());
        EXPECT_EQ(ReadFileBytes(out), kEarlierFile);

        // The next conversion into the folder clears what the kill left.
        ASSERT_TRUE(Convert("wav", music.Path("next.wav"))) << Errors();
        auto expected = before;
        expected.push_back("next.wav");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(music.Entries(), expected);
        EXPECT_EQ(ReadFileBytes(out), kEarlierFile);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, KilledConversion, ::testing::Values("wav", "mp3", "ogg", "wma", "flac", "opus"),
                         [](const auto& info) { return std::string(info.param); });

// The same program, not killed, writes the whole song in each format: the
// kills above interrupt a conversion that works.
TEST_F(ConversionRun, UninterruptedConversionWritesTheWholeSong) {
    const struct {
        const char* format;
        const char* codec;
    } formats[] = {{"wav", "pcm_s16le"}, {"mp3", "mp3"},   {"ogg", "vorbis"},
                   {"wma", "wmav2"},     {"flac", "flac"}, {"opus", "opus"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        const std::string out = Path(std::string("whole.") + f.format);
        ASSERT_TRUE(Convert(f.format, out)) << Errors();
        const auto probed = testsupport::ProbeAudioFile(out);
        ASSERT_TRUE(probed);
        EXPECT_EQ(probed->codecName, f.codec);
        EXPECT_NEAR(probed->durationSeconds, 3.0, 0.2);
    }
}

}  // namespace
