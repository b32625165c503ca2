// SPDX-License-Identifier: GPL-3.0-or-later
#include "OneTimeCode.h"

#include "RecordStore.h"
#include "TitleRule.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <liboath/oath.h>
#include <sodium.h>

#include <algorithm>
#include <cstdlib>

namespace {

// liboath's buffers of a decoded secret: wiped before they are freed.
struct TOathBytes
{
    char *Data = nullptr;
    size_t Size = 0;
    ~TOathBytes()
    {
        if (Data)
            sodium_memzero(Data, Size);
        std::free(Data);
    }
};

void InitOath()
{
    static const int ready = oath_init();
    Q_UNUSED(ready);
}

// The secret as liboath reads it: blanks and padding left out, upper case.
QString NormalSecret(QString secret)
{
    secret.remove(QRegularExpression(QStringLiteral("[\\s=]")));
    return secret.toUpper();
}

bool DecodesAsBase32(const QString &secret)
{
    InitOath();
    const QByteArray text = secret.toLatin1();
    TOathBytes bytes;
    return !secret.isEmpty() && oath_base32_decode(text.constData(), size_t(text.size()), &bytes.Data, &bytes.Size) == OATH_OK
           && bytes.Size > 0;
}

// A whole number in [low, high] from the query, or the default when it is not given.
int Whole(const QUrlQuery &query, const QString &name, int defaultValue, int low, int high, bool &ok)
{
    if (!query.hasQueryItem(name))
        return defaultValue;
    const int value = query.queryItemValue(name).trimmed().toInt(&ok);
    ok = ok && value >= low && value <= high;
    return value;
}

QString Label(const QString &title)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(title.trimmed()));
}

const QString SteamRefused
    = QStringLiteral("Steam's codes are not time-based codes of the common kind; the key was left out");

// KeePassXC's own form of its TOTP column: "key=…&period=…&digits=…", perhaps "&encoder=steam".
QString FromKeePassXc(const QString &given, const QString &title, QString &error)
{
    const QUrlQuery query(given);
    if (query.hasQueryItem(QStringLiteral("encoder"))) {
        error = SteamRefused;
        return {};
    }
    QString uri = OneTimeCode::TotpStart + Label(title) + QStringLiteral("?secret=")
                  + NormalSecret(query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded));
    for (const QString &name : {QStringLiteral("period"), QStringLiteral("digits"), QStringLiteral("algorithm")})
        if (query.hasQueryItem(name))
            uri += QStringLiteral("&%1=%2").arg(name, query.queryItemValue(name).trimmed());
    return uri;
}

} // namespace

TOneTimeKey TOneTimeKey::Parse(const QString &uri, QString &error)
{
    const QUrl url(uri.trimmed()); // a label as people write it, blanks and all
    error.clear();
    if (!url.isValid() || url.scheme().compare(QLatin1String("otpauth"), Qt::CaseInsensitive) != 0) {
        error = QStringLiteral("The one-time code key is not an otpauth:// URI");
        return {};
    }
    if (url.host().compare(QLatin1String("totp"), Qt::CaseInsensitive) != 0) {
        error = url.host().compare(QLatin1String("hotp"), Qt::CaseInsensitive) == 0
                    ? QStringLiteral("The one-time code key is for counter-based (HOTP) codes; only time-based "
                                     "(otpauth://totp/) keys give codes here")
                    : QStringLiteral("The one-time code key is of an unknown type \"%1\"; only time-based "
                                     "(otpauth://totp/) keys give codes here")
                          .arg(url.host());
        return {};
    }
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("encoder"))) { // KeePassXC's "encoder=steam": 5 letters, not digits
        error = SteamRefused;
        return {};
    }
    TOneTimeKey key;
    const QString secret = NormalSecret(query.queryItemValue(QStringLiteral("secret"), QUrl::FullyDecoded));
    if (secret.isEmpty()) {
        error = QStringLiteral("The one-time code key has no secret");
        return {};
    }
    if (!DecodesAsBase32(secret)) {
        error = QStringLiteral("The one-time code key's secret is not valid Base32 (letters A to Z and digits 2 to 7)");
        return {};
    }
    const QString algorithm = query.queryItemValue(QStringLiteral("algorithm")).trimmed().toUpper();
    if (algorithm == QLatin1String("SHA256"))
        key.FAlgorithm = TAlgorithm::Sha256;
    else if (algorithm == QLatin1String("SHA512"))
        key.FAlgorithm = TAlgorithm::Sha512;
    else if (!algorithm.isEmpty() && algorithm != QLatin1String("SHA1")) {
        error = QStringLiteral("The one-time code key's algorithm \"%1\" is unknown: SHA1, SHA256 or SHA512")
                    .arg(query.queryItemValue(QStringLiteral("algorithm")));
        return {};
    }
    bool ok = true;
    key.FDigits = Whole(query, QStringLiteral("digits"), 6, 6, 8, ok);
    if (!ok) {
        error = QStringLiteral("The one-time code key asks for %1 digits; codes have 6 to 8")
                    .arg(query.queryItemValue(QStringLiteral("digits")));
        return {};
    }
    key.FPeriod = Whole(query, QStringLiteral("period"), 30, 1, 86400, ok);
    if (!ok) {
        error = QStringLiteral("The one-time code key's period \"%1\" is not a number of seconds from 1 to 86400")
                    .arg(query.queryItemValue(QStringLiteral("period")));
        return {};
    }
    key.FSecret = secret;
    return key;
}

