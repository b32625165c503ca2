#include "SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

TSecretClipboard::TSecretClipboard(QObject *parent) : QObject(parent)
{
    FClearTimer.setSingleShot(true);
    FClearTimer.setInterval(ClearAfterMs);
    connect(&FClearTimer, &QTimer::timeout, this, &TSecretClipboard::ClearIfOurs);
}

TSecretClipboard::~TSecretClipboard()
{
    ClearIfOurs();
}

void TSecretClipboard::Copy(const QString &text)
{
    if (text.isEmpty())
        return;
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data);
    FCopied = text;
    FClearTimer.start();
}

void TSecretClipboard::ClearIfOurs()
{
    FClearTimer.stop();
    if (FCopied.isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->text() == FCopied)
        clipboard->clear();
    FCopied.clear();
}
