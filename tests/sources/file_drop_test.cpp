// Files dropped on the main window as a file manager drops them: onto the
// files page, onto the Quick Convert panels, and where drops do nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include "app/widgets/panel.h"
#include "convert/progress_window.h"
#include "tests/convert/conversion_fixture.h"
#include "tests/support/test_songs.h"

namespace {

constexpr int FilesPage = 0;
constexpr int QuickConvertPage = 4;

class FileDrop : public apptest::ConversionFixture {
protected:
    void SetUp() override {
        ConversionFixture::SetUp();
        form->batch.ConvertQueue.Clear();
        SetWav(QStringLiteral("44100 Hz"), true);
        form->show();
    }

    QString Song(const QString& name) {
        const QString path = Path(name);
        testsupport::SteadySong(1).Write(path.toStdString());
        return path;
    }
    QString OtherFile(const QString& name) {
        const QString path = Path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a song");
        return path;
    }

    void ShowPage(int page) {
        form->PageControl1->setCurrentIndex(page);
        QCoreApplication::processEvents();
    }
    // Drops the files at the centre of `over`.
    void Drop(const QStringList& paths, QWidget* over) {
        // DropFiles takes a screen point, so the centre of `over` is mapped to global coordinates;
        // the page then decides from that point which widget, and so which action, the drop lands
        // on.
        form->sourceListPage->DropFiles(paths, over->mapToGlobal(over->rect().center()));
    }
    // Drags `urls` over the window to `at` (window coordinates) and drops
    // them there, delivered to the window as the platform delivers a drag
    // from the file manager, so the window finds the widget under the
    // cursor. True when the drop was taken.
    bool DragAndDrop(const QList<QUrl>& urls, QPoint at) {
        // The mime data can live on the stack because sendEvent delivers each event synchronously,
        // and all three events are finished before this function returns.
        QMimeData data;
        data.setUrls(urls);
        QWindow* window = form->windowHandle();
        // The drag goes enter, move, drop, in the order a real drag from the file manager arrives,
        // so handlers that decide acceptance on enter or move have already run before the drop.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        // The drop event's accepted flag, as left by whichever widget handled it, is the only
        // result reported to the test.
        return drop.isAccepted();
    }
    // Gives the point in form coordinates, which DragAndDrop expects, unlike Drop, which wants a
    // global point.
    QPoint CentreOf(QWidget* over) const { return over->mapTo(form.get(), over->rect().center()); }
    QStringList Rows() const {
        QStringList names;
        // Column 0 holds the file name, so the result lists names in row order.
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i) names << form->ListView1->topLevelItem(i)->text(0);
        return names;
    }
};

TEST_F(FileDrop, OnTheFilesPageMidiFilesJoinTheListInDropOrder) {
    ShowPage(FilesPage);
    // A folder with a MIDI extension, a text file and a missing path are all dropped along with
    // songs. Only the four songs stay, in drop order, and the extension case (A.MID, d.Rmi) does
    // not matter.
    QDir().mkpath(Path("folder.mid"));
    Drop({Song("b.mid"), Song("A.MID"), OtherFile("notes.txt"), Path("folder.mid"), Song("c.kar"),
          Path("missing.mid"), Song("d.Rmi")},
         form->ListView1);
    EXPECT_EQ(Rows(), QStringList({"b.mid", "A.MID", "c.kar", "d.Rmi"}));
    // After the drop, the first row becomes the current row.
    EXPECT_EQ(form->ListView1->currentItem(), form->ListView1->topLevelItem(0));

    // Listed already: no second row.
    Drop({Path("A.MID"), Song("f.midi")}, form->ListView1);
    EXPECT_EQ(Rows(), QStringList({"b.mid", "A.MID", "c.kar", "d.Rmi", "f.midi"}));
}

