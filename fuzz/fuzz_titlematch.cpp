// SPDX-License-Identifier: GPL-3.0-or-later
// The auto-type title matcher on an arbitrary entry title, link and window title (the input's
// lines): never a crash; a match by host has the host in the window's title; and a host of host
// name characters alone stands whole in a title, but not with a label after or before it.

#include "FuzzSupport.h"

#include "AutoTypeMatch.h"

#include <algorithm>

using namespace FuzzSupport;
using namespace AutoTypeMatch;

namespace {

bool OfHostCharacters(const QString &host)
{
    return !host.isEmpty() && !host.endsWith(u'.') && std::all_of(host.begin(), host.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'-' || c == u'.';
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList lines = QString::fromUtf8(Bytes(data, size)).split(u'\n');
    const QString title = lines.value(0);
    const QString link = lines.value(1);
    const QString window = lines.value(2);
    const QString host = HostOf(link);
    const TMatch match = Match(title, link, window);
    if (match == TMatch::Host)
        Require(!host.isEmpty() && window.contains(host, Qt::CaseInsensitive));
    if (match == TMatch::None && !title.trimmed().isEmpty())
        Require(!window.contains(title.trimmed(), Qt::CaseInsensitive));

    if (OfHostCharacters(host)) {
        Require(Match({}, link, QStringLiteral("Sign in - ") + host + QStringLiteral(" - Browser")) == TMatch::Host);
        Require(Match({}, link, host + QStringLiteral(".evil.test")) == TMatch::None);
        Require(Match({}, link, QStringLiteral("evil-") + host) == TMatch::None);
    }
    return 0;
}
