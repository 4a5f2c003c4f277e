// The running program's private working folder, $TMPDIR/tonvale-XXXXXX,
// removed when the program ends. A program that is killed or crashes cannot
// remove its own; a later start does: every working folder holds a lock
// file that its program keeps locked for as long as it runs, so a folder
// whose lock can be taken belongs to a run that has ended.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

class WorkFolder {
public:
    // Makes the folder under `parent` and locks it.
    explicit WorkFolder(const QString& parent = QDir::tempPath());
    ~WorkFolder();  // removes it
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool isValid() const { return folder_.isValid(); }
    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    int lock_ = -1;  // the lock file, locked while this object lives
};

// Removes the working folders under `parent` that this user's runs of the
// program left behind: only folders named as working folders are, owned by
// this user, whose lock file its program wrote while holding the lock and
// no one holds now. A folder being made (no lock file yet, or one not
// written yet) is left alone. Returns how many were removed.
int RemoveEndedWorkFolders(const QString& parent = QDir::tempPath());
