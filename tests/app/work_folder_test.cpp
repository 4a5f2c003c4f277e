// Working folders: each run of the program has one, locked while it runs;
// a start removes those of this user's runs that have ended, and nothing else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include "app/work_folder.h"

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(WorkFolder, IsMadeUnderItsParentAndRemovedWithItsOwner) {
    QTemporaryDir parent;
    QString path;
    {
        WorkFolder folder(parent.path());
        ASSERT_TRUE(folder.isValid());
        path = folder.path();
        EXPECT_EQ(QFileInfo(path).dir().path(), parent.path());
        WriteFile(path + QStringLiteral("/temp.mid"), "MThd");
        // Its own folder is in use: a start meanwhile keeps it.
        EXPECT_EQ(RemoveEndedWorkFolders(parent.path()), 0);
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/temp.mid")));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A folder under the temporary folder, named and made as each case says.
struct Case {
    const char* what;
    QString name;
    std::function<void(const QString& folder)> make;  // the folder itself is made first
    bool removed;
};

// What a run that was killed left: its working copy and a lock file it wrote.
void EndedRun(const QString& folder) {
    WriteFile(folder + QStringLiteral("/temp.mid"), "MThd");
    WriteFile(folder + QStringLiteral("/running.lock"), "4242\n");
}

TEST(RemoveEndedWorkFolders, RemovesOnlyThoseOfEndedRuns) {
    QTemporaryDir parent;
    QTemporaryDir elsewhere;
    WriteFile(elsewhere.filePath(QStringLiteral("keep")), "a file a link points to");
    WriteFile(elsewhere.filePath(QStringLiteral("running.lock")), "4242\n");
    std::vector<int> heldLocks;
    std::vector<Case> cases = {
        {"an ended run's", QStringLiteral("tonvale-Ab3xY9"), EndedRun, true},
        {"an ended run's, with a subfolder", QStringLiteral("tonvale-000000"),
         [](const QString& f) {
             EndedRun(f);
             QDir(f).mkdir(QStringLiteral("sub"));
             WriteFile(f + QStringLiteral("/sub/x"), "x");
         },
         true},
        {"a run's that holds its lock", QStringLiteral("tonvale-locked"),
         [&](const QString& f) {
             EndedRun(f);
             const int fd = open(QFile::encodeName(f + QStringLiteral("/running.lock")).constData(), O_RDONLY);
             flock(fd, LOCK_EX);
             heldLocks.push_back(fd);
         },
         false},
        {"a run's still making its lock file", QStringLiteral("tonvale-making"),
         [](const QString& f) { WriteFile(f + QStringLiteral("/running.lock"), ""); }, false},
        {"without a lock file", QStringLiteral("tonvale-nolock"),
         [](const QString& f) { WriteFile(f + QStringLiteral("/temp.mid"), "MThd"); }, false},
        {"a lock file that is a link", QStringLiteral("tonvale-linked"),
         [&](const QString& f) {
             QFile::link(elsewhere.filePath(QStringLiteral("running.lock")), f + QStringLiteral("/running.lock"));
         },
         false},
        {"another name: a test's folder", QStringLiteral("tonvale-engine-Ab3xY9"), EndedRun, false},
        {"another name: too short", QStringLiteral("tonvale-Ab3xY"), EndedRun, false},
        {"another name: another program", QStringLiteral("toneval-Ab3xY9"), EndedRun, false},
    };
    // Only root can give a folder to another user (who could leave it here).
    if (geteuid() == 0) {
        cases.push_back({"another user's", QStringLiteral("tonvale-others"),
                         [](const QString& f) {
                             EndedRun(f);
                             ASSERT_EQ(chown(QFile::encodeName(f).constData(), 65534, 65534), 0);
                         },
                         false});
    }
    for (const Case& c : cases) {
        ASSERT_TRUE(QDir(parent.path()).mkdir(c.name));
        c.make(parent.filePath(c.name));
    }
    // Not folders: a link to an ended run's folder, and a plain file.
    QDir(elsewhere.path()).mkdir(QStringLiteral("tonvale-target"));
    EndedRun(elsewhere.filePath(QStringLiteral("tonvale-target")));
    QFile::link(elsewhere.filePath(QStringLiteral("tonvale-target")), parent.filePath(QStringLiteral("tonvale-symlnk")));
    WriteFile(parent.filePath(QStringLiteral("tonvale-plainf")), "x");

    int expectedRemoved = 0;
    for (const Case& c : cases) expectedRemoved += c.removed;
    EXPECT_EQ(RemoveEndedWorkFolders(parent.path()), expectedRemoved);
    for (const Case& c : cases) EXPECT_EQ(QFileInfo::exists(parent.filePath(c.name)), !c.removed) << c.what;
    EXPECT_TRUE(QFileInfo(parent.filePath(QStringLiteral("tonvale-symlnk"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("tonvale-target/temp.mid"))));
    EXPECT_TRUE(QFileInfo::exists(parent.filePath(QStringLiteral("tonvale-plainf"))));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("keep"))));
    for (const int fd : heldLocks) close(fd);
}

}  // namespace
