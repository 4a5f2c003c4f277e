// The main window with the sine test font, songs written into the test's own
// program folder and rows put straight into the source list, for driving the
// preview player as a user would. Audio really plays (SDL's dummy driver
// unless a test chooses another).
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTreeWidgetItem>

#include "tests/convert/conversion_fixture.h"

namespace apptest {

class PlayerFixture : public ConversionFixture {
protected:
    // The player's globals as at program start, the window shown so that
    // clicks reach it as a user's would (errors included).
    void SetUp() override;

    // A row as the list shows it: file name, length, full path.
    QTreeWidgetItem* AddRow(const QString& path);
    void Select(QTreeWidgetItem* row) { form->ListView1->setCurrentItem(row); }
    QTreeWidgetItem* AddSelectedRow(const QString& path) {
        QTreeWidgetItem* row = AddRow(path);
        Select(row);
        return row;
    }

    void ClickPlay() { QTest::mouseClick(form->BitBtn10, Qt::LeftButton); }
    void ClickStop() { QTest::mouseClick(form->BitBtn11, Qt::LeftButton); }
    void DoubleClick(QTreeWidgetItem* row);
    QString PlayCaption() const { return form->BitBtn10->text(); }
    QString Panel(int index) const { return form->StatusPanel(index)->text(); }
    int Bar() const { return form->ThinTrackBar1->value(); }
    // Moves the position bar as the program does (the tick), without positioning the stream.
    void SetBarQuietly(int position);

    double StreamSeconds() const;  // form->preview.MainStream's position in stream time
    uint32_t StreamTempo() const;  // the tempo form->preview.MainStream plays at

    // Serves window events until `done` holds; false when it did not within
    // `limitMs` (a guard against hanging, not a measure of speed).
    // Serves window events until everything posted so far (an end
    // notification from the output thread, say) has been handled.
    void ServePosted();

    template <typename F>
    static bool WaitUntil(F done, int limitMs = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > limitMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
};

}  // namespace apptest
