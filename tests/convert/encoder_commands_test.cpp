// The command lines that start the MP3 and Ogg Vorbis encoders: their exact
// text, the copy on the developer page, and the arguments the engine makes
// of them whatever the output path contains.
#include <QFile>
#include <string>
#include <vector>

#include "app/widgets/thin_track_bar.h"
#include "encode/command_line.h"
#include "tests/app/main_window_fixture.h"

namespace {

enum class Encoder { Lame, Oggenc };

class EncoderCommand : public apptest::MainWindowFixture {
protected:
    void SetUp() override { CreateForm(); }

    QString Make(Encoder encoder, int32_t rate, int32_t bitrate, const QString& path, int32_t channels) {
        return encoder == Encoder::Lame ? form->MakeLameCommand(rate, bitrate, path, channels)
                                        : form->MakeOggencCommand(rate, bitrate, path, channels);
    }
};

struct CommandCase {
    Encoder encoder;
    int oggQuality;  // slider position; only oggenc reads it
    int32_t rate, bitrate, channels;
    const char* path;
    const char* command;
};

TEST_F(EncoderCommand, IsExactlyTheEncoderItsOptionsAndTheQuotedPath) {
    using enum Encoder;
    // Rate and channels reach the encoders through the WAV header, never the
    // line, and oggenc takes a quality rather than a bitrate.
    const CommandCase cases[] = {
        {Lame, 3, 44100, 128000, 2, "/tmp/a b.mp3", R"(lame -b 128 - "/tmp/a b.mp3")"},
        {Lame, 3, 32000, 32000, 1, "/tmp/x.mp3", R"(lame -b 32 - "/tmp/x.mp3")"},
        {Lame, 3, 48000, 320000, 2, "/tmp/x.mp3", R"(lame -b 320 - "/tmp/x.mp3")"},
        {Lame, 3, 8000, 8000, 1, "/tmp/x.mp3", R"(lame -b 8 - "/tmp/x.mp3")"},
        {Lame, 3, 22050, 112000, 1, "/tmp/$(touch pwned) and `id`.mp3",
         R"(lame -b 112 - "/tmp/$(touch pwned) and `id`.mp3")"},
        {Oggenc, 3, 44100, 128000, 2, "/tmp/x.ogg", R"(oggenc -q 3 - -o "/tmp/x.ogg")"},
        {Oggenc, -1, 8000, 0, 1, "/tmp/x.ogg", R"(oggenc -q -1 - -o "/tmp/x.ogg")"},
        {Oggenc, 10, 48000, 320000, 2, "/tmp/x.ogg", R"(oggenc -q 10 - -o "/tmp/x.ogg")"},
        {Oggenc, 0, 22050, 64000, 1, "/tmp/a  b; rm -rf ~ | it's\\.ogg",
         R"(oggenc -q 0 - -o "/tmp/a  b; rm -rf ~ | it's\.ogg")"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.command);
        form->ThinTrackBar3->setValue(c.oggQuality);
        form->Edit3->clear();
        const QString command = Make(c.encoder, c.rate, c.bitrate, QString::fromUtf8(c.path), c.channels);
        EXPECT_EQ(command, QString::fromUtf8(c.command));
        EXPECT_EQ(form->Edit3->text(), command);
    }
}

TEST_F(EncoderCommand, ThePathReachesTheEncoderAsOneUnchangedArgument) {
    const char* paths[] = {
        "/tmp/a b.mp3",
        "/tmp/x $(touch pwned) y.mp3",
        "/tmp/it's; rm -rf ~ `id` | cat > /dev/null & *.mp3",
        "/tmp/Mus\xC3\xAFk  two   blanks .mp3",
        "/tmp/tab\there\\and\\back.mp3",
        " /tmp/leading and trailing blank ",
    };
    form->ThinTrackBar3->setValue(-1);
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const QString qpath = QString::fromUtf8(path);
        struct {
            QString command;
            std::vector<std::string> arguments;
        } const made[] = {
            {form->MakeLameCommand(44100, 192000, qpath, 2), {"lame", "-b", "192", "-", path}},
            {form->MakeOggencCommand(44100, 192000, qpath, 2), {"oggenc", "-q", "-1", "-", "-o", path}},
        };
        for (const auto& m : made) {
            // The engine gets the line in the file system's encoding.
            const auto split = engine::SplitCommandLine(QFile::encodeName(m.command).toStdString());
            ASSERT_TRUE(split.has_value()) << m.command.toStdString();
            EXPECT_EQ(*split, m.arguments);
        }
    }
}

}  // namespace