QString TOneTimeKey::Code(qint64 unixTime) const
{
    if (!IsValid())
        return {};
    InitOath();
    const QByteArray text = FSecret.toLatin1();
    TOathBytes secret;
    if (oath_base32_decode(text.constData(), size_t(text.size()), &secret.Data, &secret.Size) != OATH_OK)
        return {};
    const int flags = FAlgorithm == TAlgorithm::Sha256   ? OATH_TOTP_HMAC_SHA256
                      : FAlgorithm == TAlgorithm::Sha512 ? OATH_TOTP_HMAC_SHA512
                                                         : 0;
    char code[16] = {};
    const int result = oath_totp_generate2(secret.Data, secret.Size, time_t(unixTime), unsigned(FPeriod), 0,
                                           unsigned(FDigits), flags, code);
    const QString digits = result == OATH_OK ? QString::fromLatin1(code) : QString();
    sodium_memzero(code, sizeof code);
    return digits;
}

int TOneTimeKey::SecondsLeft(qint64 unixTime) const
{
    return FPeriod - int(unixTime % FPeriod);
}

QString TOneTimeKey::CodeNowShown() const
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return QStringLiteral("%1 (%2 s)").arg(OneTimeCode::Grouped(Code(now))).arg(SecondsLeft(now));
}

namespace OneTimeCode {

QString KeyLine(const QString &notes)
{
    for (const QString &line : notes.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(UriStart, Qt::CaseInsensitive))
            return trimmed;
    }
    return {};
}