TEST_F(FileDrop, APanelConvertsTheMidiFilesInPathOrderAndLeavesTheListAlone) {
    ShowPage(FilesPage);
    form->OpenDialog1.Files = {Song("listed.mid")};
    form->sourceListPage->AddChosenFiles();
    ShowPage(QuickConvertPage);
    // Panel1 takes the MIDI files and skips y.txt. The queue is ordered by path, not drop order,
    // so z, a, m becomes a, m, z: three entries, a.mid first and z.mid last.
    Drop({Song("z.mid"), OtherFile("y.txt"), Song("a.mid"), Song("m.kar")}, form->Panel1);
    EXPECT_EQ(form->batch.TargetFormat, QStringLiteral("Wav"));
    EXPECT_EQ(form->batch.ConvertQueue.Count(), 3);
    EXPECT_EQ(form->batch.ConvertQueue[0], Path("a.mid"));
    EXPECT_EQ(form->batch.ConvertQueue[2], Path("z.mid"));
    // The form stays disabled while the batch runs and is enabled again at the end.
    EXPECT_FALSE(form->isEnabled()) << "the batch runs";
    WaitForTheBatchToEnd();
    for (const char* output : {"a.wav", "m.wav", "z.wav"}) EXPECT_TRUE(QFileInfo::exists(Path(output))) << output;
    EXPECT_FALSE(QFileInfo::exists(Path("y.wav")));
    // Converting from a panel never touches the files page list.
    EXPECT_EQ(Rows(), QStringList({"listed.mid"}));
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(FileDrop, OnTheQuickConvertPageOutsideThePanelsNothingStarts) {
    ShowPage(QuickConvertPage);
    const QString song = Song("song.mid");
    // Label7, GroupBox7 and CheckBox4 sit on the Quick Convert page but outside the panels. A drop
    // on any of them sets no format, starts no batch and shows no progress window.
    for (QWidget* place : {static_cast<QWidget*>(form->Label7), static_cast<QWidget*>(form->GroupBox7),
                           static_cast<QWidget*>(form->CheckBox4)}) {
        Drop({song}, place);
        EXPECT_EQ(form->batch.TargetFormat, QString()) << place->objectName().toStdString();
        EXPECT_TRUE(form->isEnabled());
        EXPECT_FALSE(form->Form3->isVisible());
    }
    // A panel with only other files starts nothing either.
    Drop({OtherFile("a.txt")}, form->Panel2);
    // Panel2 still names its format, but with no MIDI file in the drop nothing is converted and
    // the form stays enabled.
    EXPECT_EQ(form->batch.TargetFormat, QStringLiteral("Mp3"));
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(FileDrop, OtherFolderWithoutAFolderIsRefusedAsConvertRefusesIt) {
    // With the other-folder option on and Edit1 naming a folder that does not exist, the drop gets
    // the same single message box Convert gives, and no batch starts.
    form->RadioButton2->setChecked(true);
    form->Edit1->setText(Path("no such folder"));
    ShowPage(QuickConvertPage);
    Drop({Song("song.mid")}, form->Panel4);
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].text, QStringLiteral("Please choose destination folder!"));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->Form3->isVisible());
}

TEST_F(FileDrop, PagesSwitchWhetherDropsAreTaken) {
    const struct {
        int page;
        bool accepted;
    } steps[] = {{1, false}, {0, true}, {2, false}, {4, true}, {1, false}, {3, false}, {0, true}};
    for (const auto& step : steps) {
        ShowPage(step.page);
        EXPECT_EQ(form->acceptDrops(), step.accepted) << "page " << step.page;
    }
    // A format left from an earlier drop is cleared each time the Quick Convert page is shown.
    form->batch.TargetFormat = QStringLiteral("Ogg");
    ShowPage(QuickConvertPage);
    EXPECT_EQ(form->batch.TargetFormat, QString()) << "showing Quick Convert clears the format";
}

TEST_F(FileDrop, TheQuickConvertLinkOpensThePageWithoutATab) {
    form->sourceListPage->quickConvertLinkClicked();
    EXPECT_EQ(form->PageControl1->currentIndex(), QuickConvertPage);
    // The link opens page 4 even though that page's tab stays hidden.
    EXPECT_FALSE(form->PageControl1->isTabVisible(QuickConvertPage));
}

