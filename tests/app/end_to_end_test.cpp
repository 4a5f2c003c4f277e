// Starts the real program under a private X server, as a user would.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/x11/x_display.h"

namespace {

const QString Title = QStringLiteral("Tonvale Midi to Audio Converter");
constexpr int Patience = 30000;  // ms; only a guard against hanging

bool Uniform(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != picture.pixel(0, 0)) return false;
    return true;
}

// A mapped window is drawn a moment later.
QImage DrawnPicture(xtest::XConnection& x, unsigned long window) {
    QElapsedTimer waited;
    waited.start();
    QImage picture = x.Grab(window);
    while ((picture.isNull() || Uniform(picture)) && waited.elapsed() < Patience) {
        QThread::msleep(50);
        picture = x.Grab(window);
    }
    return picture;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Running()) << "Xvfb did not start";
        ASSERT_TRUE(programFolder.isValid() && workFolder.isValid() && runtimeFolder.isValid());
        QFile::setPermissions(runtimeFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A fresh program folder: the executable alone.
        program = QDir(programFolder.path()).filePath(QStringLiteral("tonvale"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TONVALE_EXECUTABLE), program));

        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(server.Display()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        // Our own lock folder: other copies of the program on this machine do not count.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder.path());
    }

    void TearDown() override {
        for (QProcess* p : {&first, &second})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
    }

    void Start(QProcess& process) {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(workFolder.path());
        process.start(program, {});
        ASSERT_TRUE(process.waitForStarted());
    }

    xtest::XvfbServer server;
    QTemporaryDir programFolder, workFolder, runtimeFolder;
    QString program;
    QProcessEnvironment environment;
    QProcess first, second;
};

TEST_F(EndToEnd, OpensOneWindowRefusesASecondCopyAndEndsWhenTheWindowIsClosed) {
    xtest::XConnection x(server.Display());
    ASSERT_TRUE(x.Open());

    Start(first);
    const unsigned long window = x.WaitForWindow(Title, Patience);
    ASSERT_NE(window, 0u) << "the main window did not appear";
    EXPECT_EQ(x.Pid(window), pid_t(first.processId()));
    const QRect geometry = x.Geometry(window);
    EXPECT_GE(geometry.width(), 579);
    EXPECT_GE(geometry.height(), 543);
    const QImage picture = DrawnPicture(x, window);
    ASSERT_FALSE(picture.isNull());
    EXPECT_FALSE(Uniform(picture)) << "the window was never drawn";
    if (const QByteArray folder = qgetenv("TONVALE_SCREENSHOT_DIR"); !folder.isEmpty())
        picture.save(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("end_to_end_main_window.png")));

    // A second copy ends by itself, shows nothing and leaves the first alone.
    Start(second);
    ASSERT_TRUE(second.waitForFinished(Patience)) << "the second copy kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(x.FindWindows(Title), std::vector<unsigned long>{window});
    EXPECT_EQ(first.state(), QProcess::Running);

    // Closed like a window manager's close button does it.
    x.RequestClose(window);
    ASSERT_TRUE(first.waitForFinished(Patience)) << "the program kept running after its window closed";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(x.FindWindows(Title).empty());
    // The close saved the settings beside the program, and left nothing else.
    EXPECT_EQ(QDir(programFolder.path()).entryList(QDir::Files), QStringList({"settings.dat", "tonvale"}));
}

TEST_F(EndToEnd, ClosesAndEndsEvenWhenTheSettingsCannotBeWritten) {
    // A folder in the place of settings.dat: no one, not even root, can
    // write the file. The close must still end the program.
    ASSERT_TRUE(QDir(programFolder.path()).mkdir(QStringLiteral("settings.dat")));
    xtest::XConnection x(server.Display());
    ASSERT_TRUE(x.Open());
    Start(first);
    const unsigned long window = x.WaitForWindow(Title, Patience);
    ASSERT_NE(window, 0u);
    x.RequestClose(window);
    ASSERT_TRUE(first.waitForFinished(Patience)) << "the program kept running after its window closed";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(x.FindWindows(Title).empty());
}

TEST_F(EndToEnd, AfterTheFirstCopyEndedANewOneStarts) {
    xtest::XConnection x(server.Display());
    ASSERT_TRUE(x.Open());
    for (QProcess* copy : {&first, &second}) {
        Start(*copy);
        const unsigned long window = x.WaitForWindow(Title, Patience);
        ASSERT_NE(window, 0u);
        x.RequestClose(window);
        ASSERT_TRUE(copy->waitForFinished(Patience));
        EXPECT_EQ(copy->exitCode(), 0);
    }
}

}  // namespace
