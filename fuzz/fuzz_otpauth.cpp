// SPDX-License-Identifier: GPL-3.0-or-later
// The one-time code key reader on arbitrary text, in every form it takes: an otpauth:// URI,
// KeePassXC's "key=…&period=…", a bare Base32 secret, steam://. A key that reads gives codes of
// its digits; a line made from a key reads back as a key, never as Steam's; the masked notes
// hold the mask where the secret stood and nothing else changed.

#include "FuzzSupport.h"
#include "OneTimeCode.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

using namespace FuzzSupport;

namespace {

void CheckKey(const TOneTimeKey &key, const QString &error, qint64 time)
{
    Require(key.IsValid() == error.isEmpty());
    if (!key.IsValid())
        return;
    const QString code = key.Code(time);
    Require(code.size() == key.Digits());
    Require(std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }));
    Require(key.SecondsLeft(time) >= 1 && key.SecondsLeft(time) <= key.Period());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    const qint64 time = qint64(data[0]) << 24 | qint64(data[1]) << 16 | qint64(data[2]) << 8 | data[3];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));

    QString error;
    CheckKey(TOneTimeKey::Parse(text, error), error, time);
    const TOneTimeKey ofNotes = OneTimeCode::KeyOf(text, error);
    Require(!ofNotes.IsValid() || error.isEmpty());
    Require(!OneTimeCode::KeyLine(text).isEmpty() || (!ofNotes.IsValid() && error.isEmpty()));

    const QString line = OneTimeCode::LineFromKey(text, QStringLiteral("Fuzz: title"), error);
    Require(line.isEmpty() != error.isEmpty());
    if (!line.isEmpty()) {
        QString again;
        CheckKey(TOneTimeKey::Parse(line, again), again, time);
        Require(again.isEmpty());
        Require(!QUrlQuery(QUrl(line)).hasQueryItem(QStringLiteral("encoder")));
        const QString notes = OneTimeCode::WithKeyLine(text, line, error);
        Require(notes.isEmpty() != error.isEmpty());
    }

    const QString masked = OneTimeCode::Masked(text);
    const OneTimeCode::TSecretSpan span = OneTimeCode::SecretSpan(text);
    if (span.Length > 0) {
        Require(masked.mid(span.Start, OneTimeCode::SecretMask.size()) == OneTimeCode::SecretMask);
        Require(masked.left(span.Start) == text.left(span.Start));
        Require(masked.mid(span.Start + OneTimeCode::SecretMask.size()) == text.mid(span.Start + span.Length));
    } else {
        Require(masked == text);
    }

    const OneTimeCode::TQrKeys found = OneTimeCode::KeysAmong(text.split(u'\n'));
    Require(found.Keys.isEmpty() != found.Reason.isEmpty());
    for (const QString &key : found.Keys)
        Require(!OneTimeCode::KeyName(key).isEmpty());
    return 0;
}
