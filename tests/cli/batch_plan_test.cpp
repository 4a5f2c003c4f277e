// Which files a command line names and where their outputs go: folders
// with and without their subfolders, outputs that exist, two sources that
// would write one output.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "cli/batch_plan.h"
#include "cli/source_files.h"
#include "tests/support/scratch_folder.h"

namespace {

// Makes missing parent folders first, so nested names such as sub/sub2/deeper.kar can be written
// directly.
void Touch(const QString& path, const QByteArray& content = "x") {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

}  // namespace

TEST(SourceFilesTest, FoldersGiveTheirMidiFilesAndSubfoldersOnlyWhenRecursive) {
    testsupport::ScratchFolder scratch;
    const QString root = QString::fromStdString(scratch.Dir());
    for (const char* name : {"top.mid", "notes.txt", "sub/deep.MID", "sub/sub2/deeper.kar", "sub/cover.png"})
        Touch(root + "/" + name);
    Touch(root + "/named.bin");

    // Without recursion only top.mid is taken: notes.txt is not a MIDI name and the subfolder is
    // not entered. With recursion, deep.MID and deeper.kar join, listed in path order.
    const SourceFiles flat = CollectSourceFiles({root}, false);
    EXPECT_EQ(flat.files, QStringList{root + "/top.mid"});
    const SourceFiles deep = CollectSourceFiles({root}, true);
    EXPECT_EQ(deep.files, (QStringList{root + "/sub/deep.MID", root + "/sub/sub2/deeper.kar", root + "/top.mid"}));

    // A file named is taken whatever its name; each file once; a missing input reported.
    const SourceFiles given = CollectSourceFiles({root + "/named.bin", root, root + "/top.mid", root + "/gone.mid"}, false);
    EXPECT_EQ(given.files, (QStringList{root + "/named.bin", root + "/top.mid"}));
    ASSERT_EQ(given.missing.size(), 1);
    EXPECT_EQ(given.missing[0].first, root + "/gone.mid");
    EXPECT_EQ(given.missing[0].second, "no such file or folder");
}

TEST(BatchPlanTest, AnExistingOutputIsReportedSkippedOrReplacedAsAsked) {
    testsupport::ScratchFolder scratch;
    const QString root = QString::fromStdString(scratch.Dir());
    Touch(root + "/old.mid");
    Touch(root + "/old.mp3");
    Touch(root + "/new.mid");
    const QStringList sources{root + "/old.mid", root + "/new.mid"};
    struct Case {
        ExistingOutput existing;
        int conversions, skipped, refused;
    };
    // old.mp3 already exists, so old.mid's output collides: Report refuses it, Skip lists it as
    // skipped and Overwrite converts it. new.mid converts in every case.
    for (const Case c : {Case{ExistingOutput::Report, 1, 0, 1}, Case{ExistingOutput::Skip, 1, 1, 0},
                         Case{ExistingOutput::Overwrite, 2, 0, 0}}) {
        // Labels any failure inside the loop with the enum's value as a number.
        SCOPED_TRACE(int(c.existing));
        const BatchPlan plan = PlanBatch(sources, {}, AudioFormat::Mp3, c.existing);
        EXPECT_EQ(plan.conversions.size(), c.conversions);
        EXPECT_EQ(plan.skipped.size(), c.skipped);
        ASSERT_EQ(plan.refused.size(), c.refused);
        if (c.refused) {
            EXPECT_EQ(plan.refused[0].first, root + "/old.mid");
            EXPECT_TRUE(plan.refused[0].second.contains("exists")) << plan.refused[0].second.toStdString();
        }
        // With no output folder given, each output sits beside its source with the format's
        // extension.
        EXPECT_EQ(plan.conversions.last().destination, root + "/new.mp3");
    }
}

TEST(BatchPlanTest, TwoSourcesWritingOneOutputConvertOnlyTheFirst) {
    testsupport::ScratchFolder scratch;
    const QString root = QString::fromStdString(scratch.Dir());
    // These sources are not created on disk; they only need to map to one destination.
    const QStringList sources{root + "/a/song.mid", root + "/b/song.kar"};
    // Into one folder, the two songs collide.
    const BatchPlan plan = PlanBatch(sources, root, AudioFormat::Wav, ExistingOutput::Overwrite);
    ASSERT_EQ(plan.conversions.size(), 1);
    EXPECT_EQ(plan.conversions[0].destination, root + "/song.wav");
    ASSERT_EQ(plan.refused.size(), 1);
    EXPECT_EQ(plan.refused[0].first, root + "/b/song.kar");
    EXPECT_TRUE(plan.refused[0].second.contains(root + "/a/song.mid")) << plan.refused[0].second.toStdString();
    // Beside their sources, they do not.
    EXPECT_EQ(PlanBatch(sources, {}, AudioFormat::Wav, ExistingOutput::Report).conversions.size(), 2);
}

TEST(BatchPlanTest, ASourceIsNeverItsOwnOutput) {
    testsupport::ScratchFolder scratch;
    const QString root = QString::fromStdString(scratch.Dir());
    Touch(root + "/song.wav");
    // song.wav converted to Wav would write song.wav itself, so it is refused even with Overwrite.
    const BatchPlan plan = PlanBatch({root + "/song.wav"}, {}, AudioFormat::Wav, ExistingOutput::Overwrite);
    EXPECT_TRUE(plan.conversions.isEmpty());
    ASSERT_EQ(plan.refused.size(), 1);
    EXPECT_EQ(plan.refused[0].second, "its output would replace the file itself");
}
