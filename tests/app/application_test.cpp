#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "app/application.h"
#include "app/single_instance.h"

namespace {

// Counts what reaches the application's exception handler.
class AppExceptions : public ::testing::Test {
protected:
    void SetUp() override {
        TApplication::SetExceptionHandler([this](QObject*, std::exception_ptr error) {
            ++caught;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                lastMessage = e.what();
            } catch (...) {
            }
        });
    }
    void TearDown() override { TApplication::SetExceptionHandler(nullptr); }

    int caught = 0;
    std::string lastMessage;
};

TEST_F(AppExceptions, AnErrorInAClickHandlerIsHandedOverAndTheProgramGoesOn) {
    QPushButton button(QStringLiteral("x"));
    button.show();
    int runs = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++runs;
        throw std::runtime_error("from the click handler");
    });

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(lastMessage, "from the click handler");

    // The button and the event loop still work.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(caught, 2);
}

TEST_F(AppExceptions, AnErrorInATimerHandlerIsHandedOverAndLaterEventsStillRun) {
    bool later = false;
    QTimer::singleShot(0, [] { throw std::logic_error("from a timer"); });
    QTimer::singleShot(1, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 10000));
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(lastMessage, "from a timer");
}

TEST_F(AppExceptions, AnErrorOfAHandlerRunByCodeReachesTheCodeThatRanIt) {
    // A check box set from code runs its handler inside the setting call; an
    // error there ends the caller's work, not only the handler.
    QCheckBox box;
    QObject::connect(&box, &QCheckBox::toggled, [] { throw std::runtime_error("from the handler"); });
    EXPECT_THROW(box.setChecked(true), std::runtime_error);
    EXPECT_EQ(caught, 0);
}

TEST_F(AppExceptions, WithoutAHandlerErrorsAreDroppedAllTheSame) {
    TApplication::SetExceptionHandler(nullptr);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        throw 42;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000));
    QCoreApplication::processEvents();
}

TEST(AppTerminate, EndsTheRunningEventLoop) {
    QTimer::singleShot(0, [] { TApplication::Terminate(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(TApplication::Terminated());
}

class AppSingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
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
    EXPECT_EQ(SingleInstanceGuard::LockFilePath(QStringLiteral("name")),
              QDir(QDir::tempPath()).filePath(QStringLiteral("name-%1.lock").arg(getuid())));
}

TEST_F(AppSingleInstance, ASecondGuardSeesTheFirstUntilItIsGone) {
    auto first = std::make_unique<SingleInstanceGuard>(QStringLiteral("tonvale-test"));
    EXPECT_FALSE(first->AnotherInstanceRuns());
    {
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
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());

    holder.reset();
    SingleInstanceGuard next(QStringLiteral("tonvale-test"));
    EXPECT_FALSE(next.AnotherInstanceRuns());

    child.kill();
    child.waitForFinished();
}

TEST_F(AppSingleInstance, AnUnusableLockFolderCountsAsTheFirstInstance) {
    qputenv("XDG_RUNTIME_DIR", QDir(runtime.path()).filePath(QStringLiteral("missing/folder")).toLocal8Bit());
    SingleInstanceGuard first(QStringLiteral("tonvale-test"));
    SingleInstanceGuard second(QStringLiteral("tonvale-test"));
    EXPECT_FALSE(first.AnotherInstanceRuns());
    EXPECT_FALSE(second.AnotherInstanceRuns());
}

}  // namespace
