// "Help" on each page of the main window, on a real window system: the help
// window appears, titled after the page of that page's topic.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/main_window.h"
#include "tests/ui/help/help_topics.h"
#include "tests/real_windows/serve_events.h"
#include "tests/support/x11/x_display.h"
#include "ui/help/html_help_unit.h"

namespace {

using xtest::ServeEventsUntil;

// For each help topic, switching to its page and clicking Label6 must open exactly one help window
// titled after the topic. The window is found through the X server's window list.
TEST(HelpWindowOnScreen, HelpOnEachPageShowsThatPagesTopic) {
    const std::shared_ptr<THelpManager> helpSystem = THelpManager::Create();
    HtmlHelpUnit unit(*helpSystem);
    QTemporaryDir programFolder;
    // The built help file is copied into a fresh program folder, which is then handed to the main
    // window.
    ASSERT_TRUE(QFile::copy(helptest::BuiltHelpFile, programFolder.filePath(QStringLiteral("zidorazudozid.chm"))));
    auto main = std::make_unique<TForm1>(programFolder.path(), *helpSystem);
    main->show();
    xtest::XConnection x(qgetenv("DISPLAY").toStdString());
    ASSERT_TRUE(x.Open());

    for (const auto& c : helptest::ContextTopics) {
        SCOPED_TRACE(c.page);
        main->PageControl1->setCurrentIndex(c.page);
        QTest::mouseClick(main->Label6, Qt::LeftButton);
        const QString title = c.title + QStringLiteral(" - Tonvale Midi to Audio Converter Help");
        EXPECT_TRUE(ServeEventsUntil([&] { return x.FindWindows(title).size() == 1; }))
            << "no help window titled " << title.toStdString();
        // A screenshot is taken only when the folder variable is set, and only for page 0.
        if (const QByteArray folder = qgetenv("TONVALE_SCREENSHOT_DIR"); !folder.isEmpty() && c.page == 0) {
            // A condition that never holds keeps serving events until the helper's limit, giving
            // the window time to draw.
            ServeEventsUntil([] { return false; });  // let it draw
            x.Grab(x.FindWindows(title).front())
                .save(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("help_window.png")));
        }
    }

    // Closing all help windows must also close the last one left open, the Quick Convert topic's.
    HtmlHelpA(nullptr, nullptr, nullptr, HH_CLOSE_ALL, 0);
    const QString last = QStringLiteral("Quick Convert - Tonvale Midi to Audio Converter Help");
    EXPECT_TRUE(ServeEventsUntil([&] { return x.FindWindows(last).empty(); }));
    main->close();
}

}  // namespace
