// External encoders fed through a pipe: lame and oggenc at several formats,
// the exact stream they receive, and encoders that are missing, quit early,
// fail, or talk a lot. Stand-in encoders are small shell scripts run by path.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <tuple>
#include <unistd.h>

#include "encode/process_encoder.h"
#include "tests/engine/pump_fixture.h"
#include "tests/support/ffprobe.h"

using namespace enginetest;
using testsupport::MidiFile;

namespace {

class ProcessEncoderTest : public PumpTest {};

// The command lines the program builds: the output path in double quotes.
std::string LameCommand(const std::string& out) { return "lame -b 128 - \"" + out + "\""; }
std::string OggencCommand(const std::string& out) { return "oggenc -q 3 - -o \"" + out + "\""; }

// Keeps what this process writes to its standard error while it lives.
class CapturedStderr {
public:
    explicit CapturedStderr(const std::string& file) : file_(file) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~CapturedStderr() { Restore(); }
    std::string Text() {
        Restore();
        return ReadFileBytes(file_);
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::string file_;
    int saved_ = -1;
};

struct Format {
    const char* name;
    std::string (*command)(const std::string&);
    const char* codec;
};

class ProcessEncoderFormatTest : public ProcessEncoderTest,
                                 public ::testing::WithParamInterface<std::tuple<Format, uint32_t, uint32_t>> {};

TEST_P(ProcessEncoderFormatTest, EncoderWritesTheWholeSongInTheChannelsFormat) {
    const auto [format, rate, channels] = GetParam();
    MidiFile song = ThreeTempoSong();
    const Conversion c = Open(WriteSong(song), rate, channels);
    const std::string out = Path(std::string("out song.") + format.name);
    const uint32_t encoder = BASS_Encode_Start(c.main, format.command(out).c_str(), 0, nullptr, nullptr);
    ASSERT_NE(encoder, 0u) << BASS_ErrorGetCode() << " " << BASS_Encode_GetErrorText();
    Pump(c.main);
    EXPECT_EQ(BASS_Encode_IsActive(encoder), BASS_ACTIVE_PLAYING);
    ASSERT_TRUE(BASS_Encode_Stop(c.main)) << BASS_Encode_GetErrorText();
    EXPECT_FALSE(HasUnwaitedChildren());

    ExpectWholeSongFile(out, format.codec, rate, channels);
    // lame keeps the asked bitrate down to 32 kHz; below, 128 kbit/s is more than MPEG-2 allows.
    if (format.codec == std::string("mp3") && rate >= 32000) {
        const auto probed = testsupport::ProbeAudioFile(out);
        ASSERT_TRUE(probed);
        EXPECT_EQ(probed->bitRate, 128000);
    }
    Free(c);
}

const Format kMp3{"mp3", LameCommand, "mp3"};
const Format kOgg{"ogg", OggencCommand, "vorbis"};

INSTANTIATE_TEST_SUITE_P(ProcessEncoderFormats, ProcessEncoderFormatTest,
                         ::testing::Combine(::testing::Values(kMp3, kOgg),
                                            ::testing::Values(44100u, 48000u, 22050u, 11025u),
                                            ::testing::Values(1u, 2u)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "At" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) == 1 ? "Mono" : "Stereo");
                         });

TEST_F(ProcessEncoderTest, EncoderReceivesAStreamingWavHeaderAndExactlyTheAudio) {
    const std::string script = WriteScript("record.sh", "exec cat > \"$1\"");
    MidiFile song = ThreeTempoSong();
    const Conversion c = Open(WriteSong(song), 22050, 1);
    const std::string received = Path("received bytes");
    ASSERT_NE(BASS_Encode_Start(c.main, (script + " \"" + received + "\"").c_str(), 0, nullptr, nullptr), 0u)
        << BASS_Encode_GetErrorText();
    std::vector<int16_t> audio;
    Pump(c.main, UINT64_MAX, &audio);
    ASSERT_TRUE(BASS_Encode_Stop(c.main)) << BASS_Encode_GetErrorText();

    const std::string bytes = ReadFileBytes(received);
    ASSERT_EQ(bytes.size(), 44 + audio.size() * 2);
    const std::string expectedHeader{
        "RIFF\xFF\xFF\xFF\xFF" "WAVEfmt "
        "\x10\0\0\0" "\x01\0" "\x01\0" "\x22\x56\0\0" "\x44\xAC\0\0" "\x02\0" "\x10\0"
        "data\xFF\xFF\xFF\xFF", 44};
    EXPECT_EQ(bytes.substr(0, 44), expectedHeader);
    EXPECT_EQ(bytes.compare(44, std::string::npos, reinterpret_cast<const char*>(audio.data()), audio.size() * 2), 0);
}

