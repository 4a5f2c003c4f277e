// The song's tags from its MIDI texts to every output format: what is read
// from the stream, and what players then find in the files.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <functional>
#include <string>

#include "convert/job/conversion_job.h"
#include "convert/job/song_tags.h"
#include "engine/audio_engine.h"
#include "tests/support/ffprobe.h"
#include "tests/support/midi_builder.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sf2_builder.h"

namespace {

using testsupport::MidiFile;

// Each test owns a BASS session and a scratch folder for its songs and outputs.
class SongTagsInOutputs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)); }
    void TearDown() override { BASS_Free(); }

    // A one-second song whose first track carries `write`'s texts.
    std::string WriteSong(const std::string& name, uint16_t format,
                          const std::function<void(testsupport::MidiTrack&)>& write) {
        // 480 ticks per quarter; at the default tempo, 960 ticks are one second.
        MidiFile song(format, 480);
        auto& first = song.AddTrack();
        // The caller's texts go into the first track before any note or end of track.
        write(first);
        // Format 0 keeps everything in one track. Format 1 ends the text track at one second and
        // puts the note in a second track named Piano; the cases show that this name never becomes
        // the title.
        if (format == 0) {
            first.At(0).Note(0, 60, 100, 960);
        } else {
            first.At(960).EndOfTrack();
            song.AddTrack().TrackName("Piano").Note(0, 60, 100, 960);
        }
        const std::string path = folder.Path(name);
        song.Write(path);
        return path;
    }

    testsupport::ScratchFolder folder;
};

// The cases cover a real track name, a generic one that falls back to the file name, Latin-1
// bytes, stripped control characters, an empty track, and 200000-character texts cut to 1000
// characters.
TEST_F(SongTagsInOutputs, TitleAndCopyrightComeFromTheSongsTexts) {
    struct Case {
        const char* file;
        uint16_t format;
        std::function<void(testsupport::MidiTrack&)> write;
        QString title, copyright;
    };
    const Case cases[] = {
        {"named.mid", 1, [](auto& t) { t.TrackName("Moonlight Sonata").Text("arranged by me"); },
         QStringLiteral("Moonlight Sonata"), {}},
        {"nocturne.mid", 1, [](auto& t) { t.TrackName("control track"); }, QStringLiteral("nocturne"), {}},
        {"format0.mid", 0, [](auto& t) { t.TrackName("Etude"); }, QStringLiteral("Etude"), {}},
        {"latin.mid", 1, [](auto& t) { t.Meta(0x02, "\xA9 1999 M\xFCller"); }, QStringLiteral("latin"),
         QStringLiteral("\u00A9 1999 M\u00FCller")},
        {"quotes.mid", 1, [](auto& t) { t.TrackName("Say \"hi\"\r\nnow").Meta(0x02, "(c) \"Us\"\n"); },
         QStringLiteral("Say \"hi\"now"), QStringLiteral("(c) \"Us\"")},
        {"prelude.kar", 1, [](auto&) {}, QStringLiteral("prelude"), {}},
        // An encoder's argument cannot hold a text as long as a MIDI file's.
        {"long.mid", 1, [](auto& t) { t.TrackName(std::string(200000, 'n')).Meta(0x02, std::string(200000, 'c')); },
         QString(1000, QLatin1Char('n')), QString(1000, QLatin1Char('c'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = WriteSong(c.file, c.format, c.write);
        // A decoding stream is enough here: the tags come from the MIDI texts, so no soundfont is
        // needed.
        const uint32_t stream = BASS_MIDI_StreamCreateFile(false, path.c_str(), 0, 0, BASS_STREAM_DECODE, 0);
        ASSERT_NE(stream, 0u);
        // The path is passed for the file-name fallback title.
        const SongTags tags = ReadSongTags(stream, QString::fromStdString(path));
        EXPECT_EQ(tags.title, c.title);
        EXPECT_EQ(tags.copyright, c.copyright);
        // Only the program-name prefix is fixed; whatever follows it is not checked.
        EXPECT_TRUE(tags.software.startsWith(QLatin1String("Tonvale Midi to Audio Converter ")));
        BASS_StreamFree(stream);
    }
}

// What a player shows: the title, the copyright and the software, in the
// place each format keeps them.
TEST_F(SongTagsInOutputs, EveryFormatCarriesTheTags) {
    // Rendering needs a font, unlike reading the tags.
    ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf2(folder.Path("sine.sf2")));
    const uint32_t font = BASS_MIDI_FontInit(folder.Path("sine.sf2").c_str(), 0);
    ASSERT_NE(font, 0u);
    const std::string source = WriteSong("song.mid", 1, [](auto& t) {
        t.TrackName("Caf\xC3\xA9 \"Live\"").Meta(0x02, "(c) 2001 Somebody");
    });
    struct Case {
        AudioFormat kind;
        const char* extension;
        const char* softwareKey;
    };
    // ffprobe reports the software tag under software for FLAC and under encoder for the other
    // formats.
    const Case cases[] = {
        {AudioFormat::Wav, "wav", "encoder"}, {AudioFormat::Mp3, "mp3", "encoder"},   {AudioFormat::Ogg, "ogg", "encoder"},
        {AudioFormat::Wma, "wma", "encoder"}, {AudioFormat::Flac, "flac", "software"}, {AudioFormat::Opus, "opus", "encoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        ConversionJob job;
        job.source = QString::fromStdString(source);
        job.destination = QString::fromStdString(folder.Path(std::string("song.") + c.extension));
        job.format.kind = c.kind;
        if (c.kind == AudioFormat::Opus) job.format.sampleRate = kOpusSampleRate;
        job.soundfont = font;
        // A plain ConversionObserver, used as it is.
        ConversionObserver observer;
        const ConversionOutcome outcome = RunConversion(job, observer);
        ASSERT_EQ(outcome.status, ConversionOutcome::Converted) << outcome.reason.toStdString();
        // QFile::encodeName turns the path into the bytes the file system uses.
        auto tags = testsupport::ProbeTags(QFile::encodeName(job.destination).toStdString());
        EXPECT_EQ(tags["title"], "Caf\xC3\xA9 \"Live\"");
        EXPECT_EQ(tags["copyright"], "(c) 2001 Somebody");
        // rfind from position 0 is a starts-with test: it returns 0 only when the value begins
        // with the prefix.
        EXPECT_EQ(tags[c.softwareKey].rfind("Tonvale Midi to Audio Converter ", 0), 0u) << tags[c.softwareKey];
    }
}

}  // namespace
