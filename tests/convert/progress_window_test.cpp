// The progress window: where it opens, what it shows at the start of a
// batch, and how Cancel and closing end it.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <memory>

#include "convert/batch/conversion_batch.h"
#include "convert/progress_window.h"
#include "tests/app/main_window_fixture.h"

namespace {

// Each test gets a fresh main window, whose Form3 is the progress window under test.
class ProgressWindow : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        CreateForm();
        progress = form->Form3.get();
    }
    // As a batch starts it: the main window disabled, the progress window shown.
    void StartBatch() {
        // Disabled as a batch does it, so the tests can check that ending the batch gives the main
        // window back.
        form->setEnabled(false);
        progress->show();
        progress->Timer1->stop();  // the window alone, without the batch loop
    }

    TForm3* progress = nullptr;
};

struct Placement {
    int left, top, width, height;
};

// The window is centred on the main window's frame using integer halves, even when that frame
// starts off screen at left -40.
TEST_F(ProgressWindow, OpensCentredOnTheMainWindowWithNothingShownYet) {
    for (const Placement& main :
         {Placement{0, 0, 579, 543}, Placement{300, 120, 801, 601}, Placement{-40, 10, 640, 550}}) {
        SCOPED_TRACE(main.left);
        form->setGeometry(main.left, main.top, main.width, main.height);
        form->show();
        const QRect mainFrame = form->frameGeometry();
        // Texts and progress left over from an earlier batch, which showing the window must clear.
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
        // Showing the window starts its timer, the tick of the batch loop.
        EXPECT_TRUE(progress->Timer1->isActive());
        // Stopped and closed so that the next placement starts from a hidden window.
        progress->Timer1->stop();
        progress->close();
    }
}

// The parameter picks Escape (true) or a click on BitBtn1 (false).
class ProgressWindowCancel : public ProgressWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(ProgressWindowCancel, CancelAndEscapeAskTheBatchToStop) {
    const bool escape = GetParam();
    StartBatch();
    if (escape)
        QTest::keyClick(progress, Qt::Key_Escape);
    else
        QTest::mouseClick(progress->BitBtn1, Qt::LeftButton);
    // Both ways set the batch's cancel request, give the main window back and hide the progress
    // window.
    EXPECT_TRUE(form->conversionBatch->CancelRequested());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(progress->isVisible());
}

// ::testing::Bool() runs the test once with false and once with true.
INSTANTIATE_TEST_SUITE_P(ButtonOrEscape, ProgressWindowCancel, ::testing::Bool());

TEST_F(ProgressWindow, ClosingAtTheEndOfABatchGivesTheMainWindowBack) {
    StartBatch();
    progress->close();
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(form->conversionBatch->CancelRequested()) << "the batch closes its window without cancelling";
}

}  // namespace