TEST_F(ProcessEncoderTest, EncoderThatCannotBeStartedFailsAtStart) {
    MidiFile song = ThreeTempoSong();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    WriteFileBytes(Path("not-executable"), "#!/bin/sh\nexit 0\n");
    const std::string cases[] = {
        "tonvale-no-such-encoder -b 128 - out.mp3",
        Path("missing/lame") + " -",
        Path("not-executable"),
        Dir(),  // a folder
        "",
        "   ",
        "\"\" -",
        "lame - \"" + Path("unclosed.mp3"),
    };
    for (const std::string& command : cases) {
        EXPECT_EQ(BASS_Encode_Start(stream, command.c_str(), 0, nullptr, nullptr), 0u) << command;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENCODER) << command;
        EXPECT_STRNE(BASS_Encode_GetErrorText(), "") << command;
    }
    EXPECT_NE(std::string(BASS_Encode_GetErrorText()).find("double quote"), std::string::npos);
    EXPECT_FALSE(HasUnwaitedChildren());
    EXPECT_FALSE(std::filesystem::exists(Path("unclosed.mp3")));
    // The failures left the channel free for an encoder.
    const uint32_t encoder = BASS_Encode_Start(stream, "cat", 0, nullptr, nullptr);
    EXPECT_NE(encoder, 0u);
    EXPECT_TRUE(BASS_Encode_Stop(encoder));
}

bool SigpipeBlockedOrPending() {
    sigset_t mask, pending;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    sigpending(&pending);
    return sigismember(&mask, SIGPIPE) || sigismember(&pending, SIGPIPE);
}

TEST_F(ProcessEncoderTest, EncoderThatQuitsEarlyStopsTakingBlocksAndFailsTheStop) {
    struct Case {
        const char* command;
        const char* ending;  // what the error text says about its end
    };
    // One fails at once; one reads a little and ends "successfully".
    for (const Case c : {Case{"false", "exit status 1"}, Case{"head -c 100000", nullptr}}) {
        SCOPED_TRACE(c.command);
        // More audio than the pipe holds, so a write meets the closed pipe.
        MidiFile song = SteadySong(10);
        const uint32_t stream = OpenDecoding(WriteSong(song));
        const uint32_t encoder = BASS_Encode_Start(stream, c.command, 0, nullptr, nullptr);
        ASSERT_NE(encoder, 0u) << "started; that it quit shows later";
        // Every block is still read (the song decodes to its end) and the process lives on.
        EXPECT_EQ(Pump(stream), 10u * kBytesPerSecond);
        EXPECT_EQ(BASS_Encode_IsActive(encoder), BASS_ACTIVE_STOPPED);
        EXPECT_FALSE(SigpipeBlockedOrPending());
        EXPECT_FALSE(BASS_Encode_Stop(stream));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENCODER);
        const std::string text = BASS_Encode_GetErrorText();
        const std::string program = std::string(c.command).substr(0, std::string(c.command).find(' '));
        EXPECT_NE(text.find(program + " stopped reading its input"), std::string::npos) << text;
        if (c.ending) {
            EXPECT_NE(text.find(c.ending), std::string::npos) << text;
        }
        EXPECT_FALSE(HasUnwaitedChildren());
        BASS_StreamFree(stream);
    }
}

