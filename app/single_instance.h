// Keeps the program to one running copy per user: an exclusive, non-blocking
// flock on a lock file named after the instance name, in $XDG_RUNTIME_DIR or
// else in the temporary folder with the user id in its name. The lock lives
// as long as the guard (for the program: until it ends).
#pragma once

#include <QString>

class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(const QString& name);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True only when another process holds the lock. A lock file that cannot
    // be opened, or a lock that fails for any other reason, counts as the
    // first instance.
    bool AnotherInstanceRuns() const { return another_instance_; }

    static QString LockFilePath(const QString& name);
    // The local socket on which the running copy takes files from a second one.
    static QString HandOverSocketPath(const QString& name);

private:
    int fd_ = -1;
    bool another_instance_ = false;
};
