// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstanceChannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

const QByteArray ShowRequest = QByteArrayLiteral("show\n");
const QByteArray ShowAnswer = QByteArrayLiteral("shown\n");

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
    const QByteArray path = QDir::cleanPath(QFileInfo(dataFile).absoluteFilePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(32);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/hollyvane-") + QString::fromLatin1(hash);
}

bool TInstanceChannel::Listen()
{
    QLocalServer::removeServer(FName);
    return FServer->listen(FName);
}

void TInstanceChannel::Answer(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine())
            return;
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
    QLocalSocket socket;
    socket.connectToServer(ServerName(dataFile));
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
