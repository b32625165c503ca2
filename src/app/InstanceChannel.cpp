// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstanceChannel.h"

#include "DataFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Passes one request line and one answer line over a local socket between two runs on the same
// profile file. Both sides work out the socket's path with ServerName, so they meet without
// further arrangement. In the listening run the constructor's handler gives each new connection to
// Answer, which emits ShowRequested before it replies. The asking side blocks in AskToShow until
// the answer, a failure or a timeout.
const QByteArray ShowRequest = QByteArrayLiteral("show\n");
const QByteArray ShowAnswer = QByteArrayLiteral("shown\n");

// Whether path is a socket that this user made.
bool IsOwnSocket(const QString &path)
{
    struct stat info{};
    // lstat does not follow a symbolic link, so a link that points to a socket fails S_ISSOCK.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode)
           && info.st_uid == ::geteuid();
}

} // namespace

TInstanceChannel::TInstanceChannel(const QString &dataFile, QObject *parent)
    : QObject(parent), FName(ServerName(dataFile)), FServer(new QLocalServer(this))
{
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = FServer->nextPendingConnection())
            Answer(socket);
    });
}

QString TInstanceChannel::ServerName(const QString &dataFile)
{
    // Absolute and cleaned, so that a relative path and its absolute form give the same name;
    // symbolic links are not resolved.
    const QFileInfo file(QDir::cleanPath(QFileInfo(dataFile).absoluteFilePath()));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!QDir::isAbsolutePath(runtime) || !IsPrivateFolder(runtime))
        return file.absolutePath() + u'/' + file.completeBaseName() + QStringLiteral(".socket");
    const QByteArray path = file.filePath().toUtf8();
    // 32 hex digits keep 128 bits of the hash and a short path: a Unix socket address holds only
    // about a hundred bytes.
    const QByteArray hash = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(32);
    return QDir::cleanPath(runtime) + QStringLiteral("/hollyvane-") + QString::fromLatin1(hash);
}

bool TInstanceChannel::Listen()
{
    QLocalServer::removeServer(FName);
    return FServer->listen(FName);
}

QString TInstanceChannel::ErrorString() const
{
    return FServer->errorString();
}

void TInstanceChannel::Answer(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // Part of a line stays in the buffer until the next readyRead.
        if (!socket->canReadLine())
            return;
        // The bound keeps a longer line from being read whole; it compares unequal and gets no
        // answer.
        if (socket->readLine(ShowRequest.size() + 1) == ShowRequest) {
            emit ShowRequested();
            socket->write(ShowAnswer);
            socket->flush();
        }
        socket->disconnectFromServer();
    });
}

bool TInstanceChannel::AskToShow(const QString &dataFile, int timeoutMs)
{
    const QString name = ServerName(dataFile);
    if (!IsOwnSocket(name))
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    // Each wait has the full timeoutMs to itself, so the whole call can take longer than that.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(ShowRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine() == ShowAnswer;
}
