#include "app/file_hand_over.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <cstring>
#include <memory>
#include <optional>

namespace {
// The running copy may still be starting when a second one is launched.
constexpr int kConnectMs = 5000;
constexpr int kWriteMs = 5000;

// Plain local sockets: Qt's network module would cost every start the
// loading of its libraries for this one message.
std::optional<sockaddr_un> SocketAddress(const QByteArray& path) {
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

bool WriteAll(int fd, const QByteArray& data) {
    for (qsizetype sent = 0; sent < data.size();) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}
}  // namespace

QStringList FileArguments(const QStringList& arguments) {
    const QStringList given = arguments.mid(1);
    if (!given.isEmpty() && given.first() == QLatin1String("extract")) return {};
    QStringList files;
    for (const QString& name : given) files << QDir::cleanPath(QFileInfo(name).absoluteFilePath());
    return files;
}

bool HandOverFiles(const QString& socketPath, const QStringList& names) {
    const std::optional<sockaddr_un> address = SocketAddress(QFile::encodeName(socketPath));
    if (!address) return false;
    const QDeadlineTimer deadline(kConnectMs);
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        // A running copy that hangs does not hang this one: connecting and
        // sending give up after a while.
        const timeval patience{kWriteMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) break;
        ::close(fd);
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    QByteArray message;
    {
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream << names;
    }
    // The message ends where the sender closes its end.
    const bool sent = WriteAll(fd, message);
    ::close(fd);
    return sent;
}

FileHandOverServer::FileHandOverServer(const QString& socketPath, QObject* parent)
    : QObject(parent), path_(QFile::encodeName(socketPath)) {
    const std::optional<sockaddr_un> address = SocketAddress(path_);
    if (!address) return;
    // Only a socket is replaced: a file of that name is not ours to remove.
    struct stat existing {};
    if (::lstat(path_.constData(), &existing) == 0 && S_ISSOCK(existing.st_mode)) ::unlink(path_.constData());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return;
    // Made with no rights for anyone else: nobody else can connect, not even
    // for a moment.
    const mode_t mask = ::umask(0077);
    const bool bound = ::bind(fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    ::umask(mask);
    if (!bound || ::listen(fd_, 8) != 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FileHandOverServer::TakeConnections);
}

FileHandOverServer::~FileHandOverServer() {
    if (fd_ < 0) return;
    const bool listened = IsListening();
    delete notifier_;
    ::close(fd_);
    if (listened) ::unlink(path_.constData());
}

void FileHandOverServer::TakeConnections() {
    for (;;) {
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) return;
        ReadFrom(connection);
    }
}

// Collects what the sender writes until it closes its end, then reads the names.
void FileHandOverServer::ReadFrom(int connection) {
    auto* reader = new QSocketNotifier(connection, QSocketNotifier::Read, this);
    connect(reader, &QObject::destroyed, [connection] { ::close(connection); });
    auto received = std::make_shared<QByteArray>();
    connect(reader, &QSocketNotifier::activated, this, [this, reader, received, connection] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(connection, buffer, sizeof buffer);
            if (n > 0) {
                received->append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            break;  // the end, or an error
        }
        reader->setEnabled(false);
        reader->deleteLater();
        QStringList names;
        QDataStream stream(*received);
        stream >> names;
        if (stream.status() == QDataStream::Ok && !names.isEmpty()) emit FilesHandedOver(names);
    });
}
