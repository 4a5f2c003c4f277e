// What the window manager shows as a window's title is the title the program
// set, nothing appended.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include "app/application.h"
#include "tests/support/x11/x_display.h"

TEST(WindowTitle, ReadsExactlyAsSet) {
    TApplication::SetTitle(QStringLiteral("Tonvale Midi to Audio Converter"));
    QWidget progress;
    progress.setWindowTitle(QStringLiteral("Converting to Mp3 format"));
    progress.show();

    // The test opens a connection of its own to the X display it runs on, and uses it to ask the
    // display which windows carry a given title.
    xtest::XConnection x(qgetenv("DISPLAY").toStdString());
    ASSERT_TRUE(x.Open());
    QElapsedTimer waited;
    waited.start();
    std::vector<unsigned long> found;
    // The window reaches the display only after Qt serves its events. So the loop serves them in
    // 20 ms slices and searches again, for up to five seconds.
    while (found.empty() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        found = x.FindWindows(QStringLiteral("Converting to Mp3 format"));
    }
    // The search matches the whole title. If the application title set above were appended, no
    // window would match.
    EXPECT_EQ(found.size(), 1u) << "no window titled exactly \"Converting to Mp3 format\"";
}
