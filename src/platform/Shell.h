#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opening a link with the desktop's default handler: a web address, a file or a folder.
// The link is handed over as data, never as part of a command line.
void ShellOpen(const QString &link);

// Tests replace the opener; an empty handler restores the desktop's.
void SetShellOpenHandler(std::function<void(const QUrl &)> handler);
