#include "app/file_hand_over.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>
#include <memory>

namespace {
// The running copy may still be starting when a second one is launched.
constexpr int kConnectMs = 5000;
constexpr int kWriteMs = 5000;
}  // namespace

QStringList FileArguments(const QStringList& arguments) {
    const QStringList given = arguments.mid(1);
    if (!given.isEmpty() && given.first() == QLatin1String("extract")) return {};
    QStringList files;
    for (const QString& name : given) files << QDir::cleanPath(QFileInfo(name).absoluteFilePath());
    return files;
}

bool HandOverFiles(const QString& socketPath, const QStringList& names) {
    QLocalSocket socket;
    const QDeadlineTimer deadline(kConnectMs);
    for (;;) {
        socket.connectToServer(socketPath, QIODevice::WriteOnly);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 0)))) break;
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    QByteArray message;
    {
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream << names;
    }
    socket.write(message);
    const bool sent = socket.waitForBytesWritten(kWriteMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kWriteMs);
    return sent;
}

FileHandOverServer::FileHandOverServer(const QString& socketPath, QObject* parent) : QObject(parent) {
    QLocalServer::removeServer(socketPath);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &FileHandOverServer::TakeConnection);
    server_.listen(socketPath);
}

// The message is complete when the sender has closed its end.
void FileHandOverServer::TakeConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, received] { received->append(socket->readAll()); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
            received->append(socket->readAll());
            QStringList names;
            QDataStream stream(*received);
            stream >> names;
            socket->deleteLater();
            if (stream.status() == QDataStream::Ok && !names.isEmpty()) emit FilesHandedOver(names);
        });
    }
}
