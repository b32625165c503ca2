// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretClipboard.h"

#include "HandlerEdge.h"
#include "Process.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>

#include <algorithm>

namespace {

// The clipboards still alive: the process can end without running any destructor.
QSet<TSecretClipboard *> &Live()
{
    static QSet<TSecretClipboard *> live;
    return live;
}

} // namespace

TSecretClipboard::TSecretClipboard(QObject *parent) : QObject(parent)
{
    static const bool clearedAtExit = [] {
        AddExitRoutine([] {
            for (TSecretClipboard *clipboard : Live())
                clipboard->ClearIfOurs();
        });
        return true;
    }();
    Q_UNUSED(clearedAtExit);
    Live().insert(this);
    FClearTimer.setSingleShot(true);
    // The user is told how long the text stays: a coarse timer may clear it up to 5% early.
    FClearTimer.setTimerType(Qt::PreciseTimer);
    FClearTimer.setInterval(ClearAfterMs);
    connect(&FClearTimer, &QTimer::timeout, this, Guarded(this, &TSecretClipboard::ClearIfOurs));
}

TSecretClipboard::~TSecretClipboard()
{
    Live().remove(this);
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
    // The clipboard's text shared FCopied's characters: once nothing else holds them (an editor may
    // still show them), they are wiped where they lie rather than left in freed memory.
    if (FCopied.isDetached())
        std::fill_n(FCopied.data(), FCopied.size(), QChar());
    FCopied.clear();
}
