// SPDX-License-Identifier: GPL-3.0-or-later
#include "Shell.h"

#include "Dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

std::function<bool(const QUrl &)> &Handler()
{
    static std::function<bool(const QUrl &)> handler;
    return handler;
}

// The scheme in front of a link, in lower case; empty when there is none. "host:8080/path" is
// a host and a port, not a scheme.
QString SchemeOf(const QString &link)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d+([/?#]|$))"));
    return scheme.match(link).captured(1).toLower();
}

// A host name of letters, digits and hyphens (an international one in its ASCII form), an IPv4
// address or an IPv6 address.
bool HasWebHost(const QUrl &url)
{
    static const QRegularExpression name(
        QStringLiteral("^((?!-)[A-Za-z0-9-]{1,63}(?<!-)\\.)*(?!-)[A-Za-z0-9-]{1,63}(?<!-)\\.?$"));
    const QString host = url.host(QUrl::FullyEncoded);
    return host.contains(u':') || name.match(host).hasMatch();
}

// The link as a web address with a valid host; an empty one when it is none.
QUrl WebAddress(const QString &link)
{
    const QUrl url(link, QUrl::TolerantMode);
    return url.isValid() && HasWebHost(url) ? url : QUrl();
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

// Whether a program is there for web links. Qt hands them to the browser that $DEFAULT_BROWSER or
// $BROWSER names, else to xdg-open, which starts the scheme's default application, else the
// system's browser (x-www-browser, www-browser on Debian); xdg-open without any of them ends
// without a word. Without xdg-open, Qt says itself that nothing was started.
bool HasWebBrowser(const QString &scheme)
{
    if (!qEnvironmentVariableIsEmpty("DEFAULT_BROWSER") || !qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    for (const char *browser : {"x-www-browser", "www-browser"}) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(browser)).isEmpty())
            return true;
    }
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (mime.isEmpty())
        return true;
    QProcess query;
    query.start(mime, {QStringLiteral("query"), QStringLiteral("default"), "x-scheme-handler/" + scheme});
    return query.waitForFinished(5000) && !query.readAllStandardOutput().trimmed().isEmpty();
}

bool Open(const QUrl &url, bool web)
{
    if (Handler())
        return Handler()(url);
    if (web && !HasWebBrowser(url.scheme()))
        return false;
    return QDesktopServices::openUrl(url);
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
    const bool web = scheme == u"http" || scheme == u"https" || (scheme.isEmpty() && !IsLocalPath(link));
    QUrl url;
    if (web) {
        url = WebAddress(scheme.isEmpty() ? QStringLiteral("https://") + link : link);
        if (url.isEmpty()) {
            MessageDlg(QStringLiteral("This is not a web address: ") + link, TMsgDlgType::Error, mbOK, 0);
            return;
        }
    } else if (!UserAllows(link)) {
        return;
    } else {
        url = scheme.isEmpty() ? LocalFileUrl(link) : QUrl(link, QUrl::TolerantMode);
    }
    if (!Open(url, web))
        MessageDlg(web ? QStringLiteral("No web browser is set up to open links.")
                       : QStringLiteral("No program is set up to open this link."),
                   TMsgDlgType::Error, mbOK, 0);
}

void SetShellOpenHandler(std::function<bool(const QUrl &)> handler)
{
    Handler() = std::move(handler);
}
