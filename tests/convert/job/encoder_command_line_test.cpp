// The external encoders' arguments and the command line the window shows
// for them: the exact text, the path as one unchanged argument whatever it
// holds, and the tags as whole arguments.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "convert/job/encoder_command_line.h"
#include "encode/command_line.h"

namespace {

OutputFormat Format(AudioFormat kind, int32_t bitrate = 128000, int32_t oggQuality = 3) {
    OutputFormat format;
    format.kind = kind;
    format.bitrate = bitrate;
    format.oggQuality = oggQuality;
    return format;
}

// Rate and channels reach the encoders through the WAV header, never the
// line, and oggenc takes a quality rather than a bitrate.
TEST(EncoderCommandLine, IsExactlyTheEncoderItsOptionsAndTheQuotedPath) {
    const struct {
        OutputFormat format;
        const char* path;
        const char* command;
    } cases[] = {
        {Format(AudioFormat::Mp3, 128000), "/tmp/a b.mp3", R"(lame -b 128 - "/tmp/a b.mp3")"},
        {Format(AudioFormat::Mp3, 32000), "/tmp/x.mp3", R"(lame -b 32 - "/tmp/x.mp3")"},
        {Format(AudioFormat::Mp3, 320000), "/tmp/x.mp3", R"(lame -b 320 - "/tmp/x.mp3")"},
        {Format(AudioFormat::Mp3, 8000), "/tmp/x.mp3", R"(lame -b 8 - "/tmp/x.mp3")"},
        {Format(AudioFormat::Mp3, 112000), "/tmp/$(touch pwned) and `id`.mp3",
         R"(lame -b 112 - "/tmp/$(touch pwned) and `id`.mp3")"},
        {Format(AudioFormat::Ogg, 0, 3), "/tmp/x.ogg", R"(oggenc -q 3 - -o "/tmp/x.ogg")"},
        {Format(AudioFormat::Ogg, 0, -1), "/tmp/x.ogg", R"(oggenc -q -1 - -o "/tmp/x.ogg")"},
        {Format(AudioFormat::Ogg, 320000, 10), "/tmp/x.ogg", R"(oggenc -q 10 - -o "/tmp/x.ogg")"},
        {Format(AudioFormat::Ogg, 64000, 0), "/tmp/a  b; rm -rf ~ | it's\\.ogg",
         R"(oggenc -q 0 - -o "/tmp/a  b; rm -rf ~ | it's\.ogg")"},
        {Format(AudioFormat::Wav), "/tmp/x.wav", ""},
        {Format(AudioFormat::Flac), "/tmp/x.flac", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(EncoderCommandLine(c.format, QString::fromUtf8(c.path)), QString::fromUtf8(c.command));
    }
}

// The encoder gets the path as its last argument, unchanged; the line the
// window shows splits into the same arguments.
TEST(EncoderCommandLine, ThePathIsOneUnchangedArgumentAndTheLineShowsTheArguments) {
    const char* paths[] = {
        "/tmp/a b.mp3",
        "/tmp/x $(touch pwned) y.mp3",
        "/tmp/it's; rm -rf ~ `id` | cat > /dev/null & *.mp3",
        "/tmp/Mus\xC3\xAFk  two   blanks .mp3",
        "/tmp/tab\there\\and\\back.mp3",
        " /tmp/leading and trailing blank ",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const QString qpath = QString::fromUtf8(path);
        for (const OutputFormat& format : {Format(AudioFormat::Mp3, 192000), Format(AudioFormat::Ogg, 0, -1)}) {
            const QStringList arguments = EncoderArguments(format, qpath);
            ASSERT_FALSE(arguments.isEmpty());
            EXPECT_EQ(arguments.last(), qpath);
            std::vector<std::string> expected;
            for (const QString& a : arguments) expected.push_back(QFile::encodeName(a).toStdString());
            const auto split = engine::SplitCommandLine(QFile::encodeName(EncoderCommandLine(format, qpath)).toStdString());
            ASSERT_TRUE(split.has_value());
            EXPECT_EQ(*split, expected);
        }
    }
}

// Each tag is one argument, whatever it holds; without tags the arguments
// are those of the command the window shows.
TEST(EncoderCommandLine, TagsAreWholeArgumentsBeforeTheInput) {
    const SongTags tags{QStringLiteral("Say \"hi\" $(id)"), QStringLiteral("\u00A9 Us"), QStringLiteral("Tonvale")};
    struct Case {
        AudioFormat kind;
        SongTags tags;
        QStringList arguments;
    };
    const Case cases[] = {
        {AudioFormat::Mp3, tags,
         {"lame", "-b", "128", "--ignorelength", "--tt", tags.title, "--tv", QStringLiteral("TCOP=\u00A9 Us"), "--tv",
          "TSSE=Tonvale", "-", "/m/a \"b\".mp3"}},
        {AudioFormat::Mp3, {tags.title, {}, {}}, {"lame", "-b", "128", "--ignorelength", "--tt", tags.title, "-", "/m/a \"b\".mp3"}},
        {AudioFormat::Mp3, {}, {"lame", "-b", "128", "-", "/m/a \"b\".mp3"}},
        {AudioFormat::Ogg, tags,
         {"oggenc", "-q", "3", "--utf8", "-t", tags.title, "-c", QStringLiteral("COPYRIGHT=\u00A9 Us"), "-c",
          "ENCODER=Tonvale", "-", "-o", "/m/a \"b\".ogg"}},
        {AudioFormat::Ogg, {}, {"oggenc", "-q", "3", "-", "-o", "/m/a \"b\".ogg"}},
        {AudioFormat::Wav, tags, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        OutputFormat format;
        format.kind = c.kind;
        const QString path = c.kind == AudioFormat::Ogg ? QStringLiteral("/m/a \"b\".ogg") : QStringLiteral("/m/a \"b\".mp3");
        EXPECT_EQ(EncoderArguments(format, path, c.tags), c.arguments);
    }
    OutputFormat mp3;
    mp3.kind = AudioFormat::Mp3;
    EXPECT_EQ(EncoderCommandLine(mp3, QStringLiteral("/m/x.mp3")), QStringLiteral("lame -b 128 - \"/m/x.mp3\""));
}

}  // namespace