TEST_F(ProcessEncoderTest, NonZeroExitStatusFailsTheStopWithTheEncodersWords) {
    const std::string script = WriteScript("fails.sh", "cat > /dev/null\necho 'cannot encode this' >&2\nexit 3");
    MidiFile song = ThreeTempoSong();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    const uint32_t encoder = BASS_Encode_Start(stream, script.c_str(), 0, nullptr, nullptr);
    ASSERT_NE(encoder, 0u);
    Pump(stream);
    EXPECT_EQ(BASS_Encode_IsActive(encoder), BASS_ACTIVE_PLAYING) << "all input was taken";
    EXPECT_FALSE(BASS_Encode_Stop(encoder));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENCODER);
    const std::string text = BASS_Encode_GetErrorText();
    EXPECT_NE(text.find("exit status 3"), std::string::npos) << text;
    EXPECT_NE(text.find("cannot encode this"), std::string::npos) << text;
    EXPECT_FALSE(HasUnwaitedChildren());
}

TEST_F(ProcessEncoderTest, ChattyEncoderNeitherBlocksNorReachesTheTerminal) {
    // 3 MB on its error output before it reads any input, then more at the end.
    const std::string script = WriteScript(
        "chatty.sh", "head -c 3000000 /dev/zero | tr '\\0' x >&2\ncat > /dev/null\necho 'last words' >&2\nexit 2");
    MidiFile song = SteadySong(10);
    const uint32_t stream = OpenDecoding(WriteSong(song));
    CapturedStderr ourStderr(Path("our stderr"));
    ASSERT_NE(BASS_Encode_Start(stream, script.c_str(), 0, nullptr, nullptr), 0u);
    EXPECT_EQ(Pump(stream), 10u * kBytesPerSecond);
    EXPECT_FALSE(BASS_Encode_Stop(stream));
    EXPECT_EQ(ourStderr.Text(), "");
    const std::string text = BASS_Encode_GetErrorText();
    EXPECT_NE(text.find("exit status 2"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 11), "last words\n");
    EXPECT_LT(text.size(), 70000u) << "only the end of the output is kept";
    EXPECT_NE(text.find("xxxxxxxx"), std::string::npos);
}

TEST_F(ProcessEncoderTest, FileNamesReachTheEncoderAsTheyAreWithoutAShell) {
    // Run in the test's folder, so that a command a shell found here would leave a file.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(Dir());
    const std::string name = "$(touch pwned); `touch pwned2` it's a | b & c > d *.mp3";
    MidiFile song = ThreeTempoSong();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    ASSERT_NE(BASS_Encode_Start(stream, LameCommand(Path(name)).c_str(), 0, nullptr, nullptr), 0u);
    Pump(stream);
    EXPECT_TRUE(BASS_Encode_Stop(stream)) << BASS_Encode_GetErrorText();
    std::filesystem::current_path(previous);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{name, "song.mid", "test.sf2"}));
    const auto probed = testsupport::ProbeAudioFile(Path(name));
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->codecName, "mp3");
}

TEST_F(ProcessEncoderTest, StoppingHalfwayLeavesACompleteShorterFile) {
    for (const Format& format : {kMp3, kOgg}) {
        SCOPED_TRACE(format.name);
        MidiFile song = ThreeTempoSong();
        const Conversion c = Open(WriteSong(song), 32000, 2);
        const std::string out = Path(std::string("half.") + format.name);
        ASSERT_NE(BASS_Encode_Start(c.main, format.command(out).c_str(), 0, nullptr, nullptr), 0u);
        const uint64_t bytes = Pump(c.main, uint64_t(kThreeTempoSongSeconds / 2 * 32000 * 4));
        ASSERT_TRUE(BASS_Encode_Stop(c.main)) << BASS_Encode_GetErrorText();
        const auto probed = testsupport::ProbeAudioFile(out);
        ASSERT_TRUE(probed);
        EXPECT_EQ(probed->errors, "");
        EXPECT_NEAR(probed->durationSeconds, double(bytes) / (4 * 32000), double(kBlockBytes) / (4 * 32000));
        Free(c);
    }
}

