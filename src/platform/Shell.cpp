#include "Shell.h"

#include <QDesktopServices>

namespace {

std::function<void(const QUrl &)> &Handler()
{
    static std::function<void(const QUrl &)> handler;
    return handler;
}

} // namespace

void ShellOpen(const QString &link)
{
    const QUrl url = QUrl::fromUserInput(link);
    if (Handler())
        Handler()(url);
    else
        QDesktopServices::openUrl(url);
}

void SetShellOpenHandler(std::function<void(const QUrl &)> handler)
{
    Handler() = std::move(handler);
}
