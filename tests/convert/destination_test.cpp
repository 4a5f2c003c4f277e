// Where a batch writes: the destination page, the paths as the progress
// window shortens them, and the overwrite prompt's answers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "convert/destination_page.h"
#include "convert/overwrite_prompt.h"
#include "convert/path_shortening.h"
#include "tests/app/file_dialog_answer.h"
#include "tests/app/main_window_fixture.h"

namespace {

// The page's controller alone, with the controls it drives.
class Destination : public ::testing::Test {
protected:
    QWidget page;
    QRadioButton* sameFolder = new QRadioButton(&page);
    QRadioButton* otherFolder = new QRadioButton(&page);
    QLineEdit* folder = new QLineEdit(&page);
    QPushButton* browse = new QPushButton(&page);
    DestinationPage controller{*sameFolder, *otherFolder, *folder, *browse};
};

// What the batch is given: no folder for "same folder", the box's folder
// otherwise; a folder that does not exist stops the batch before it starts.
TEST_F(Destination, TheOutputFolderAndWhetherItIsMissing) {
    QTemporaryDir existing;
    struct Case {
        bool other;
        QString box;
        QString folder;
        bool missing;
    };
    for (const Case& c : {Case{false, existing.path(), QString(), false},
                          Case{false, QStringLiteral("/no/such/folder"), QString(), false},
                          Case{true, existing.path(), existing.path(), false},
                          Case{true, QStringLiteral("/no/such/folder"), QStringLiteral("/no/such/folder"), true},
                          Case{true, QString(), QString(), true}}) {
        SCOPED_TRACE(c.box.toStdString());
        (c.other ? otherFolder : sameFolder)->setChecked(true);
        folder->setText(c.box);
        EXPECT_EQ(controller.OutputFolder(), c.folder);
        EXPECT_EQ(controller.FolderMissing(), c.missing);
    }
}

TEST_F(Destination, OnlyOtherFolderEnablesTheFolderAndBrowse) {
    otherFolder->setChecked(true);
    EXPECT_TRUE(folder->isEnabled());
    EXPECT_TRUE(browse->isEnabled());
    sameFolder->setChecked(true);
    EXPECT_FALSE(folder->isEnabled());
    EXPECT_FALSE(browse->isEnabled());
}

// Browse asks for a folder and returns at once; the folder chosen becomes
// the destination, a cancel leaves the one there.
TEST_F(Destination, BrowseSetsTheFolderChosenAndCancelKeepsTheOldOne) {
    QTemporaryDir chosen;
    page.show();
    otherFolder->setChecked(true);
    folder->setText(QStringLiteral("/old/folder"));
    {
        apptest::FileDialogAnswer cancel{QString()};
        QTest::mouseClick(browse, Qt::LeftButton);
        ASSERT_TRUE(cancel.Await());
        EXPECT_EQ(cancel.fileMode, QFileDialog::Directory);
        EXPECT_EQ(folder->text(), QStringLiteral("/old/folder"));
    }
    apptest::FileDialogAnswer pick{chosen.path()};
    QTest::mouseClick(browse, Qt::LeftButton);
    ASSERT_TRUE(pick.Await());
    EXPECT_EQ(QDir(folder->text()), QDir(chosen.path()));
}

// Each step of a path as it gets less room: each case gives just the room
// its own text needs, so that every longer step fails to fit.
TEST(PathShortening, DropsFoldersFromTheFrontThenTheRootThenTheWholeFolderPart) {
    const QFontMetrics metrics(QFont(QStringLiteral("Sans"), 8));
    struct Case {
        const char* path;
        std::vector<const char*> steps;  // from the whole path to the file name
    };
    const Case cases[] = {
        {"/alpha/beta/gamma/song.mid",
         {"/alpha/beta/gamma/song.mid", "/.../beta/gamma/song.mid", "/.../gamma/song.mid", "/.../song.mid",
          ".../song.mid", "song.mid"}},
        {"/alpha/song.mid", {"/alpha/song.mid", "/.../song.mid", ".../song.mid", "song.mid"}},
        {"alpha/beta/song.mid", {"alpha/beta/song.mid", ".../beta/song.mid", ".../song.mid", "song.mid"}},
        {"/song.mid", {"/song.mid", "song.mid"}},
        {"song.mid", {"song.mid"}},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        for (const char* step : c.steps) {
            SCOPED_TRACE(std::string(c.path) + " -> " + step);
            const QString expected = QString::fromLatin1(step);
            EXPECT_EQ(ShortenPath(path, metrics, metrics.horizontalAdvance(expected)), expected);
        }
        EXPECT_EQ(ShortenPath(path, metrics, 1), QString::fromLatin1(c.steps.back())) << "the file name is never cut";
    }
}

// ---------------------------------------------------------------------------
// The overwrite prompt.

class OverwritePrompt : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        CreateForm();
        prompt = form->Form2.get();
    }
    TForm2* prompt = nullptr;
};

TEST_F(OverwritePrompt, EachButtonAnswersWithItsNumber) {
    form->setGeometry(200, 100, 600, 560);
    form->show();
    for (const auto& [button, code] : {std::pair{"BitBtn1", 0}, std::pair{"BitBtn2", 1}, std::pair{"BitBtn3", 2},
                                       std::pair{"BitBtn4", 3}}) {
        SCOPED_TRACE(button);
        QRect placed;
        bool refusedToClose = false;
        QTimer::singleShot(0, prompt, [&, button = button] {
            placed = prompt->frameGeometry();
            prompt->close();
            QTest::keyClick(prompt, Qt::Key_Escape);
            refusedToClose = prompt->isVisible();
            QTest::mouseClick(prompt->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        });
        int answer = -2;
        prompt->Ask(QStringLiteral("song.wav"), [&](int given) { answer = given; });
        EXPECT_TRUE(prompt->isVisible()) << "the prompt waits for the user without holding the caller";
        EXPECT_EQ(answer, -2);
        // Should a button fail to answer, the test still ends.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer != -2; }, 10000));
        EXPECT_EQ(answer, code);
        EXPECT_TRUE(refusedToClose);
        EXPECT_FALSE(prompt->isVisible());
        EXPECT_EQ(prompt->Label2->text(), QStringLiteral("song.wav"));
        const QRect main = form->frameGeometry();
        EXPECT_EQ(placed.left(), main.left() + main.width() / 2 - placed.width() / 2);
        EXPECT_EQ(placed.top(), main.top() + main.height() / 2 - placed.height() / 2);
    }
}

}  // namespace