TEST_F(ProcessEncoderTest, FreeingTheChannelOrTheEngineDropsTheUnfinishedOutput) {
    MidiFile song = ThreeTempoSong();
    const std::string path = WriteSong(song);
    WriteFileBytes(Path("freed.ogg"), "the user's earlier file");
    const Conversion c = Open(path, 22050, 2);
    const uint32_t encoder =
        BASS_Encode_StartToFile(c.main, OggencCommand(Path("freed.ogg")).c_str(), Path("freed.ogg").c_str());
    ASSERT_NE(encoder, 0u);
    Pump(c.main, 8 * kBlockBytes);
    ASSERT_TRUE(BASS_StreamFree(c.main));
    EXPECT_FALSE(HasUnwaitedChildren());
    EXPECT_EQ(ReadFileBytes(Path("freed.ogg")), "the user's earlier file");
    EXPECT_FALSE(BASS_Encode_Stop(encoder));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    const uint32_t stream = OpenDecoding(path);
    ASSERT_NE(BASS_Encode_StartToFile(stream, LameCommand(Path("engine.mp3")).c_str(), Path("engine.mp3").c_str()),
              0u);
    Pump(stream, 20 * kBlockBytes);
    ASSERT_TRUE(BASS_Free());
    EXPECT_FALSE(HasUnwaitedChildren());
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"freed.ogg", "song.mid", "test.sf2"}));
}

// Encoders that hang or lie. Each ends in bounded time (the patience is
// shortened here), fails with its reason, leaves no process and no
// temporary file, and the user's earlier file stays.
class MisbehavingEncoderTest : public ProcessEncoderTest {
protected:
    void SetUp() override {
        ProcessEncoderTest::SetUp();
        engine::ProcessEncoder::SetPatience(std::chrono::milliseconds(700));
    }
    void TearDown() override {
        engine::ProcessEncoder::SetPatience(std::chrono::seconds(30));
        ProcessEncoderTest::TearDown();
    }
};

TEST_F(MisbehavingEncoderTest, EndsInBoundedTimeWithItsReasonAndKeepsTheEarlierFile) {
    struct Case {
        const char* name;
        const char* script;       // gets the temporary output file as $1
        bool stopBeforeTheEnd;    // as a Cancel does
        const char* reason;
    };
    const Case cases[] = {
        {"never reads", "sleep 600", false, "stopped responding"},
        {"reads then sleeps", "head -c 300000 > \"$1\"\nsleep 600", false, "stopped responding"},
        {"does not end after its input", "cat > /dev/null\nsleep 600", false, "did not end"},
        {"hangs and is cancelled", "sleep 600", true, "stopped responding"},
        {"exits 0 having written nothing", "cat > /dev/null", false, "wrote nothing"},
        {"writes garbage", "cat > \"$1\"", false, "not an MP3 file"},
    };
    MidiFile song = SteadySong(20);
    const std::string songPath = WriteSong(song);
    const std::string out = Path("out.mp3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(out, "the user's earlier file");
        const std::string script = WriteScript("encoder.sh", c.script);
        const uint32_t stream = OpenDecoding(songPath);
        ASSERT_NE(BASS_Encode_StartToFile(stream, (script + " " + out).c_str(), out.c_str()), 0u);
        Pump(stream, c.stopBeforeTheEnd ? 10 * kBlockBytes : UINT64_MAX);
        EXPECT_FALSE(BASS_Encode_Stop(stream));
        const std::string text = BASS_Encode_GetErrorText();
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_FALSE(HasUnwaitedChildren());
        EXPECT_EQ(ReadFileBytes(out), "the user's earlier file");
        EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"encoder.sh", "out.mp3", "song.mid", "test.sf2"}));
        BASS_StreamFree(stream);
    }
}