QList<TSecretSpan> SecretSpans(const QString &notes)
{
    static const QRegularExpression secret(QStringLiteral("[?&]secret=([^&#\\s]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<TSecretSpan> spans;
    qsizetype start = 0;
    for (const QString &line : notes.split(u'\n')) {
        if (line.trimmed().startsWith(UriStart, Qt::CaseInsensitive)) {
            const QRegularExpressionMatch value = secret.match(line);
            spans.append(value.hasMatch() ? TSecretSpan{start + value.capturedStart(1), value.capturedLength(1)}
                                          : TSecretSpan());
        }
        start += line.size() + 1;
    }
    return spans;
}

TSecretSpan SecretSpan(const QString &notes)
{
    return SecretSpans(notes).value(0);
}

QString Masked(const QString &notes)
{
    const TSecretSpan span = SecretSpan(notes);
    return span.Length > 0 ? QString(notes).replace(span.Start, span.Length, SecretMask) : notes;
}

TOneTimeKey KeyOf(const QString &notes, QString &error)
{
    error.clear();
    const QString line = KeyLine(notes);
    return line.isEmpty() ? TOneTimeKey() : TOneTimeKey::Parse(line, error);
}

QString KeyCode(const TRecord &entry, qint64 unixTime, QString &error)
{
    const TOneTimeKey key = KeyOf(entry.Notes, error);
    const QString title = TitleRule::Shown(entry.Title);
    if (!error.isEmpty())
        error = QStringLiteral("\"%1\": %2").arg(title, error);
    else if (!key.IsValid())
        error = QStringLiteral("\"%1\" has no one-time code key: no line of its notes starts with otpauth://totp/")
                    .arg(title);
    return key.Code(unixTime);
}

QString Grouped(const QString &code)
{
    const qsizetype first = code.size() / 2;
    return code.left(first) + u' ' + code.mid(first);
}

QString LineFromKey(const QString &given, const QString &title, QString &error)
{
    error.clear();
    const QString text = given.trimmed();
    QString line;
    if (text.startsWith(QLatin1String("steam://"), Qt::CaseInsensitive)) {
        error = SteamRefused;
        return {};
    }
    if (text.startsWith(UriStart, Qt::CaseInsensitive)) {
        const QUrl url(text);
        line = url.path().size() <= 1 && !title.trimmed().isEmpty() // no label: the entry's title
                   ? TotpStart + Label(title) + u'?' + url.query(QUrl::FullyEncoded)
                   : text;
    } else if (text.contains(u'=')) {
        line = FromKeePassXc(text, title, error);
    } else {
        line = TotpStart + Label(title) + QStringLiteral("?secret=") + NormalSecret(text);
    }
    if (!error.isEmpty() || !TOneTimeKey::Parse(line, error).IsValid())
        return {};
    return line;
}

QString KeyName(const QString &uri)
{
    const QUrl url(uri.trimmed());
    const QString label = url.path(QUrl::FullyDecoded).mid(1).trimmed();
    const qsizetype colon = label.indexOf(u':');
    const QString account = label.mid(colon + 1).trimmed();
    QString issuer = QUrlQuery(url).queryItemValue(QStringLiteral("issuer"), QUrl::FullyDecoded).trimmed();
    if (issuer.isEmpty() && colon >= 0)
        issuer = label.left(colon).trimmed();
    if (!issuer.isEmpty() && !account.isEmpty())
        return issuer + QStringLiteral(": ") + account;
    const QString either = issuer + account; // the one there is
    return either.isEmpty() ? QStringLiteral("(no name)") : either;
}

TQrKeys KeysAmong(const QStringList &texts)
{
    TQrKeys found;
    for (const QString &text : texts)
        if (text.startsWith(TotpStart, Qt::CaseInsensitive) && !found.Keys.contains(text))
            found.Keys.append(text);
    const auto any = [&texts](const QString &start) {
        return std::any_of(texts.cbegin(), texts.cend(), [&start](const QString &text) {
            return text.trimmed().startsWith(start, Qt::CaseInsensitive);
        });
    };
    std::stable_sort(found.Keys.begin(), found.Keys.end(), [](const QString &left, const QString &right) {
        return KeyName(left).compare(KeyName(right), Qt::CaseInsensitive) < 0;
    });
    if (!found.Keys.isEmpty())
        return found;
    if (texts.isEmpty())
        found.Reason = QStringLiteral("No QR code was found on the screen.");
    else if (any(QStringLiteral("otpauth://hotp/")))
        found.Reason = QStringLiteral("HOTP counter keys are not supported.");
    else if (any(QStringLiteral("https://")) || any(QStringLiteral("http://")))
        found.Reason = QStringLiteral("A QR code was found, but it holds a web address, not a one-time code key.");
    else
        found.Reason = QStringLiteral("A QR code was found, but it holds no one-time code key.");
    return found;
}

QString WithKeyLine(const QString &notes, const QString &line, QString &error)
{
    error.clear();
    QStringList lines = notes.isEmpty() ? QStringList() : notes.split(u'\n');
    const auto held = std::find_if(lines.begin(), lines.end(), [](const QString &given) {
        return given.trimmed().startsWith(UriStart, Qt::CaseInsensitive);
    });
    if (held != lines.end()) {
        *held = line;
    } else {
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        lines.append(line);
    }
    const QString result = lines.join(u'\n');
    if (result.size() > Profile::NotesLength) {
        error = QStringLiteral("The one-time code key does not fit in the notes: with it they would hold %1 "
                               "characters, and they hold at most %2. Shorten the notes, then add the key again.")
                    .arg(result.size())
                    .arg(Profile::NotesLength);
        return {};
    }
    return result;
}

} // namespace OneTimeCode
