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

// The text marked so that clipboard managers keep it out of their history; the mark goes first,
// so that a clipboard keeper that saves plain text alone sees none.
QMimeData *SecretData(const QString &text)
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    data->setText(text);
    return data;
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
    QGuiApplication::clipboard()->setMimeData(SecretData(text));
    FCopied = text;
    FClearTimer.start();
}

bool TSecretClipboard::ClearIfOurs()
{
    FClearTimer.stop();
    if (FCopied.isEmpty())
        return true;
    QClipboard *clipboard = QGuiApplication::clipboard();
    bool cleared = true;
    if (clipboard->text() == FCopied) {
        // Empty text takes the copy's place. An emptied clipboard is not enough: a clipboard keeper
        // (weston's, GNOME's, a desktop's) offers again what it saved of the copy once its owner lets
        // it go, and a compositor ignores an emptying it does not take for the latest selection.
        clipboard->setMimeData(SecretData(QString()));
        // Sent now, and answered: the program may end right after.
        QGuiApplication::sync();
        cleared = clipboard->text().isEmpty();
    }
    // The clipboard's text shared FCopied's characters: once nothing else holds them (an editor may
    // still show them), they are wiped where they lie rather than left in freed memory.
    if (FCopied.isDetached())
        std::fill_n(FCopied.data(), FCopied.size(), QChar());
    FCopied.clear();
    if (!cleared)
        emit NotCleared();
    return cleared;
}
