// What every writer (WAV, WMA, an external encoder with a named output) does
// with destinations that are not plain files: devices, FIFOs and sockets are
// refused and left as they are; a symbolic link has the file it names
// replaced; names up to the file system's limit work.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/engine/pump_fixture.h"

using namespace enginetest;
using testsupport::MidiFile;
namespace fs = std::filesystem;

namespace {

// Checks that every writer treats special destinations alike. Device nodes, FIFOs and sockets,
// named directly or through a symbolic link, must fail with BASS_ERROR_CREATE and stay unchanged;
// a link to a file must keep the link and have its target replaced; long names must work. The
// fixture writes a song and a shell script that copies its input to the file named by its first
// argument, and offers one write method per writer, all with the same signature. kWriters lists
// them as member pointers, and EveryWriter runs each test once per writer.
class DestinationTest : public PumpTest {
public:
    void SetUp() override {
        PumpTest::SetUp();
        MidiFile song = ThreeTempoSong();
        songPath_ = WriteSong(song);
        // The script writes what it reads on standard input to the file named by its first
        // argument.
        encoder_ = WriteScript("encoder.sh", "cat > \"$1\"");
    }

    // Each writes a little of the song to `out`; true when it succeeded.
    bool WriteWav(const std::string& out) {
        const uint32_t stream = OpenSong();
        if (!BASS_Encode_Start(stream, out.c_str(), BASS_ENCODE_PCM, nullptr, nullptr)) return false;
        // Two blocks are enough to write some audio without rendering the whole song.
        Pump(stream, 2 * kBlockBytes);
        return BASS_Encode_Stop(stream);
    }
    bool WriteWma(const std::string& out) {
        const uint32_t encoder = BASS_WMA_EncodeOpenFile(44100, 2, 0, 128000, out.c_str());
        if (!encoder) return false;
        std::vector<int16_t> audio;
        Pump(OpenSong(), 2 * kBlockBytes, &audio);
        // The encoder is closed even when the write failed, and success needs both steps.
        const bool written = BASS_WMA_EncodeWrite(encoder, audio.data(), uint32_t(audio.size() * 2));
        return BASS_WMA_EncodeClose(encoder) && written;
    }
    bool WriteFlac(const std::string& out) {
        const uint32_t stream = OpenSong();
        if (!BASS_Encode_StartFile(stream, out.c_str(), BASS_ENCODE_FLAC, 0, nullptr)) return false;
        Pump(stream, 2 * kBlockBytes);
        return BASS_Encode_Stop(stream);
    }
    bool WriteThroughEncoder(const std::string& out) {
        const uint32_t stream = OpenSong();
        // The output name goes into the script's quoted argument and, separately, to the call as
        // the file it names.
        if (!BASS_Encode_StartToFile(stream, (encoder_ + " \"" + out + "\"").c_str(), out.c_str())) return false;
        Pump(stream, 2 * kBlockBytes);
        return BASS_Encode_Stop(stream);
    }

    uint32_t OpenSong() { return OpenDecoding(songPath_); }

