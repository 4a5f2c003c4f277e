/*
 * Each test gets a freshly created main window, so it starts from the state start-up leaves rather
 * than the bare design, and the fixture closes it afterwards. Most tests look controls up by
 * object name through Control, and SCOPED_TRACE names the control in any failure. The tests check
 * page order and hidden tabs, captions, check and enable states, list contents, slider ranges,
 * placement, link colours and the order in which settings visit controls. Tests that depend on
 * layout, or on lists filled when a page first appears, call show() before they measure. Several
 * tests assert that the catcher recorded no message box.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QEnterEvent>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include "app/widgets/combo_box.h"
#include "app/widgets/link_label.h"
#include "app/widgets/list_view.h"
#include "app/widgets/thin_track_bar.h"
#include "settings/saved_controls.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/slider_handle.h"

namespace {

using apptest::Caption;

// Adds only window creation in SetUp; TearDown comes from the fixture.
class MainWindowDesign : public apptest::MainWindowFixture {
protected:
    // CreateForm runs the window's creation handler, so values set there (tbrReverb at 10, the WMA
    // bitrates) are what every test sees.
    void SetUp() override { CreateForm(); }
};

TEST_F(MainWindowDesign, TitleSizeAndNoBoxAtAFreshStart) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tonvale Midi to Audio Converter"));
    // The same 579 x 543 is also the minimum size, as the next test checks.
    EXPECT_EQ(form->size(), QSize(579, 543));
    EXPECT_TRUE(catcher.boxes.empty());
}

// resize clamps each dimension separately to the minimum: 300x200 becomes 579x543, 400x900 keeps
// its height and becomes 579x900, and 800x600 is above both minimums and stays.
TEST_F(MainWindowDesign, CannotBeMadeSmallerThanItsDesignButLarger) {
    EXPECT_EQ(form->minimumSize(), QSize(579, 543));
    form->resize(300, 200);
    EXPECT_EQ(form->size(), QSize(579, 543));
    form->resize(400, 900);
    EXPECT_EQ(form->size(), QSize(579, 900));
    form->resize(800, 600);
    EXPECT_EQ(form->size(), QSize(800, 600));
}

TEST_F(MainWindowDesign, FivePagesInOrderWithTheTabsOfTheDeveloperAndQuickConvertPagesHidden) {
    QTabWidget* pages = form->PageControl1;
    // The three arrays are indexed by page position; object names do not follow display order, so
    // the fourth page is TabSheet1.
    const char* names[] = {"TabSheet2", "TabSheet3", "TabSheet4", "TabSheet1", "TabSheet5"};
    // Titles are compared exactly, including the trailing spaces of the first title and the raw
    // "TabSheet1" title of the hidden page.
    const char* titles[] = {"1. Files   ", "2. New Format Settings", "3. Destination", "TabSheet1", "Quick Convert"};
    const bool tabShown[] = {true, true, true, false, false};
    // ASSERT, so the loop never asks for a page past the count.
    ASSERT_EQ(pages->count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages->widget(i)->objectName(), QString::fromLatin1(names[i]));
        EXPECT_EQ(pages->tabText(i), QString::fromLatin1(titles[i]));
        EXPECT_EQ(pages->isTabVisible(i), tabShown[i]);
    }
    // A fresh start opens on the first page, TabSheet2.
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(MainWindowDesign, AHiddenTabsPageCanBeShownAndTheOtherTabsStay) {
    // What start-up relies on when it opens on the Quick Convert page.
    form->PageControl1->setCurrentIndex(4);
    EXPECT_EQ(form->PageControl1->currentIndex(), 4);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet5);
    // The page is current while its tab stays hidden, and the first three tabs are still there to
    // switch back.
    EXPECT_FALSE(form->PageControl1->isTabVisible(4));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(form->PageControl1->isTabVisible(i));
}

struct CaptionCase {
    const char* name;
    const char* caption;
};

// Caption reads text according to the widget's type and gives "<no caption>" for any other type,
// so a control of the wrong type fails the comparison instead of matching an empty caption.
TEST_F(MainWindowDesign, EveryControlShowsItsDesignCaption) {
    const CaptionCase cases[] = {
        // files page
        {"Label3", "Step 1: Choose source files"}, {"GroupBox2", "Source files"}, {"BitBtn2", "Add files..."},
        {"BitBtn3", "Remove"}, {"BitBtn4", "Remove all"}, {"BitBtn5", "Check all"}, {"BitBtn6", "Uncheck all"},
        {"BitBtn7", "Invert"}, {"CheckBox3", "Show path"}, {"Label8", "New format:"}, {"BitBtn9", "Convert"},
        // format page
        {"Label4", "Step 2: Set new format parameters"}, {"Label19", "Reset all"}, {"GroupBox4", "Wav settings"},
        {"GroupBox5", "Mp3 settings"}, {"GroupBox6", "Wma settings"}, {"GroupBox8", "Ogg settings"},
        {"GroupBox3", "Sound"}, {"RadioButton9", "Stereo"}, {"RadioButton10", "Mono"}, {"RadioButton3", "Stereo"},
        {"RadioButton4", "Mono"}, {"RadioButton5", "Stereo"}, {"RadioButton6", "Mono"}, {"RadioButton11", "Stereo"},
        {"RadioButton12", "Mono"}, {"Label23", "3"}, {"Label11", "Sample rate:"}, {"Label12", "Channels:"},
        {"Label15", "Bitrate:"}, {"Label18", "Bitrate:"}, {"GroupBox9", "Flac settings"},
        {"GroupBox10", "Opus settings"}, {"Label32", "Opus is always written at 48000 Hz."}, {"RadioButton13", "Stereo"}, {"RadioButton14", "Mono"},
        {"RadioButton15", "Stereo"}, {"RadioButton16", "Mono"}, {"Label28", "Sample rate:"}, {"Label29", "Channels:"},
        {"Label30", "Channels:"}, {"Label31", "Bitrate:"}, {"CheckBox5", "Even loudness (-16 LUFS)"},
        {"Label22",
         "Specify quality, between -1 (very low) and 10 (very high) instead of specifying a particular bitrate. "
         "The default quality level is 3."},
        {"RadioButton7", "Use application's default  sound engine"}, {"RadioButton8", "Use sounds from soudfont file"},
        {"Edit2", ""}, {"BitBtn8", "Browse"},
        // destination page
        {"Label5", "Step 3: Choose destination folder"}, {"GroupBox1", "Destination folder"},
        {"RadioButton1", "Same as file's source folder"}, {"RadioButton2", "Other folder"}, {"Edit1", ""},
        {"BitBtn1", "Browse"}, {"CheckBox1", "Overwrite existing files"},
        // developer page
        {"btnOpen", "click here to open a file..."}, {"lbTitle", ""}, {"Button1", "export wav"}, {"Button4", "play"},
        {"Button5", "stop"}, {"Label2", "Label2"}, {"Button6", "get tempo"}, {"Button8", "Button8"}, {"Edit4", "3"},
        {"Edit3", "Edit3"}, {"gbReverb", "Reverb"}, {"gbSoundfonf", "Soundfonf"}, {"lbSoundfont", "no soundfont"},
        {"Label24", "za ogg quality"},
        // Quick Convert page
        {"GroupBox7", "Quick convert"}, {"Label7", "To convert midi files just drop them in  desired format panel"},
        {"CheckBox4", "Make this default page"}, {"Panel1", "Wav"}, {"Panel2", "Mp3"}, {"Panel3", "Ogg"},
        {"Panel4", "Wma"},
        // links, player
        {"Panel5", ""}, {"Label25", "Quick Convert"}, {"Label6", "Help"}, {"Label10", "About"}, {"BitBtn10", "Play"},
        {"BitBtn11", "Stop"}, {"Label1", "Tempo 100%"}, {"Label9", "Key"}, {"Label27", "Vol"},
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = Control(c.name);
        // Stops this test at the first missing name, before Caption is handed a null pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Caption(w), QString::fromUtf8(c.caption));
    }
}

// findChild through Control<QAbstractButton> returns null for a missing name and for a widget that
// is not a button, so the ASSERTs catch both cases.
TEST_F(MainWindowDesign, CheckedAndEnabledStatesAreTheDesignStates) {
    const char* checked[] = {"RadioButton9", "RadioButton3", "RadioButton5", "RadioButton11", "RadioButton7",
                             "RadioButton1", "CheckBox1"};
    const char* unchecked[] = {"RadioButton10", "RadioButton4", "RadioButton6", "RadioButton12", "RadioButton8",
                               "RadioButton2", "CheckBox3", "CheckBox4"};
    for (const char* name : checked) {
        SCOPED_TRACE(name);
        ASSERT_NE(Control<QAbstractButton>(name), nullptr);
        EXPECT_TRUE(Control<QAbstractButton>(name)->isChecked());
    }
    for (const char* name : unchecked) {
        SCOPED_TRACE(name);
        ASSERT_NE(Control<QAbstractButton>(name), nullptr);
        EXPECT_FALSE(Control<QAbstractButton>(name)->isChecked());
    }
    // The destination pair (Edit1, BitBtn1) and the soundfont pair (Edit2, BitBtn8) are disabled
    // while RadioButton1 and RadioButton7, listed as checked above, are selected.
    for (const char* name : {"BitBtn9", "Edit1", "BitBtn1", "Edit2", "BitBtn8"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Control(name)->isEnabled());
    }
    for (const char* name : {"BitBtn2", "ComboBox1", "RadioButton2", "CheckBox1", "RadioButton8", "ComboBox3",
                             "BitBtn10", "ComboBox4", "Edit4"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Control(name)->isEnabled());
    }
    // These are read-only as well, so typing is refused even after they are enabled.
    EXPECT_TRUE(form->Edit1->isReadOnly());
    EXPECT_TRUE(form->Edit2->isReadOnly());
}

struct ListCase {
    const char* name;
    QStringList items;
    int index;
};

// Control<TComboBox> also checks the type. In each case the index points into that case's items:
// for example, index 1 of the rates is "44100 Hz", and index 4 of the MP3 list is "128 Kbps".
TEST_F(MainWindowDesign, EveryListHasItsItemsAndSelection) {
    const QStringList rates = {"48000 Hz", "44100 Hz", "32000 Hz", "22050 Hz", "16000 Hz", "11025 Hz", "8000 Hz"};
    const QStringList mp3HighRateBitrates = {"320 Kbps", "256 Kbps", "192 Kbps", "160 Kbps", "128 Kbps", "112 Kbps",
                                             "96 Kbps",  "80 Kbps",  "64 Kbps",  "48 Kbps",  "32 Kbps"};
    // Start-up fills the WMA list from the encoder: 44100 Hz stereo.
    const QStringList wmaBitrates = {"320 Kbps", "256 Kbps", "192 Kbps", "160 Kbps", "128 Kbps",
                                     "96 Kbps",  "80 Kbps"};
    // The key list has 25 items: "-12", then -11 to -2 (10 items), then "-1", the original key and
    // "+1", then +2 to +11 (10 items), then "+12". This puts "Original Key" at index 12.
    QStringList keys = {"-12 (Octave down)"};
    for (int n = 11; n >= 2; --n) keys << QStringLiteral("-%1 semitones").arg(n);
    keys << "-1 semitone" << "Original Key" << "+1 semitone";
    for (int n = 2; n <= 11; ++n) keys << QStringLiteral("+%1 semitones").arg(n);
    keys << "+12 (Octave up)";

    const ListCase cases[] = {
        {"ComboBox1", {"Wav", "Mp3", "Wma", "Ogg", "Flac", "Opus"}, 0},
        {"ComboBox2", rates, 1},
        {"ComboBox11", rates, 1},
        {"ComboBox12", {"256 Kbps", "192 Kbps", "160 Kbps", "128 Kbps", "96 Kbps", "64 Kbps", "48 Kbps", "32 Kbps"}, 3},
        {"ComboBox5", rates, 1},
        {"ComboBox7", rates, 1},
        {"ComboBox10", rates, 1},
        {"ComboBox6", mp3HighRateBitrates, 4},
        {"ComboBox3", wmaBitrates, 0},
        {"ComboBox8", mp3HighRateBitrates, 4},
        {"ComboBox9",
         {"160 Kbps", "128 Kbps", "112 Kbps", "96 Kbps", "80 Kbps", "64 Kbps", "48 Kbps", "32 Kbps", "24 Kbps",
          "16 Kbps", "8 Kbps"},
         1},
        {"ComboBox4", keys, 12},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* list = Control<TComboBox>(c.name);
        ASSERT_NE(list, nullptr);
        // A non-editable list limits the user to the items it holds.
        EXPECT_FALSE(list->isEditable());
        QStringList items;
        // The items are collected in list order, so reordering them fails the test as well.
        for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(list->currentIndex(), c.index);
    }
    EXPECT_EQ(form->ComboBox4->currentText(), QStringLiteral("Original Key"));
}

struct RangeCase {
    const char* name;
    int minimum, maximum, position;
    Qt::Orientation orientation;
};

TEST_F(MainWindowDesign, TrackBarsAndScrollBarsHaveTheirRangesAndPositions) {
    const RangeCase cases[] = {
        {"ThinTrackBar1", 0, 100, 0, Qt::Horizontal},   // position
        {"ThinTrackBar2", 25, 200, 100, Qt::Horizontal},  // tempo
        {"ThinTrackBar3", -1, 10, 3, Qt::Horizontal},   // Ogg quality
        {"ThinTrackBar4", 0, 200, 100, Qt::Vertical},   // volume
        {"tbrReverb", 0, 20, 10, Qt::Vertical},         // set to 10 by start-up
        {"ScrollBar1", -12, 12, 0, Qt::Horizontal},
        {"ScrollBar2", 25, 200, 100, Qt::Horizontal},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* bar = Control<QAbstractSlider>(c.name);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->minimum(), c.minimum);
        EXPECT_EQ(bar->maximum(), c.maximum);
        EXPECT_EQ(bar->value(), c.position);
        EXPECT_EQ(bar->orientation(), c.orientation);
        // Only QSlider-based bars are checked for tick marks; the two scroll bars fail the cast
        // and skip this check.
        if (auto* slider = qobject_cast<QSlider*>(bar)) {
            EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
        }
    }
    for (const char* name : {"ThinTrackBar1", "ThinTrackBar2", "ThinTrackBar3", "ThinTrackBar4"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(Control<TThinTrackBar>(name), nullptr);
    }
    // qobject_cast yields null because tbrReverb is not a TThinTrackBar.
    EXPECT_EQ(qobject_cast<TThinTrackBar*>(form->tbrReverb), nullptr);  // a standard track bar
    // The timer is idle at start and is set up to fire once a second.
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
}

// Vertical track bars have their minimum at the top, as drawn: the volume
// bar's loudest position (0) and the reverb's least are at the top.
TEST_F(MainWindowDesign, VerticalTrackBarsHaveTheirMinimumAtTheTop) {
    // Showing the window lays it out, so the handle positions the style reports match real sizes.
    form->show();
    for (const char* name : {"ThinTrackBar4", "tbrReverb"}) {
        SCOPED_TRACE(name);
        auto* bar = Control<QSlider>(name);
        ASSERT_NE(bar, nullptr);
        bar->setValue(bar->minimum());
        // SliderHandleRect asks the style where it draws the handle, using the slider's own
        // options.
        const int atMinimum = apptest::SliderHandleRect(*bar).center().y();
        bar->setValue(bar->maximum());
        const int atMaximum = apptest::SliderHandleRect(*bar).center().y();
        // Qt's default vertical slider puts its minimum at the bottom, so these checks pass only
        // when the bar's appearance is reversed.
        EXPECT_LT(atMinimum, bar->height() / 2);
        EXPECT_GT(atMaximum, bar->height() / 2);
        // The Up key moves the handle up, towards the minimum.
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_Up);
        // Keys are reversed as well. At ThinTrackBar4's maximum of 200, Up lowers the value by one
        // step, to 199 if the step is 1.
        EXPECT_EQ(bar->value(), bar->maximum() - bar->singleStep());
    }
}

// A folder chosen before the page was ever shown is the one it lists.
TEST_F(MainWindowDesign, TheDeveloperBrowserListsTheFolderChosenBeforeItFirstShows) {
    // The folder holds one file that matches the mask, one that does not, and one subfolder.
    QTemporaryDir songs;
    for (const char* name : {"a.mid", "b.txt"}) {
        QFile file(songs.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir(songs.path()).mkdir(QStringLiteral("inner"));
    // The folder is set while the developer page has never been shown.
    form->DirectoryListBox1->SetDirectory(songs.path());
    // The developer tab is hidden by design, so it is made visible before it is made current.
    form->PageControl1->setTabVisible(3, true);
    form->PageControl1->setCurrentIndex(3);
    form->show();

    // Only a.mid is listed, because the "*.mid;*.kar" mask shown in the next test leaves out
    // b.txt.
    ASSERT_EQ(form->FileListBox1->count(), 1);
    EXPECT_EQ(form->FileListBox1->item(0)->text(), QStringLiteral("a.mid"));
    const QListWidget* folders = form->DirectoryListBox1;
    // At least the chosen folder and its subfolder are listed, with the subfolder last. Its text
    // is trimmed because entries may be indented.
    ASSERT_GE(folders->count(), 2);
    EXPECT_EQ(folders->item(folders->count() - 1)->text().trimmed(), QStringLiteral("inner"));
    // The current folder entry holds its absolute path under Qt::UserRole.
    EXPECT_EQ(folders->currentItem()->data(Qt::UserRole).toString(), QDir(songs.path()).absolutePath());
}

TEST_F(MainWindowDesign, DeveloperPageHoldsItsBrowserMemoAndLabels) {
    // The mask is set in the design and can be read before the page is shown.
    EXPECT_EQ(form->FileListBox1->fileMask(), QStringLiteral("*.mid;*.kar"));
    // The browser's lists are filled when the page first shows.
    form->PageControl1->setTabVisible(3, true);
    form->PageControl1->setCurrentIndex(3);
    form->show();
    // The drive list is filled only after the page first shows, so this check comes after show().
    EXPECT_GE(form->DriveComboBox1->count(), 1);
    // Splitting on newlines and comparing exactly means the memo holds 14 lines with no trailing
    // newline, which would add an empty last element.
    EXPECT_EQ(form->Memo1->toPlainText().split(QLatin1Char('\n')),
              QStringList({"320 Kbps", "256 Kbps", "192 Kbps", "160 Kbps", "128 Kbps", "112 Kbps", "96 Kbps", "80 Kbps",
                           "64 Kbps", "48 Kbps", "32 Kbps", "24 Kbps", "16 Kbps", "8 Kbps"}));
    EXPECT_EQ(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form->tbrReverb->parentWidget(), form->gbReverb);
    EXPECT_EQ(form->lbSoundfont->parentWidget(), form->gbSoundfonf);
}

// A two-by-two grid inside GroupBox7: columns at x 16 and 288, rows at y 40 and 208, each panel
// 225 by 153.
TEST_F(MainWindowDesign, QuickConvertPanelsStandWhereDesigned) {
    struct {
        const char* name;
        QRect place;
    } const cases[] = {{"Panel1", {16, 40, 225, 153}},
                       {"Panel2", {288, 40, 225, 153}},
                       {"Panel3", {16, 208, 225, 153}},
                       {"Panel4", {288, 208, 225, 153}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* panel = Control<TPanel>(c.name);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->parentWidget(), form->GroupBox7);
        EXPECT_EQ(panel->geometry(), c.place);
        EXPECT_EQ(panel->frameShape(), QFrame::Box);
        EXPECT_EQ(panel->frameShadow(), QFrame::Plain);
        // Control<TPanel> also accepts subclasses; comparing class names requires exactly TPanel.
        EXPECT_STREQ(panel->metaObject()->className(), "TPanel");
    }
    EXPECT_EQ(form->CheckBox4->parentWidget(), form->TabSheet5);
}

// A fresh start has "Show path" unchecked, so the path column has width 0.
TEST_F(MainWindowDesign, SourceListColumnsWithThePathColumnHiddenAtAFreshStart) {
    TListView* list = form->ListView1;
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("File"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Length"));
    EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("Path"));
    EXPECT_EQ(list->columnWidth(0), 200);
    EXPECT_EQ(list->columnWidth(1), 50);
    EXPECT_EQ(list->columnWidth(2), 0);  // "Show path" unchecked
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(MainWindowDesign, ShowPathShowsThePathColumn300WideAndHidesItAgain) {
    // A real click, so the check box's toggle handler widens the column.
    QTest::mouseClick(form->CheckBox3, Qt::LeftButton);
    ASSERT_TRUE(form->CheckBox3->isChecked());
    EXPECT_EQ(form->ListView1->columnWidth(2), 300);
    form->CheckBox3->setChecked(false);  // from code, as the settings file does
    EXPECT_EQ(form->ListView1->columnWidth(2), 0);
    // The column is hidden by giving it width 0, not by moving it, so its visual position is still
    // 2.
    EXPECT_EQ(form->ListView1->header()->visualIndex(2), 2);  // stays in place
}

TEST_F(MainWindowDesign, ControlsThatAreNoTabStopsTakeNoFocusByTabbing) {
    // BitBtn8 stays out of the Tab order, while BitBtn1 on the destination page takes part in it.
    EXPECT_FALSE(form->BitBtn8->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(form->BitBtn1->focusPolicy() & Qt::TabFocus);
}

TEST_F(MainWindowDesign, StatusBarHasThreeEmptyPanels80And80And50Wide) {
    const int widths[] = {80, 80, 50};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // StatusPanel(i) must exist before its parent, width and text are read.
        ASSERT_NE(form->StatusPanel(i), nullptr);
        EXPECT_EQ(form->StatusPanel(i)->parentWidget(), form->StatusBar1);
        EXPECT_EQ(form->StatusPanel(i)->width(), widths[i]);
        EXPECT_TRUE(form->StatusPanel(i)->text().isEmpty());
    }
    // StatusBar1 is the status bar installed on the main window, not a separate widget.
    EXPECT_EQ(form->statusBar(), form->StatusBar1);
}

TEST_F(MainWindowDesign, LinksSitInTheStripAtTheTopRightInTheirOrder) {
    // The link strip is the page control's top-right corner widget, which puts it beside the tabs.
    EXPECT_EQ(form->PageControl1->cornerWidget(Qt::TopRightCorner), form->Panel5);
    form->show();
    // Lets the layout settle after show(), so mapTo reports real positions.
    QCoreApplication::processEvents();
    const int quick = form->Label25->mapTo(form.get(), QPoint()).x();
    const int help = form->Label6->mapTo(form.get(), QPoint()).x();
    const int about = form->Label10->mapTo(form.get(), QPoint()).x();
    EXPECT_LT(quick, help);
    EXPECT_LT(help, about);
    // The first link begins in the right half of the window, and the strip sits above the first
    // page.
    EXPECT_GT(quick, form->width() / 2);
    EXPECT_LT(form->Panel5->mapTo(form.get(), QPoint()).y(), form->TabSheet2->mapTo(form.get(), QPoint()).y());
}

// Runs the same hover check once for each link label named in the instantiation below.
class MainWindowLinks : public apptest::MainWindowFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { CreateForm(); }
};

TEST_P(MainWindowLinks, NavyWithAHandCursorAndRedWhileTheMouseIsOver) {
    auto* link = Control<TLinkLabel>(GetParam());
    ASSERT_NE(link, nullptr);
    // Links are navy (0x000080) and show a pointing-hand cursor until the mouse enters them.
    EXPECT_EQ(FontColor(link), QColor(0x00, 0x00, 0x80));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);

    // A synthetic enter event with local, scene and global positions of (2, 2), sent straight to
    // the link without moving the real pointer.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(link, &enter);
    EXPECT_EQ(FontColor(link), QColor(0xFF, 0x00, 0x00));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    // Leaving restores navy, so the red colour lasts only while the mouse is over the link.
    EXPECT_EQ(FontColor(link), QColor(0x00, 0x00, 0x80));
}

// Besides the three links in the strip, the reset, tempo, key and volume labels must also be
// TLinkLabel.
INSTANTIATE_TEST_SUITE_P(MainWindow, MainWindowLinks,
                         ::testing::Values("Label6", "Label10", "Label25", "Label19", "Label1", "Label9", "Label27"));

TEST_F(MainWindowDesign, SavedKindsOfControlsLieOnThePagesInTheSettingsVisitingOrder) {
    // The design's creation order is the settings' visiting order.
    QStringList visited;
    // SavedControls walks the pages of PageControl1 and returns the saved kinds of controls in the
    // order the design creates them.
    for (const SavedControl& saved : SavedControls(*form->PageControl1)) visited << saved.control->objectName();
    // Exact order: adding a saved control, or creating one earlier or later in the design, changes
    // the order in which settings are visited.
    EXPECT_EQ(visited,
              QStringList({"CheckBox3",     "ComboBox1",    "ComboBox2",    "RadioButton9",  "RadioButton10",
                           "RadioButton3",  "RadioButton4", "ComboBox5",    "ComboBox6",     "ComboBox3",
                           "ComboBox7",     "RadioButton5", "RadioButton6", "RadioButton7",  "RadioButton8",
                           "Edit2",         "ComboBox10",   "RadioButton11", "RadioButton12", "ComboBox11",
                           "RadioButton13", "RadioButton14", "RadioButton15", "RadioButton16", "ComboBox12",
                           "CheckBox5",     "RadioButton1",
                           "RadioButton2",  "Edit1",        "CheckBox1",    "ComboBox8",     "ComboBox9",
                           "Edit4",         "Edit3",        "CheckBox4"}));
}

TEST_F(MainWindowDesign, AnErrorInAHandlerIsLoggedWithoutABoxAndTheWindowGoesOn) {
    form->show();
    // The Ogg quality field's handler refuses text that is no whole number.
    form->PageControl1->setCurrentIndex(1);
    // The field is cleared before capture starts, so only output caused by typing "x" is searched.
    form->Edit4->clear();
    ::testing::internal::CaptureStderr();
    QTest::keyClicks(form->Edit4, QStringLiteral("x"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("tonvale: 'x' is not a whole number"), std::string::npos);
    EXPECT_TRUE(catcher.boxes.empty());
    // The window still answers its controls.
    QTest::mouseClick(form->CheckBox3, Qt::LeftButton);
    EXPECT_EQ(form->ListView1->columnWidth(2), 300);
}

}  // namespace
