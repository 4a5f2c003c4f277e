/*
 * Works out the lock and socket paths and takes the instance lock. The guard's open descriptor
 * holds the flock, so closing it in the destructor releases the lock for the next copy.
 */
#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>

QString SingleInstanceGuard::LockFilePath(const QString& name) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return QDir(runtime).filePath(name + ".lock");
    // Without a runtime folder, the user id in the name keeps different users from sharing one
    // lock file, e.g. name-1000.lock.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("%1-%2.lock").arg(name).arg(getuid()));
}

QString SingleInstanceGuard::HandOverSocketPath(const QString& name) {
    QString path = LockFilePath(name);
    // Reuses the lock path's stem, so the socket lies beside the lock: name.lock becomes
    // name.socket.
    path.chop(int(qstrlen(".lock")));
    return path + QStringLiteral(".socket");
}

SingleInstanceGuard::SingleInstanceGuard(const QString& name) {
    // Close-on-exec: the encoders the program starts must not keep the lock
    // alive after the program has ended.
    fd_ = ::open(QFile::encodeName(LockFilePath(name)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    // The descriptor stays open whether or not the lock was taken; the destructor closes it either
    // way.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) another_instance_ = true;
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (fd_ >= 0) ::close(fd_);
}
