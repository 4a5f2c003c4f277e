// Closing the progress window by its frame, as a window manager's close
// button does, while a batch runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/main_window.h"
#include "convert/batch/conversion_batch.h"
#include "convert/progress_window.h"
#include "tests/real_windows/serve_events.h"
#include "tests/support/x11/x_display.h"
#include "ui/help/help_manager.h"

namespace {

using xtest::ServeEventsUntil;

TEST(ProgressWindowFrame, ClosingItByItsFrameCancelsTheBatch) {
    // Its settings file, written at the close, stays out of the tests' folder.
    QTemporaryDir programFolder;
    const std::shared_ptr<THelpManager> helpSystem = THelpManager::Create();
    auto main = std::make_unique<TForm1>(programFolder.path(), *helpSystem);
    TForm3* progress = main->Form3.get();
    const QString title = QStringLiteral("Converting, closed by its frame");
    progress->setWindowTitle(title);
    main->show();
    main->setEnabled(false);
    progress->show();
    progress->Timer1->stop();  // no batch loop: only the window is under test

    xtest::XConnection x(qgetenv("DISPLAY").toStdString());
    ASSERT_TRUE(x.Open());
    unsigned long window = 0;
    ASSERT_TRUE(ServeEventsUntil([&] {
        const auto found = x.FindWindows(title);
        window = found.empty() ? 0 : found.front();
        return window != 0;
    }));
    x.RequestClose(window);

    EXPECT_TRUE(ServeEventsUntil([&] { return !progress->isVisible(); }));
    EXPECT_TRUE(main->conversionBatch->CancelRequested());
    EXPECT_TRUE(main->isEnabled());

    main->close();
}

}  // namespace
