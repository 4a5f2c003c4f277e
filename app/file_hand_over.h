// Files named on the command line. The running copy of the program listens
// on a local socket; a second copy started with file names (a file
// manager's "Open with") sends them there and ends.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

// The arguments after the program's name that name files, made absolute
// against the current folder (the running copy has its own). None when the
// first argument is "extract".
QStringList FileArguments(const QStringList& arguments);

// The second copy's side: sends the names to the copy listening at
// `socketPath`. False when none took them within a few seconds.
bool HandOverFiles(const QString& socketPath, const QStringList& names);

// The running copy's side.
class FileHandOverServer : public QObject {
    Q_OBJECT
public:
    // Listens at `socketPath`, replacing a socket a crashed copy left; the
    // caller holds the single-instance lock, so no live copy owns it. Only
    // the user can connect.
    explicit FileHandOverServer(const QString& socketPath, QObject* parent = nullptr);
    ~FileHandOverServer() override;
    bool IsListening() const { return notifier_ != nullptr; }

signals:
    void FilesHandedOver(const QStringList& names);

private:
    void TakeConnections();
    void ReadFrom(int connection);

    QByteArray path_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
