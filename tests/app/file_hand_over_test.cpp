// Files named on the command line: which arguments name files, and a second
// copy of the program handing its files to the running one.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>

#include "app/file_hand_over.h"
#include "app/single_instance.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/test_songs.h"

namespace {

// Fixed name under which the fixture tests take the instance guard and derive the hand-over socket
// path.
const QString kInstanceName = QStringLiteral("29lufbctrnxgrhyc");

struct ArgumentsCase {
    QStringList arguments;
    QStringList files;  // relative to the current folder unless absolute
};

// Each case gives the argument list, program name first, and the files expected: extract right
// after the program name yields none, even with files following, while extract after a file counts
// as a file name; paths come back absolute with .. resolved.
TEST(FileArguments, NameFilesMadeAbsoluteButNotAfterExtract) {
    const QDir here = QDir::current();
    for (const ArgumentsCase& c : {
             ArgumentsCase{{"tonvale"}, {}},
             ArgumentsCase{{"tonvale", "extract"}, {}},
             ArgumentsCase{{"tonvale", "extract", "a.mid"}, {}},
             ArgumentsCase{{"tonvale", "a.mid", "sub/../b c.MID"}, {here.filePath("a.mid"), here.filePath("b c.MID")}},
             ArgumentsCase{{"tonvale", "/music/x/../song.kar", "extract"}, {"/music/song.kar", here.filePath("extract")}},
         }) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(FileArguments(c.arguments), c.files);
    }
}

// The server's socket: the user's alone, replacing only a socket a crashed
// copy left, gone with the server.
TEST(FileHandOverSocket, IsTheUsersAloneReplacesOnlyAStaleSocketAndGoesWithTheServer) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("hand-over.socket"));
    const QByteArray name = QFile::encodeName(path);

    // A socket left behind by a copy that crashed.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address and the length one short of the buffer keep the path terminated.
    std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the socket file; closing without unlinking leaves it behind as a crashed copy
    // would.
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    {
        FileHandOverServer server(path);
        EXPECT_TRUE(server.IsListening());
        struct stat socketFile {};
        ASSERT_EQ(::stat(name.constData(), &socketFile), 0);
        EXPECT_TRUE(S_ISSOCK(socketFile.st_mode));
        // No group or other permission bits; on failure the mode is printed in octal.
        EXPECT_EQ(socketFile.st_mode & (S_IRWXG | S_IRWXO), 0u) << std::oct << socketFile.st_mode;
    }
    // Leaving the block destroyed the server, and its socket file with it.
    EXPECT_FALSE(QFileInfo::exists(path)) << "the socket goes with the server";

    // A file of that name is not the server's to remove.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    {
        FileHandOverServer server(path);
        // The server refuses to listen rather than remove a file that is no socket.
        EXPECT_FALSE(server.IsListening());
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep"));
    // HandOverFiles reports false when nobody accepts the connection.
    EXPECT_FALSE(HandOverFiles(path, {QStringLiteral("/a.mid")})) << "nobody listens";
}

class FileHandOver : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid() && songs.isValid());
        saved = qgetenv("XDG_RUNTIME_DIR");
        // Set before CreateForm and passed again to the second copy, so the test and the child
        // agree on the lock and the socket.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        CreateForm();
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        if (saved.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved);
    }

    // Runs the program as a second copy (this test holds the lock) in the
    // songs folder and waits for it to end.
    void RunSecondCopy(const QStringList& arguments) {
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Both copies use the same runtime folder; offscreen lets the child start without a
        // display.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory(songs.path());
        second.start(QStringLiteral(TONVALE_EXECUTABLE), arguments);
        ASSERT_TRUE(second.waitForStarted());
        // Thirty seconds only guard against a hang; a child that keeps running is killed so it
        // cannot outlive the test.
        if (!second.waitForFinished(30000)) {
            second.kill();
            second.waitForFinished();
            FAIL() << "the second copy kept running";
        }
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        // A second copy that hands over its files must print nothing at all.
        EXPECT_EQ(second.readAllStandardOutput() + second.readAllStandardError(), QByteArray());
    }
    QString Song(const QString& name) {
        const QString path = QDir(songs.path()).filePath(name);
        // Writes a test song at the path so the name exists as a regular file.
        testsupport::SteadySong(1).Write(path.toStdString());
        return path;
    }
    QStringList Paths() const {
        QStringList paths;
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i) paths << form->ListView1->topLevelItem(i)->text(2);
        return paths;
    }

    QTemporaryDir runtime, songs;
    QByteArray saved;
};

TEST_F(FileHandOver, ASecondCopyHandsItsFilesToTheRunningOneAndEnds) {
    // The test holds the guard and the listening server, so the child sees another instance and
    // hands its files over.
    SingleInstanceGuard running(kInstanceName);
    ASSERT_FALSE(running.AnotherInstanceRuns());
    FileHandOverServer server(SingleInstanceGuard::HandOverSocketPath(kInstanceName));
    ASSERT_TRUE(server.IsListening());
    QStringList received;
    // Records what arrived and passes it to the page, whose filter decides what joins the list.
    QObject::connect(&server, &FileHandOverServer::FilesHandedOver, [&](const QStringList& names) {
        received = names;
        form->sourceListPage->AddHandedOverFiles(names);
    });
    const QString a = Song(QStringLiteral("a.mid"));
    const QString spaced = Song(QStringLiteral("my song (2).MID"));
    const QString elsewhere = Song(QStringLiteral("sub dir.kar"));
    const QString notes = QDir(songs.path()).filePath(QStringLiteral("notes.txt"));

    // Two relative names of songs, one relative name of a file never written, and one absolute
    // path; relative names resolve against the songs folder.
    RunSecondCopy({QStringLiteral("a.mid"), QStringLiteral("my song (2).MID"), QStringLiteral("notes.txt"), elsewhere});

    QElapsedTimer clock;
    clock.start();
    while (received.isEmpty() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Every argument arrives, made absolute, notes.txt included; only the page drops it, being
    // neither an existing file nor a MIDI name.
    EXPECT_EQ(received, QStringList({a, spaced, notes, elsewhere}));
    EXPECT_EQ(Paths(), QStringList({a, spaced, elsewhere})) << "only MIDI files join the list";
}

TEST_F(FileHandOver, ASecondCopyWithoutFilesSendsNothing) {
    SingleInstanceGuard running(kInstanceName);
    FileHandOverServer server(SingleInstanceGuard::HandOverSocketPath(kInstanceName));
    int handOvers = 0;
    QObject::connect(&server, &FileHandOverServer::FilesHandedOver, [&] { ++handOvers; });
    for (const QStringList& arguments : {QStringList(), QStringList({"extract"})}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        RunSecondCopy(arguments);
    }
    // Ten passes of up to 50 ms give a late hand-over the chance to arrive before counting.
    for (int pass = 0; pass < 10; ++pass) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(handOvers, 0);
}

}  // namespace
