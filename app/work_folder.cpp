#include "app/work_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString kNamePrefix = QStringLiteral("tonvale-");
const char kLockFileName[] = "running.lock";

// Opens and locks `folder`'s lock file, then writes the owner's number into
// it: a lock file with content was written under the lock, so once its lock
// is free its program has ended.
int LockFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kLockFileName));
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
    const QByteArray owner = QByteArray::number(qint64(getpid())) + '\n';
    if (write(fd, owner.constData(), size_t(owner.size())) != owner.size()) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether `folder` is a working folder of this user's whose program has ended.
bool Ended(const QString& folder) {
    struct stat st {};
    if (lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    const QByteArray lockPath = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kLockFileName));
    const int fd = open(lockPath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat lock {};
    // Its size is read under the lock: written, yet free, means ended.
    const bool ended = flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &lock) == 0 && S_ISREG(lock.st_mode) &&
                       lock.st_size > 0;
    close(fd);
    return ended;
}

}  // namespace

WorkFolder::WorkFolder(const QString& parent) : folder_(parent + QLatin1Char('/') + kNamePrefix + QStringLiteral("XXXXXX")) {
    if (folder_.isValid()) lock_ = LockFolder(folder_.path());
}

WorkFolder::~WorkFolder() {
    folder_.remove();
    if (lock_ >= 0) close(lock_);
}

int RemoveEndedWorkFolders(const QString& parent) {
    // QTemporaryDir's name: the prefix and six letters or digits.
    static const QRegularExpression workFolderName(QStringLiteral("^tonvale-[A-Za-z0-9]{6}$"));
    int removed = 0;
    QDirIterator entries(parent, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (entries.hasNext()) {
        const QString folder = entries.next();
        if (workFolderName.match(entries.fileName()).hasMatch() && Ended(folder) &&
            QDir(folder).removeRecursively())
            ++removed;
    }
    return removed;
}