TEST_F(FileDrop, ADragFromTheFileManagerAddsItsLocalMidiFilesOnTheFilesPage) {
    ShowPage(FilesPage);
    // A web URL and a text file are mixed in with two local songs. Both the list viewport and
    // BitBtn2 take the drag, and the second drop adds nothing because both songs are already
    // listed.
    const QList<QUrl> dragged = {QUrl::fromLocalFile(Song("b.mid")), QUrl(QStringLiteral("https://example.com/web.mid")),
                                 QUrl::fromLocalFile(OtherFile("notes.txt")), QUrl::fromLocalFile(Song("a.KAR"))};
    for (QWidget* over : {static_cast<QWidget*>(form->ListView1->viewport()), static_cast<QWidget*>(form->BitBtn2)})
        EXPECT_TRUE(DragAndDrop(dragged, CentreOf(over))) << over->objectName().toStdString();
    EXPECT_EQ(Rows(), QStringList({"b.mid", "a.KAR"})) << "web addresses, other files and duplicates stay out";
}

TEST_F(FileDrop, ADragOnEachQuickConvertPanelOrItsCaptionTakesThePanelsFormat) {
    ShowPage(QuickConvertPage);
    // Only other files: the format is found, and nothing is converted.
    const QList<QUrl> dragged = {QUrl::fromLocalFile(OtherFile("a.txt"))};
    const struct {
        TPanel* panel;
        const char* format;
    } panels[] = {{form->Panel1, "Wav"}, {form->Panel2, "Mp3"}, {form->Panel3, "Ogg"}, {form->Panel4, "Wma"}};
    for (const auto& target : panels) {
        // Each panel is tried at its centre and at (4, 4), a point just inside its top-left
        // corner, and both must give the panel's format.
        for (const QPoint at : {CentreOf(target.panel), target.panel->mapTo(form.get(), QPoint(4, 4))}) {
            form->batch.TargetFormat.clear();
            EXPECT_TRUE(DragAndDrop(dragged, at));
            EXPECT_EQ(form->batch.TargetFormat, QLatin1String(target.format)) << at.x() << "," << at.y();
        }
    }
    // Between the panels and above them the page takes the drop, but names no format.
    const QPoint between = (CentreOf(form->Panel1) + CentreOf(form->Panel2)) / 2;
    for (const QPoint at : {between, CentreOf(form->Label7)}) {
        form->batch.TargetFormat = QStringLiteral("stale");
        // The page accepts the drag there, but the stale format is cleared and no batch starts,
        // even for a real song.
        EXPECT_TRUE(DragAndDrop({QUrl::fromLocalFile(Song("song.mid"))}, at));
        EXPECT_EQ(form->batch.TargetFormat, QString());
        EXPECT_TRUE(form->isEnabled()) << "no batch started";
    }
}

TEST_F(FileDrop, ADragOnAPanelConvertsToItsFormatAndLeavesTheListAlone) {
    ShowPage(QuickConvertPage);
    // Two.MIDI becomes Two.wav: the extension is replaced and the case of the name is kept.
    EXPECT_TRUE(DragAndDrop({QUrl::fromLocalFile(Song("one.mid")), QUrl::fromLocalFile(Song("Two.MIDI"))},
                            CentreOf(form->Panel1)));
    WaitForTheBatchToEnd();
    EXPECT_TRUE(QFileInfo::exists(Path("one.wav")));
    EXPECT_TRUE(QFileInfo::exists(Path("Two.wav")));
    EXPECT_EQ(Rows(), QStringList());
}

TEST_F(FileDrop, PagesThatTakeNoDropsRefuseTheDrag) {
    for (int page : {1, 2, 3}) {
        ShowPage(page);
        // Pages 1 to 3 refuse the drag, and afterwards the files page list is still empty.
        EXPECT_FALSE(DragAndDrop({QUrl::fromLocalFile(Song("song.mid"))}, CentreOf(form->PageControl1)))
            << "page " << page;
    }
    ShowPage(FilesPage);
    EXPECT_EQ(Rows(), QStringList());
}

}  // namespace