    // A character device like /dev/null, made here when allowed so that a
    // fault cannot replace the machine's own; /dev/null itself where this
    // process could not replace it anyway.
    std::string DeviceNode() {
        // Making a device needs privilege; where that fails and /dev is not writable, the real
        // /dev/null is used, and otherwise an empty name tells the test no device could be made.
        const std::string made = Path("null");
        if (mknod(made.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return made;
        if (access("/dev", W_OK) != 0) return "/dev/null";
        return {};
    }
    std::string Fifo() {
        const std::string path = Path("fifo");
        return mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
    }
    std::string Socket() {
        const std::string path = Path("socket");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path and its terminating zero must fit in sun_path; the zero-filled address supplies
        // that zero after the copy.
        if (path.size() >= sizeof address.sun_path) return {};
        path.copy(address.sun_path, path.size());
        // The descriptor is kept so that TearDown can close it.
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
        return path;
    }
    void TearDown() override {
        // Closes the bound socket before the base teardown.
        if (socket_ >= 0) close(socket_);
        PumpTest::TearDown();
    }

    std::string songPath_;
    std::string encoder_;
    // -1 means no socket was opened.
    int socket_ = -1;
};

struct WriterCase {
    const char* name;
    // Member pointer to the write method this case tests.
    bool (DestinationTest::*write)(const std::string&);
};

const WriterCase kWriters[] = {
    {"Wav", &DestinationTest::WriteWav},
    {"Wma", &DestinationTest::WriteWma},
    {"Flac", &DestinationTest::WriteFlac},
    {"ExternalEncoder", &DestinationTest::WriteThroughEncoder},
};

class EveryWriter : public DestinationTest, public ::testing::WithParamInterface<WriterCase> {
protected:
    // Calls the chosen writer on this fixture through its member pointer.
    bool Write(const std::string& out) { return (this->*GetParam().write)(out); }
};

TEST_P(EveryWriter, RefusesDevicesFifosAndSocketsAndLeavesThemAlone) {
    const struct {
        const char* kind;
        std::string (DestinationTest::*make)();
        int type;
    } kinds[] = {
        {"device", &DestinationTest::DeviceNode, S_IFCHR},
        {"FIFO", &DestinationTest::Fifo, S_IFIFO},
        {"socket", &DestinationTest::Socket, S_IFSOCK},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const std::string node = (this->*k.make)();
        // An empty name means the node could not be made; the failure is recorded and the other
        // kinds still run.
        if (node.empty()) {
            ADD_FAILURE() << "cannot make a " << k.kind << " here";
            continue;
        }
        struct stat before {};
        ASSERT_EQ(stat(node.c_str(), &before), 0);
        // The folder listing before the write, to show afterwards that no partial or temporary
        // file is left.
        const auto entries = FolderEntries();
        EXPECT_FALSE(Write(node));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE);
        // The very same node is still there, and nothing was left beside it.
        struct stat after {};
        ASSERT_EQ(stat(node.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, unsigned(k.type));
        // The same inode and device numbers show that the node was not removed and made again.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(FolderEntries(), entries);
        // Through a symbolic link it is refused too.
        const std::string link = Path(std::string("link to ") + k.kind);
        fs::create_symlink(node, link);
        // Following the link must not reach the node either, and the link itself stays a link.
        EXPECT_FALSE(Write(link));
        EXPECT_TRUE(fs::is_symlink(link));
        ASSERT_EQ(stat(node.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

TEST_P(EveryWriter, ReplacesTheFileALinkNamesAndKeepsTheLink) {
    fs::create_directory(Path("real"));
    const std::string target = Path("real/song.out");
    WriteFileBytes(target, "the user's earlier file");
    // The chained case points at absolute.out, so it relies on the absolute case running first;
    // the dangling case names a file that does not exist yet.
    const struct {
        const char* name;
        std::string link, pointsTo, target;
    } cases[] = {
        {"absolute link", Path("absolute.out"), target, target},
        {"relative link", Path("relative.out"), "real/song.out", target},
        {"link to a link", Path("chained.out"), "absolute.out", target},
        {"dangling link", Path("dangling.out"), "real/new.out", Path("real/new.out")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(c.pointsTo, c.link);
        ASSERT_TRUE(Write(c.link)) << BASS_ErrorGetCode() << " " << BASS_Encode_GetErrorText();
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.pointsTo);
        // symlink_status does not follow links, so this shows the target is a plain file and was
        // not replaced by a link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.target)));
        const std::string written = ReadFileBytes(c.target);
        EXPECT_GT(written.size(), 1000u);
        EXPECT_NE(written, "the user's earlier file");
        // Restores the earlier content so the next case starts from it.
        WriteFileBytes(target, "the user's earlier file");
    }
    // Nothing was left beside the links nor beside the files they name.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"absolute.out", "chained.out", "dangling.out", "encoder.sh",
                                                         "real", "relative.out", "song.mid", "test.sf2"}));
    // Lists the real folder to show that only the two targets are there.
    std::vector<std::string> real;
    for (const auto& e : fs::directory_iterator(Path("real"))) real.push_back(e.path().filename());
    std::sort(real.begin(), real.end());
    EXPECT_EQ(real, (std::vector<std::string>{"new.out", "song.out"}));
}

TEST_P(EveryWriter, NamesUpToTheLimitWork) {
    // Each length counts the whole name, .out included, up to 255 bytes.
    for (size_t length : {241u, 242u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".out";
        const std::string out = Path(name);
        // The file exists before the write, so the writer must replace it.
        WriteFileBytes(out, "the user's earlier file");
        ASSERT_TRUE(Write(out)) << BASS_ErrorGetCode() << " " << BASS_Encode_GetErrorText();
        EXPECT_GT(ReadFileBytes(out).size(), 1000u);
        fs::remove(out);
    }
    // A name of multi-byte characters is cut between characters.
    std::string wide;
    while (wide.size() + 2 <= 250) wide += "\xC3\xA9";  // é
    // 125 two-byte characters make a 250-byte name, which must be written and read back under
    // exactly that name.
    ASSERT_TRUE(Write(Path(wide))) << BASS_Encode_GetErrorText();
    EXPECT_GT(ReadFileBytes(Path(wide)).size(), 1000u);
    fs::remove(Path(wide));
    // Only the fixture's own files remain.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"encoder.sh", "song.mid", "test.sf2"}));
}

// Names each instance after its writer, such as Wav.
INSTANTIATE_TEST_SUITE_P(Writers, EveryWriter, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
