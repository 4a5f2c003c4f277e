// The song's texts as tags: bytes read as UTF-8 or Latin-1 without control
// characters, generic track labels told from real names, and the title.
#include <gtest/gtest.h>

#include "convert/job/song_tags.h"

namespace {

// Valid UTF-8 is decoded as UTF-8, and anything else as Latin-1. Control characters are dropped,
// not replaced, so a CR LF between words joins them. Blanks at either end and a trailing NUL are
// trimmed, and empty bytes give an empty text.
TEST(SongTags, MidiTextIsUtf8WhenValidElseLatin1WithoutControlCharacters) {
    struct {
        QByteArray bytes;
        QString text;
    } const cases[] = {
        {"Moonlight Sonata", QStringLiteral("Moonlight Sonata")},
        {"F\xc3\xbcr Elise", QStringLiteral(u"Für Elise")},            // UTF-8
        {"F\xfcr Elise", QStringLiteral(u"Für Elise")},                // Latin-1: not valid UTF-8
        {"\xa9 1998 Ma\xeetre", QStringLiteral(u"© 1998 Maître")},    // Latin-1 copyright
        {"\xe6\x97\xa5\xe6\x9c\xac", QStringLiteral(u"日本")},
        {"Say \"hi\"\r\nagain\t\x01", QStringLiteral("Say \"hi\"again")},
        {QByteArray("  padded \0", 10), QStringLiteral("padded")},
        {"", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(MidiText(c.bytes), c.text);
    }
}

// Labels match whole names only, in any case, with or without a number after a blank or a hyphen.
// A longer name that holds a label, such as Backtrack, counts as a title.
TEST(SongTags, GenericTrackLabelsAreNotTitles) {
    for (const char* name : {"Track 1", "track", "TRACK 12", "control track", "Control", "Tempo Track", "Untitled",
                             "conductor", "New Track", "MIDI 3", "Track-2", "Sequence"})
        EXPECT_TRUE(IsGenericTrackName(QString::fromLatin1(name))) << name;
    for (const char* name : {"Moonlight Sonata", "Track 1 of the album", "Tempest", "Backtrack", "Untitled Love Song"})
        EXPECT_FALSE(IsGenericTrackName(QString::fromLatin1(name))) << name;
}

// The cleaned track name is the title unless it is empty or generic. Otherwise the title is the
// file's name without its last suffix, so my.song.mid gives my.song.
TEST(SongTags, TheTitleIsTheSongsOwnNameElseTheFileName) {
    struct {
        QByteArray trackName;
        const char* path;
        QString title;
    } const cases[] = {
        {"Moonlight Sonata", "/music/beethoven.mid", QStringLiteral("Moonlight Sonata")},
        {"control track", "/music/my.song.mid", QStringLiteral("my.song")},
        {"Track 1", "/music/prelude.kar", QStringLiteral("prelude")},
        {"", "/music/no name.rmi", QStringLiteral("no name")},
        {"\x01\x02", "/music/x.mid", QStringLiteral("x")},
        {"Say \"hi\"\nnow", "/music/x.mid", QStringLiteral("Say \"hi\"now")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SongTitle(c.trackName, QString::fromUtf8(c.path)), c.title);
    }
}

}  // namespace
