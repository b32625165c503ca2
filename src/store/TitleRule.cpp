// SPDX-License-Identifier: GPL-3.0-or-later
#include "TitleRule.h"

#include "RecordStore.h"

#include "SysUtils.h"

namespace TitleRule {

bool IsBlank(const QString &title)
{
    return Trim(OneLineText(title)).isEmpty();
}

bool MaySave(const QString &title, const QString &stored)
{
    if (IsBlank(title))
        return false;
    const QString trimmed = Trim(title);
    // The length is taken after trimming, so a stored "Bank" can be saved again as " Bank ", while
    // changing it to "Bank 2", 6 characters, is refused.
    return trimmed.size() >= ShortestTitle || trimmed == Trim(stored);
}

QString Shown(const QString &title)
{
    return IsBlank(title) ? NoTitle : Trim(title);
}

} // namespace TitleRule
