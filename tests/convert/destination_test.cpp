// Where a batch writes: the destination page, the output names, the paths
// as the progress window shortens them, and the overwrite prompt's answers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/forms.h"
#include "app/shared_state.h"
#include "convert/overwrite_prompt.h"
#include "convert/path_shortening.h"
#include "tests/app/main_window_fixture.h"

namespace {

class Destination : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        CreateForm();
        Form1 = form.get();
    }
    void TearDown() override {
        Form1 = nullptr;
        MainWindowFixture::TearDown();
    }
};

struct OutputCase {
    const char* format;
    const char* folder;  // nullptr: the source's own folder
    const char* source;
    const char* output;
};

TEST_F(Destination, NamesTheOutputFromTheSourcesFileName) {
    for (const OutputCase& c : {
             OutputCase{"Wav", nullptr, "/music/song.mid", "/music/song.wav"},
             OutputCase{"Mp3", nullptr, "/music/Song.Two.KAR", "/music/Song.Two.mp3"},
             OutputCase{"Wma", nullptr, "/music/my.dir/song", "/music/my.dir/song.wma"},
             OutputCase{"Ogg", "/out", "/music/song.mid", "/out/song.ogg"},
             OutputCase{"Ogg", "/out/", "/music/song.mid", "/out/song.ogg"},
             OutputCase{"Wav", "/", "/music/song.rmi", "/song.wav"},
             OutputCase{"Mp3", "/out", "/music/my.dir/song", "/out/song.mp3"},
         }) {
        SCOPED_TRACE(c.source);
        TargetFormat = QString::fromLatin1(c.format);
        (c.folder ? form->RadioButton2 : form->RadioButton1)->setChecked(true);
        form->Edit1->setText(c.folder ? QString::fromLatin1(c.folder) : QStringLiteral("/ignored"));
        EXPECT_EQ(form->MakeOutputPath(QString::fromLatin1(c.source)), QString::fromLatin1(c.output));
    }
}

TEST_F(Destination, OnlyOtherFolderEnablesTheFolderAndBrowse) {
    form->RadioButton2->setChecked(true);
    EXPECT_TRUE(form->Edit1->isEnabled());
    EXPECT_TRUE(form->BitBtn1->isEnabled());
    form->RadioButton1->setChecked(true);
    EXPECT_FALSE(form->Edit1->isEnabled());
    EXPECT_FALSE(form->BitBtn1->isEnabled());
}

TEST(PathShortening, DropsFoldersFromTheFrontThenTheWholeFolderPart) {
    const QFontMetrics metrics(QFont(QStringLiteral("Sans"), 8));
    const QString path = QStringLiteral("/alpha/beta/gamma/song.mid");
    // Each case gives just the room its text needs, so every longer step fails to fit.
    for (const char* step :
         {"/alpha/beta/gamma/song.mid", "/.../beta/gamma/song.mid", "/.../gamma/song.mid", "/.../song.mid", "song.mid"}) {
        SCOPED_TRACE(step);
        const QString expected = QString::fromLatin1(step);
        EXPECT_EQ(ShortenPath(path, metrics, metrics.horizontalAdvance(expected)), expected);
    }
    EXPECT_EQ(ShortenPath(path, metrics, 1), QStringLiteral("song.mid")) << "the file name is never cut";
    EXPECT_EQ(ShortenPath(QStringLiteral("/song.mid"), metrics, 1), QStringLiteral("song.mid"));
}

// ---------------------------------------------------------------------------
// The overwrite prompt.

class OverwritePrompt : public Destination {
protected:
    void SetUp() override {
        Destination::SetUp();
        prompt = std::make_unique<TForm2>();
        Form2 = prompt.get();
    }
    void TearDown() override {
        Form2 = nullptr;
        prompt.reset();
        Destination::TearDown();
    }
    std::unique_ptr<TForm2> prompt;
};

TEST_F(OverwritePrompt, EachButtonAnswersWithItsNumber) {
    form->setGeometry(200, 100, 600, 560);
    form->show();
    for (const auto& [button, code] : {std::pair{"BitBtn1", 0}, std::pair{"BitBtn2", 1}, std::pair{"BitBtn3", 2},
                                       std::pair{"BitBtn4", 3}}) {
        SCOPED_TRACE(button);
        QRect placed;
        bool refusedToClose = false;
        QTimer::singleShot(0, prompt.get(), [&, button = button] {
            placed = prompt->frameGeometry();
            prompt->close();
            QTest::keyClick(prompt.get(), Qt::Key_Escape);
            refusedToClose = prompt->isVisible();
            QTest::mouseClick(prompt->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        });
        // Should a button fail to answer, the test still ends.
        QTimer::singleShot(10000, prompt.get(), [&] { prompt->done(QDialog::Rejected); });
        EXPECT_EQ(prompt->Ask(QStringLiteral("song.wav")), code);
        EXPECT_TRUE(refusedToClose);
        EXPECT_FALSE(prompt->isVisible());
        EXPECT_EQ(prompt->Label2->text(), QStringLiteral("song.wav"));
        const QRect main = form->frameGeometry();
        EXPECT_EQ(placed.left(), main.left() + main.width() / 2 - placed.width() / 2);
        EXPECT_EQ(placed.top(), main.top() + main.height() / 2 - placed.height() / 2);
    }
}

}  // namespace