TEST_F(ProcessEncoderTest, CallbacksAreNotTaken) {
    MidiFile song = ThreeTempoSong();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    const ENCODEPROC proc = [](uint32_t, uint32_t, const void*, uint32_t, void*) {};
    EXPECT_EQ(BASS_Encode_Start(stream, "cat", 0, proc, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    EXPECT_FALSE(HasUnwaitedChildren());
}

}  // namespace

namespace {

// An encoder told its output file writes a file with no name beside it,
// handed to it as a descriptor, which replaces the destination only when the
// encoder succeeded.
TEST_F(ProcessEncoderTest, NamedOutputAppearsOnlyWhenTheEncoderSucceeded) {
    MidiFile song = ThreeTempoSong();
    const std::string songPath = WriteSong(song);
    const std::string out = Path("out.mp3");
    WriteFileBytes(out, "the user's earlier file");

    // Fails: the earlier file stays, nothing else is left.
    const std::string failing =
        WriteScript("fails.sh", "echo \"cannot finish $1\" >&2\ncat > \"$1\"\nexit 1");
    uint32_t stream = OpenDecoding(songPath);
    ASSERT_NE(BASS_Encode_StartToFile(stream, (failing + " " + out).c_str(), out.c_str()), 0u);
    Pump(stream, 40000);
    // While encoding, the output has no name: the folder is as it was.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"fails.sh", "out.mp3", "song.mid", "test.sf2"}));
    EXPECT_EQ(ReadFileBytes(out), "the user's earlier file");
    EXPECT_FALSE(BASS_Encode_Stop(stream));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENCODER);
    // The encoder's words name the file as the user knows it.
    const std::string text = BASS_Encode_GetErrorText();
    EXPECT_NE(text.find("cannot finish " + out), std::string::npos) << text;
    EXPECT_EQ(text.find("/dev/fd/"), std::string::npos) << text;
    EXPECT_EQ(ReadFileBytes(out), "the user's earlier file");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"fails.sh", "out.mp3", "song.mid", "test.sf2"}));

    // Succeeds: the new file replaces it, under exactly its name.
    stream = OpenDecoding(songPath);
    ASSERT_NE(BASS_Encode_StartToFile(stream, LameCommand(out).c_str(), out.c_str()), 0u);
    Pump(stream);
    EXPECT_TRUE(BASS_Encode_Stop(stream)) << BASS_Encode_GetErrorText();
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"fails.sh", "out.mp3", "song.mid", "test.sf2"}));
    const auto probed = testsupport::ProbeAudioFile(out);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->codecName, "mp3");
}

// lame completes the Info tag of its first frame (the frame count players
// take the length from) by seeking back to the file's start when it ends:
// the file it was handed must take that, as a named one does.
TEST_F(ProcessEncoderTest, LameCompletesItsInfoTagInTheFileItWasHanded) {
    MidiFile song = ThreeTempoSong();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    const std::string out = Path("tagged.mp3");
    ASSERT_NE(BASS_Encode_StartToFile(stream, LameCommand(out).c_str(), out.c_str()), 0u);
    const uint64_t bytes = Pump(stream);
    ASSERT_TRUE(BASS_Encode_Stop(stream)) << BASS_Encode_GetErrorText();

    const std::string mp3 = ReadFileBytes(out);
    // In the first frame, after its side information: "Info" for a constant bitrate.
    const size_t tag = mp3.substr(0, 64).find("Info");
    ASSERT_NE(tag, std::string::npos) << "no Info tag: lame could not go back to the start";
    auto bigEndian = [&](size_t at) {
        return uint32_t(uint8_t(mp3[at])) << 24 | uint32_t(uint8_t(mp3[at + 1])) << 16 |
               uint32_t(uint8_t(mp3[at + 2])) << 8 | uint32_t(uint8_t(mp3[at + 3]));
    };
    ASSERT_TRUE(bigEndian(tag + 4) & 1) << "the tag holds no frame count";
    const double tagSeconds = bigEndian(tag + 8) * 1152.0 / kRate;
    // The count covers the encoder's delay and padding too: at most two frames more.
    EXPECT_NEAR(tagSeconds, double(bytes) / kBytesPerSecond, 2 * 1152.0 / kRate);
}

TEST_F(ProcessEncoderTest, NamedOutputMustBeAnArgumentOfTheCommand) {
    MidiFile song = ThreeTempoSong();
    const uint32_t stream = OpenDecoding(WriteSong(song));
    EXPECT_EQ(BASS_Encode_StartToFile(stream, LameCommand(Path("a.mp3")).c_str(), Path("b.mp3").c_str()), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_EQ(BASS_Encode_StartToFile(stream, LameCommand(Path("a.mp3")).c_str(), ""), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"song.mid", "test.sf2"}));
    EXPECT_FALSE(HasUnwaitedChildren());
}

}  // namespace
