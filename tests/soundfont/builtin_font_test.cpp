// Where the built-in sound is unpacked and found: beside gm.dat when that
// folder can be written, else in the user's data folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/audio_engine.h"
#include "soundfont/builtin_font.h"
#include "tests/support/sf2_builder.h"

namespace {

// Each test gets an empty program folder. No gm.snd may remain in the user's data folder, which
// must be named by XDG_DATA_HOME.
class BuiltInFont : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(programFolder.isValid());
        programPath = programFolder.path() + QLatin1Char('/');
        userSound = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/tonvale/gm.snd");
        ASSERT_FALSE(qEnvironmentVariable("XDG_DATA_HOME").isEmpty());
        QFile::remove(userSound);
    }
    void TearDown() override { QFile::remove(userSound); }

    QTemporaryDir programFolder;
    QString programPath, userSound;
};

TEST_F(BuiltInFont, IsUnpackedBesideGmDatWhenThatFolderCanBeWritten) {
    // Without gm.dat there is nothing to unpack. The writable program folder's gm.snd path is
    // still the answer.
    EXPECT_FALSE(UnpackBuiltInFont(programPath)) << "no gm.dat";
    EXPECT_EQ(BuiltInFontFile(programPath), programPath + QStringLiteral("gm.snd"));
    // gm.dat is written as an SF3 font, and unpacking turns it into gm.snd beside it.
    ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf3((programPath + QStringLiteral("gm.dat")).toStdString()));
    ASSERT_TRUE(UnpackBuiltInFont(programPath));
    EXPECT_TRUE(QFile::exists(programPath + QStringLiteral("gm.snd")));
    // Nothing is written to the user's data folder while the program folder can be written.
    EXPECT_FALSE(QFile::exists(userSound));
    EXPECT_EQ(BuiltInFontFile(programPath), programPath + QStringLiteral("gm.snd"));
}

TEST_F(BuiltInFont, IsFoundInTheUsersDataFolderWhenTheProgramFolderHasNone) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(userSound).absolutePath()));
    ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf2(userSound.toStdString()));
    // When the program folder has no gm.snd, the copy in the user's data folder is found.
    EXPECT_EQ(BuiltInFontFile(programPath), userSound);
    // The program folder's own copy comes first.
    ASSERT_TRUE(testsupport::Sf2Builder::Standard().WriteSf2((programPath + QStringLiteral("gm.snd")).toStdString()));
    EXPECT_EQ(BuiltInFontFile(programPath), programPath + QStringLiteral("gm.snd"));
}

}  // namespace
