/*
 * Checks the design of the overwrite prompt, the progress window and the About window: names,
 * titles, window flags, fixed sizes, captions and the top-to-bottom order of controls. The prompt
 * and the About window are built directly. The progress window is taken from a main window the
 * fixture creates, because the main window makes it. Buttons and check boxes in these windows are
 * expected to stay out of the Tab order.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "app/widgets/link_label.h"
#include "convert/overwrite_prompt.h"
#include "convert/progress_window.h"
#include "tests/app/main_window_fixture.h"
#include "ui/about_window.h"

namespace {

using apptest::Caption;

// TForm2 takes its owner by reference; a plain QWidget is enough to stand in for it here.
TEST(AppWindows, OverwritePromptIsASmallToolWindowWithFourButtonsOutOfTheTabOrder) {
    QWidget mainWindow;
    TForm2 prompt(mainWindow);
    EXPECT_EQ(prompt.objectName(), QStringLiteral("Form2"));
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Tonvale Midi to Audio Converter"));
    // The masked window type must be exactly Qt::Tool, with a close button.
    EXPECT_EQ(prompt.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(prompt.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(prompt.size(), QSize(192, 160));
    // A minimum size equal to the maximum makes the window fixed at 192 by 160.
    EXPECT_EQ(prompt.minimumSize(), prompt.maximumSize());
    EXPECT_EQ(Caption(prompt.Label1), QStringLiteral("Destination file already exists:"));
    EXPECT_EQ(Caption(prompt.Label2), QString());
    EXPECT_EQ(Caption(prompt.Label3), QStringLiteral("Do you want to overwrite it?"));
    const QString captions[] = {"Overwrite", "Overwrite all", "Skip", "Skip all"};
    QPushButton* buttons[] = {prompt.BitBtn1, prompt.BitBtn2, prompt.BitBtn3, prompt.BitBtn4};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[i]->text(), captions[i]);
        EXPECT_FALSE(buttons[i]->focusPolicy() & Qt::TabFocus);
    }
    // The labels stack from top to bottom, and the buttons sit below the last label.
    EXPECT_LT(prompt.Label1->y(), prompt.Label2->y());
    EXPECT_LT(prompt.Label2->y(), prompt.Label3->y());
    EXPECT_LT(prompt.Label3->y(), prompt.BitBtn1->y());
}

// The progress window belongs to a main window, which makes it.
class ProgressWindowLayout : public apptest::MainWindowFixture {};

// CreateForm is called here rather than in SetUp; the fixture's TearDown still closes the window.
TEST_F(ProgressWindowLayout, ProgressWindowIsAFixedDialogAlwaysOnTop) {
    CreateForm();
    TForm3& progress = *form->Form3;
    EXPECT_EQ(progress.objectName(), QStringLiteral("Form3"));
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Tonvale Midi to Audio Converter"));
    EXPECT_TRUE(progress.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(progress.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(progress.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(progress.size(), QSize(329, 225));
    EXPECT_EQ(progress.minimumSize(), progress.maximumSize());
    EXPECT_EQ(Caption(progress.GroupBox1), QStringLiteral("Progress"));
    // "Converting 1/12" is the design text shown before any conversion updates it.
    EXPECT_EQ(Caption(progress.Label1), QStringLiteral("Converting 1/12"));
    EXPECT_TRUE(progress.Label1->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(Caption(progress.Label4), QStringLiteral("Source:"));
    EXPECT_EQ(Caption(progress.Label5), QStringLiteral("Destination:"));
    EXPECT_EQ(Caption(progress.Label2), QString());
    EXPECT_EQ(Caption(progress.Label3), QString());
    EXPECT_EQ(progress.ProgressBar1->minimum(), 0);
    EXPECT_EQ(progress.ProgressBar1->maximum(), 100);
    EXPECT_EQ(progress.ProgressBar1->value(), 0);
    EXPECT_EQ(progress.BitBtn1->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(progress.BitBtn1->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(progress.CheckBox1->text(), QStringLiteral("Delete new files on cancel"));
    EXPECT_TRUE(progress.CheckBox1->isChecked());
    EXPECT_FALSE(progress.CheckBox1->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(progress.Timer1->interval(), 100);
    EXPECT_FALSE(progress.Timer1->isActive());
    // Top to bottom: counter, source, destination, bar, Cancel, check box.
    const QWidget* order[] = {progress.Label1, progress.Label4, progress.Label2, progress.Label5, progress.Label3,
                              progress.ProgressBar1, progress.BitBtn1, progress.CheckBox1};
    // Compares each pair of neighbours, seven comparisons for eight widgets. The streamed i
    // identifies the lower widget of a failing pair.
    for (int i = 1; i < 8; ++i) EXPECT_LT(order[i - 1]->y(), order[i]->y()) << i;
}

// The About window needs no owner and has no frame; its picture fills it exactly at 333 by 333.
TEST(AppWindows, AboutWindowIsABorderlessPictureWithItsTextsAndCloseButton) {
    TForm4 about;
    EXPECT_EQ(about.objectName(), QStringLiteral("Form4"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(about.size(), QSize(333, 333));
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_EQ(about.Image1->geometry(), QRect(0, 0, 333, 333));
    EXPECT_EQ(about.Label1->text(), QStringLiteral("Tonvale midi to audio converter"));
    // The three labels share x 171 and are spaced 15 pixels apart (14, 29, 44).
    EXPECT_EQ(about.Label1->pos(), QPoint(171, 14));
    EXPECT_EQ(about.Label3->text(), QStringLiteral("(Version 1.5        Nov,2008)"));
    EXPECT_EQ(about.Label3->pos(), QPoint(171, 29));
    EXPECT_EQ(about.Label2->pos(), QPoint(171, 44));
    EXPECT_EQ(FontColor(about.Label2), QColor(0x00, 0x00, 0xFF));
    EXPECT_EQ(about.Label2->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(about.BitBtn1->text(), QStringLiteral("Close"));
    EXPECT_EQ(about.BitBtn1->geometry(), QRect(254, 302, 75, 25));
    EXPECT_FALSE(about.BitBtn1->focusPolicy() & Qt::TabFocus);
    // The picture is decoded on first show, so the pixmap is read only after show().
    about.show();  // the picture is decoded when the window is first shown
    ASSERT_FALSE(about.Image1->pixmap().isNull());
    EXPECT_EQ(about.Image1->pixmap().size(), QSize(333, 333));
}

}  // namespace
