/*
 * Tests TApplication's error routing, its Terminate call and SingleInstanceGuard. The
 * AppExceptions fixture installs an exception handler that counts what reaches it and keeps the
 * message of a std::exception, and removes it afterwards; the tests throw from click, timer,
 * toggle and event handlers. AppSingleInstance points XDG_RUNTIME_DIR at a temporary folder per
 * test and restores the old value.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <stdexcept>

#include "app/application.h"
#include "app/handled.h"
#include "app/single_instance.h"

namespace {

// Counts what reaches the application's exception handler.
class AppExceptions : public ::testing::Test {
protected:
    void SetUp() override {
        TApplication::SetExceptionHandler([this](QObject*, std::exception_ptr error) {
            ++caught;
            // Rethrowing is the only way to read an exception_ptr; an error that is no
            // std::exception is counted but leaves lastMessage as it was.
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                lastMessage = e.what();
            } catch (...) {
            }
        });
    }
    // Without this, later tests would call a handler bound to a destroyed fixture.
    void TearDown() override { TApplication::SetExceptionHandler(nullptr); }

    int caught = 0;
    std::string lastMessage;
};

TEST_F(AppExceptions, AnErrorInAClickHandlerIsHandedOverAndTheProgramGoesOn) {
    QPushButton button(QStringLiteral("x"));
    button.show();
    int runs = 0;
    QObject::connect(&button, &QPushButton::clicked, Handled([&] {
                         ++runs;
                         throw std::runtime_error("from the click handler");
                     }));

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(lastMessage, "from the click handler");

    // The button and the event loop still work.
    QTest::mouseClick(&button, Qt::LeftButton);
    // The second click reached the handler again, so the first error left the connection working.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(caught, 2);
}

TEST_F(AppExceptions, AnErrorInATimerHandlerIsHandedOverAndLaterEventsStillRun) {
    bool later = false;
    // The throwing timer is due first; the later one only proves the event loop went on, and
    // qWaitFor spins it for up to 10 s.
    QTimer::singleShot(0, Handled([] { throw std::logic_error("from a timer"); }));
    QTimer::singleShot(1, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 10000));
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(lastMessage, "from a timer");
}

TEST_F(AppExceptions, AnErrorOfAHandlerRunByCodeEndsTheHandlerNotTheCodeThatRanIt) {
    QCheckBox box;
    QObject::connect(&box, &QCheckBox::toggled, Handled([] { throw std::runtime_error("from the handler"); }));
    // toggled is emitted inside setChecked; the error stops in the Handled wrapper instead of
    // leaving setChecked, and the box stays checked.
    EXPECT_NO_THROW(box.setChecked(true));
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(caught, 1);
}

TEST_F(AppExceptions, AHandlerTakesAllOfASignalsArgumentsTheFirstOrNone) {
    QTreeWidget tree;
    auto* row = new QTreeWidgetItem(&tree, {QStringLiteral("a")});
    QTreeWidgetItem* first = nullptr;
    int column = -1, bare = 0;
    // itemChanged(QTreeWidgetItem*, int)
    QObject::connect(&tree, &QTreeWidget::itemChanged, Handled([&](QTreeWidgetItem*, int c) { column = c; }));
    // Handled adapts each lambda to itemChanged's two arguments: the one above takes both, this
    // one the item only, the next none.
    QObject::connect(&tree, &QTreeWidget::itemChanged, Handled([&](QTreeWidgetItem* item) { first = item; }));
    QObject::connect(&tree, &QTreeWidget::itemChanged, Handled([&] { ++bare; }));
    // Changing column 0's text emits itemChanged once, with column 0.
    row->setText(0, QStringLiteral("b"));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(first, row);
    EXPECT_EQ(bare, 1);
}

TEST_F(AppExceptions, WithoutAHandlerErrorsAreDroppedAllTheSame) {
    // With no exception handler installed, a thrown int must still be swallowed; the test passes
    // as long as the process lives on.
    TApplication::SetExceptionHandler(nullptr);
    bool ran = false;
    QTimer::singleShot(0, Handled([&] {
                           ran = true;
                           throw 42;
                       }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000));
    QCoreApplication::processEvents();
}

// The last resort for an event handler that lets an error out: the event is
// reported as not handled and the program goes on.
TEST_F(AppExceptions, AnErrorLeavingAnEventHandlerStopsAtTheApplication) {
    struct Throwing : QObject {
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User) throw std::runtime_error("from an event handler");
            return QObject::event(e);
        }
    } receiver;
    QEvent event(QEvent::User);
    // sendEvent returns the event's handled flag, false here because the throw cut event() short.
    EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(lastMessage, "from an event handler");
}

TEST(AppTerminate, EndsTheRunningEventLoop) {
    // Terminate is called from inside the running loop; exec must then return 0 and Terminated
    // report true.
    QTimer::singleShot(0, [] { TApplication::Terminate(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(TApplication::Terminated());
}

class AppSingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        // qgetenv gives a null array for an unset variable, so TearDown can tell unset from
        // set-to-empty.
        saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    void TearDown() override {
        if (saved.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved);
    }
    QTemporaryDir runtime;
    QByteArray saved;
};

TEST_F(AppSingleInstance, TheLockFileIsNamedAfterTheInstanceInTheRuntimeFolder) {
    EXPECT_EQ(SingleInstanceGuard::LockFilePath(QStringLiteral("29lufbctrnxgrhyc")),
              QDir(runtime.path()).filePath(QStringLiteral("29lufbctrnxgrhyc.lock")));
}

TEST_F(AppSingleInstance, WithoutARuntimeFolderTheTemporaryFolderHoldsItWithTheUserId) {
    qunsetenv("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR the temporary folder holds the file, with the user id in its name.
    EXPECT_EQ(SingleInstanceGuard::LockFilePath(QStringLiteral("name")),
              QDir(QDir::tempPath()).filePath(QStringLiteral("name-%1.lock").arg(getuid())));
}

TEST_F(AppSingleInstance, ASecondGuardSeesTheFirstUntilItIsGone) {
    auto first = std::make_unique<SingleInstanceGuard>(QStringLiteral("tonvale-test"));
    EXPECT_FALSE(first->AnotherInstanceRuns());
    {
        // While the first guard lives, a second of the same name sees it; a guard of another name
        // does not, and once the first is destroyed its name is free.
        SingleInstanceGuard second(QStringLiteral("tonvale-test"));
        EXPECT_TRUE(second.AnotherInstanceRuns());
    }
    SingleInstanceGuard otherName(QStringLiteral("tonvale-other"));
    EXPECT_FALSE(otherName.AnotherInstanceRuns());

    first.reset();
    SingleInstanceGuard third(QStringLiteral("tonvale-test"));
    EXPECT_FALSE(third.AnotherInstanceRuns());
}

TEST_F(AppSingleInstance, ProgramsStartedByTheHolderDoNotKeepTheLock) {
    auto holder = std::make_unique<SingleInstanceGuard>(QStringLiteral("tonvale-test"));
    ASSERT_FALSE(holder->AnotherInstanceRuns());
    QProcess child;
    // The child starts while the lock is held; after the holder goes, a new guard must be first
    // although the child still runs.
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());

    holder.reset();
    SingleInstanceGuard next(QStringLiteral("tonvale-test"));
    EXPECT_FALSE(next.AnotherInstanceRuns());

    child.kill();
    child.waitForFinished();
}

TEST_F(AppSingleInstance, AnUnusableLockFolderCountsAsTheFirstInstance) {
    // A runtime folder that does not exist: both guards report that no other instance runs.
    qputenv("XDG_RUNTIME_DIR", QDir(runtime.path()).filePath(QStringLiteral("missing/folder")).toLocal8Bit());
    SingleInstanceGuard first(QStringLiteral("tonvale-test"));
    SingleInstanceGuard second(QStringLiteral("tonvale-test"));
    EXPECT_FALSE(first.AnotherInstanceRuns());
    EXPECT_FALSE(second.AnotherInstanceRuns());
}

}  // namespace
