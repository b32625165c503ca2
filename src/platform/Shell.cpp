// SPDX-License-Identifier: GPL-3.0-or-later
#include "Shell.h"

#include "Dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>

namespace {

std::function<void(const QUrl &)> &Handler()
{
    static std::function<void(const QUrl &)> handler;
    return handler;
}

// The scheme in front of a link, in lower case; empty when there is none. "host:8080/path" is
// a host and a port, not a scheme.
QString SchemeOf(const QString &link)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d+([/?#]|$))"));
    return scheme.match(link).captured(1).toLower();
}

bool IsLocalPath(const QString &link)
{
    return link.startsWith(u'/') || link.startsWith(u'~') || link.startsWith(u'.') || link.startsWith(u'\\');
}

QUrl LocalFileUrl(const QString &path)
{
    if (path == u'~' || path.startsWith(QStringLiteral("~/")))
        return QUrl::fromLocalFile(QDir::homePath() + path.mid(1));
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(path));
}

bool UserAllows(const QString &link)
{
    return MessageDlg(link + QStringLiteral("\n\nOpen this link with the program the desktop chooses for it?"),
                      TMsgDlgType::Confirmation, mbOK | mbCancel, 0, mbCancel)
        == mrOk;
}

} // namespace

void ShellOpen(const QString &link)
{
    const QString scheme = SchemeOf(link);
    QUrl url;
    if (scheme == u"http" || scheme == u"https")
        url = QUrl::fromUserInput(link);
    else if (scheme.isEmpty() && !IsLocalPath(link))
        url = QUrl::fromUserInput(QStringLiteral("https://") + link);
    else if (!UserAllows(link))
        return;
    else
        url = scheme.isEmpty() ? LocalFileUrl(link) : QUrl(link, QUrl::TolerantMode);
    if (Handler())
        Handler()(url);
    else
        QDesktopServices::openUrl(url);
}

void SetShellOpenHandler(std::function<void(const QUrl &)> handler)
{
    Handler() = std::move(handler);
}
