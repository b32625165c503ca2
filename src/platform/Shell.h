// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opening a link with the desktop's default handler. A stored link is untrusted text, so only
// web pages open at once: an http or https link as it is, a link without a scheme as https; a
// web address whose host is no host name or IP address is refused in a box. Anything else
// (another scheme, a local path, a file: link) is shown in full first, and opens only when the
// user answers OK. The link is handed over as data, never as part of a command line. When no
// program is there to open it, a box says so.
void ShellOpen(const QString &link);

// Tests replace the opener, which says whether it opened the link; an empty handler restores the
// desktop's.
void SetShellOpenHandler(std::function<bool(const QUrl &)> handler);
