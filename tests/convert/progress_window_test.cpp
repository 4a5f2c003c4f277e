// The progress window: where it opens, what it shows at the start of a
// batch, how Cancel and closing end it, and deleting the batch's files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "convert/progress_window.h"
#include "tests/app/main_window_fixture.h"

namespace {

class ProgressWindow : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        CreateForm();
        progress = form->Form3.get();
        form->batch.CancelRequested = 0;
    }
    // As a batch starts it: the main window disabled, the progress window shown.
    void StartBatch() {
        form->setEnabled(false);
        progress->show();
        progress->Timer1->stop();  // the window alone, without the batch loop
    }

    TForm3* progress = nullptr;
};

struct Placement {
    int left, top, width, height;
};

TEST_F(ProgressWindow, OpensCentredOnTheMainWindowWithNothingShownYet) {
    for (const Placement& main :
         {Placement{0, 0, 579, 543}, Placement{300, 120, 801, 601}, Placement{-40, 10, 640, 550}}) {
        SCOPED_TRACE(main.left);
        form->setGeometry(main.left, main.top, main.width, main.height);
        form->show();
        const QRect mainFrame = form->frameGeometry();
        progress->Label1->setText(QStringLiteral("Converting 3/3"));
        progress->Label2->setText(QStringLiteral("/old/source.mid"));
        progress->Label3->setText(QStringLiteral("/old/destination.wav"));
        progress->ProgressBar1->setValue(77);

        progress->show();

        const QRect own = progress->frameGeometry();
        EXPECT_EQ(own.left(), mainFrame.left() + mainFrame.width() / 2 - own.width() / 2);
        EXPECT_EQ(own.top(), mainFrame.top() + mainFrame.height() / 2 - own.height() / 2);
        EXPECT_EQ(progress->Label1->text(), QString());
        EXPECT_EQ(progress->Label2->text(), QString());
        EXPECT_EQ(progress->Label3->text(), QString());
        EXPECT_EQ(progress->ProgressBar1->value(), 0);
        EXPECT_TRUE(progress->Timer1->isActive());
        progress->Timer1->stop();
        progress->close();
    }
}

TEST_F(ProgressWindow, CancelAndEscapeAskTheBatchToStop) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        form->batch.CancelRequested = 0;
        StartBatch();
        if (escape)
            QTest::keyClick(progress, Qt::Key_Escape);
        else
            QTest::mouseClick(progress->BitBtn1, Qt::LeftButton);
        EXPECT_EQ(form->batch.CancelRequested, 1);
        EXPECT_TRUE(form->isEnabled());
        EXPECT_FALSE(progress->isVisible());
    }
}

TEST_F(ProgressWindow, ClosingAtTheEndOfABatchGivesTheMainWindowBack) {
    StartBatch();
    progress->close();
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(form->batch.CancelRequested, 0) << "the batch closes its window without cancelling";
}

TEST_F(ProgressWindow, DeletesEveryFileTheBatchWroteAndNothingElse) {
    QTemporaryDir folder;
    const QString written1 = folder.filePath(QStringLiteral("a.wav"));
    const QString written2 = folder.filePath(QStringLiteral("b.mp3"));
    const QString other = folder.filePath(QStringLiteral("c.wav"));
    for (const QString& path : {written1, written2, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    form->batch.CreatedFiles.Clear();
    form->batch.CreatedFiles.Add(written1);
    form->batch.CreatedFiles.Add(folder.filePath(QStringLiteral("already gone.wav")));
    form->batch.CreatedFiles.Add(written2);

    progress->DeleteCreatedFiles();

    EXPECT_FALSE(QFile::exists(written1));
    EXPECT_FALSE(QFile::exists(written2));
    EXPECT_TRUE(QFile::exists(other));
}

}  // namespace
