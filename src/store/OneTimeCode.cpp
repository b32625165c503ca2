// SPDX-License-Identifier: GPL-3.0-or-later
#include "OneTimeCode.h"

#include "RecordStore.h"
#include "SecureMemory.h"
#include "TitleRule.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <liboath/oath.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>

namespace {

// Turns the otpauth line of an entry's notes into time-based codes, and finds, masks, builds and
// replaces such lines. A request for a code runs from KeyCode through KeyOf and KeyLineIn to
// TOneTimeKey::Parse, which decodes the secret into a TSecretBuffer; Code then hands those bytes
// to liboath. LineFromKey goes the other way: it makes a URI of what the user gives and returns it
// only after Parse has accepted it. Failures come back as an empty or invalid result, with the
// reason in the caller's error string.
void InitOath()
{
    // The local static runs oath_init once, at the first code asked for, even when several threads
    // get here together.
    static const int ready = oath_init();
    Q_UNUSED(ready);
}

// The secret as liboath reads it: blanks and padding left out, upper case.
QString NormalSecret(QString secret)
{
    secret.remove(QRegularExpression(QStringLiteral("[\\s=]")));
    return secret.toUpper();
}

// The value of the URI's secret= (up to the next parameter): its start and its length; the
// length is -1 when the URI has none.
OneTimeCode::TSecretSpan SecretIn(QStringView uri)
{
    // The ? or & before the name keeps a longer name that ends in "secret" from matching. An empty
    // value gives length 0, not -1; Parse reports both as a key without a secret.
    static const QRegularExpression secret(QStringLiteral("[?&]secret=([^&#]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch value = secret.match(uri);
    return value.hasMatch() ? OneTimeCode::TSecretSpan{value.capturedStart(1), value.capturedLength(1)}
                            : OneTimeCode::TSecretSpan();
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    // Setting bit 0x20 folds upper case onto lower case: 'A' (0x41) becomes 'a' (0x61) and gives
    // 10.
    if ((c | 0x20) >= u'a' && (c | 0x20) <= u'f')
        return (c | 0x20) - u'a' + 10;
    return -1;
}

// The value of a Base32 character (A to Z and 2 to 7, in either case); -1 for any other.
int Base32Digit(char16_t c)
{
    if ((c | 0x20) >= u'a' && (c | 0x20) <= u'z')
        return (c | 0x20) - u'a';
    // The digits follow the 26 letters, so '2' gives 26 and '7' gives 31.
    if (c >= u'2' && c <= u'7')
        return c - u'2' + 26;
    return -1;
}

// The secret as the URI writes it (percent-encoded Base32, blanks and padding anywhere) decoded
// into bytes, a character at a time: no copy of the text is made on the way. The number of
// Base32 characters read; -1 for another character or a length that no bytes have.
int DecodeSecret(QStringView value, TSecretBuffer &bytes)
{
    // A character carries at most 5 bits, so this is always room enough: 16 characters get 11
    // bytes and use 10. The buffer is not resized inside the loop, which keeps out valid.
    char *out = bytes.Resize(value.size() * 5 / 8 + 1);
    std::uint32_t bits = 0;
    int held = 0;
    int read = 0;
    qsizetype made = 0;
    for (qsizetype i = 0; i < value.size() && read >= 0; ++i) {
        char16_t c = value[i].unicode();
        // An escape counts as the character it stands for: "%3D" becomes '=' and is skipped as
        // padding. A % without two hex digits after it stays a % and fails below as no Base32
        // character.
        if (c == u'%' && i + 2 < value.size() && HexDigit(value[i + 1].unicode()) >= 0
            && HexDigit(value[i + 2].unicode()) >= 0) {
            c = char16_t(HexDigit(value[i + 1].unicode()) * 16 + HexDigit(value[i + 2].unicode()));
            i += 2;
        }
        if (c == u'=' || QChar::isSpace(c))
            continue;
        const int digit = Base32Digit(c);
        if (digit < 0) {
            read = -1;
            break;
        }
        // Fewer than 8 bits are left over from the last round, so at most 12 are held here. After
        // "MZ" (12 and 25) there are ten, 0110011001: the upper eight go out as 0x66 and the last
        // two, 01, wait for the next character.
        bits = (bits << 5) | std::uint32_t(digit);
        held += 5;
        ++read;
        if (held >= 8) {
            held -= 8;
            out[made++] = char(bits >> held);
            bits &= (1u << held) - 1;
        }
    }
    // Unlike a plain assignment, sodium_memzero is not optimized away for a variable that is not
    // read again.
    sodium_memzero(&bits, sizeof bits);
    // A last group of 2, 4, 5 or 7 characters makes 1, 2, 3 or 4 bytes. With 1, 3 or 6 characters
    // the last one would add no byte, so no encoder writes such a length. After a bad character
    // read is -1 and matches none of these.
    const int rest = read % 8; // characters past the last whole group of 5 bytes
    if (rest == 1 || rest == 3 || rest == 6)
        read = -1;
    // A failed decoding leaves no bytes in the buffer, not even those made before the bad
    // character.
    bytes.Resize(read > 0 ? made : 0);
    return read;
}

// A whole number in [low, high] from the query, or the default when it is not given.
int Whole(const QUrlQuery &query, const QString &name, int defaultValue, int low, int high, bool &ok)
{
    // ok is left untouched here, so the caller must set it to true first. A parameter that is
    // given but empty is no number and makes ok false.
    if (!query.hasQueryItem(name))
        return defaultValue;
    const int value = query.queryItemValue(name).trimmed().toInt(&ok);
    ok = ok && value >= low && value <= high;
    return value;
}

QString Label(const QString &title)
{
    // Encoding keeps a ?, # or & in the title from ending the label early; the result is plain
    // ASCII, so Latin-1 reads it without loss.
    return QString::fromLatin1(QUrl::toPercentEncoding(title.trimmed()));
}

const QString SteamRefused
    = QStringLiteral("Steam's codes are not time-based codes of the common kind; the key was left out");

// KeePassXC's own form of its TOTP column: "key=…&period=…&digits=…", perhaps "&encoder=steam".
QString FromKeePassXc(const QString &given, const QString &title, QString &error)
{
    const QUrlQuery query(given);
    // The presence of the parameter is enough to refuse the key, whatever encoder it names.
    if (query.hasQueryItem(QStringLiteral("encoder"))) {
        error = SteamRefused;
        return {};
    }
    // Without a key= the URI ends up with an empty secret=, which Parse refuses when LineFromKey
    // checks the line.
    QString uri = OneTimeCode::TotpStart + Label(title) + QStringLiteral("?secret=")
                  + NormalSecret(query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded));
    // Parameters not given are left out, so that Parse's defaults apply; the values are copied
    // unchecked because Parse tests their range. Giving arg both texts in one call keeps a % in
    // the value from being taken for a place marker.
    for (const QString &name : {QStringLiteral("period"), QStringLiteral("digits"), QStringLiteral("algorithm")})
        if (query.hasQueryItem(name))
            uri += QStringLiteral("&%1=%2").arg(name, query.queryItemValue(name).trimmed());
    return uri;
}

} // namespace

// Cuts the secret out of the text, reads the rest as a URL, and checks type, secret, algorithm,
// digits and period in that order; the first failure sets error and returns an empty key.
TOneTimeKey TOneTimeKey::Parse(QStringView uri, QString &error)
{
    error.clear();
    const QStringView line = uri.trimmed(); // a label as people write it, blanks and all
    const OneTimeCode::TSecretSpan span = SecretIn(line);
    // The URI is read as a URL without its secret, which goes to guarded memory alone.
    const QUrl url(span.Length > 0 ? line.left(span.Start).toString().append(line.mid(span.Start + span.Length))
                                   : line.toString());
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
    auto secret = std::make_shared<TSecretBuffer>();
    // 0 covers a missing secret= as well as one that is empty or holds nothing but blanks and
    // padding.
    const int read = span.Length > 0 ? DecodeSecret(line.mid(span.Start, span.Length), *secret) : 0;
    if (read == 0) {
        error = QStringLiteral("The one-time code key has no secret");
        return {};
    }
    if (read < 0) {
        error = QStringLiteral("The one-time code key's secret is not valid Base32 (letters A to Z and digits 2 to 7)");
        return {};
    }
    // A missing parameter reads as an empty text and leaves the default, SHA1. The comparison is
    // in upper case, while the message shows the name as the URI writes it.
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
    // One flag serves both calls of Whole, since the method returns as soon as it turns false.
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
    // IsValid looks at FSecret alone, so it is set last, when every other field has passed its
    // check.
    key.FSecret = std::move(secret);
    return key;
}

QString TOneTimeKey::Code(qint64 unixTime) const
{
    // KeyCode relies on this: it calls Code on an invalid key too and passes on the empty text.
    if (!IsValid())
        return {};
    InitOath();
    // In liboath, no flag means HMAC-SHA1.
    const int flags = FAlgorithm == TAlgorithm::Sha256   ? OATH_TOTP_HMAC_SHA256
                      : FAlgorithm == TAlgorithm::Sha512 ? OATH_TOTP_HMAC_SHA512
                                                         : 0;
    // Room for the longest code, 8 digits, and the closing zero that liboath writes.
    char code[16] = {};
    const int result = oath_totp_generate2(FSecret->Data(), size_t(FSecret->Size()), time_t(unixTime), unsigned(FPeriod), 0,
                                           unsigned(FDigits), flags, code);
    const QString digits = result == OATH_OK ? QString::fromLatin1(code) : QString();
    sodium_memzero(code, sizeof code);
    return digits;
}

int TOneTimeKey::SecondsLeft(qint64 unixTime) const
{
    // For times from 0 on the result runs from the full period down to 1 and is never 0: with 30
    // seconds, time 60 gives 30 and time 89 gives 1. Parse lets no period below 1 through, so the
    // division is defined.
    return FPeriod - int(unixTime % FPeriod);
}

QString TOneTimeKey::CodeNowShown() const
{
    // The clock is read once, so that the code and the seconds left belong to the same period.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return QStringLiteral("%1 (%2 s)").arg(OneTimeCode::Grouped(Code(now))).arg(SecondsLeft(now));
}

namespace OneTimeCode {

namespace {

// The key line in the notes, where they hold it.
QStringView KeyLineIn(QStringView notes)
{
    // The result is a view into the notes and holds only as long as they do. The first otpauth
    // line counts, whatever its type; Parse decides whether it can be used.
    for (const QStringView line : notes.tokenize(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(UriStart, Qt::CaseInsensitive))
            return trimmed;
    }
    return {};
}

} // namespace

QString KeyLine(const QString &notes)
{
    return KeyLineIn(notes).toString();
}

QList<TSecretSpan> SecretSpans(const QString &notes)
{
    static const QRegularExpression secret(QStringLiteral("[?&]secret=([^&#\\s]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<TSecretSpan> spans;
    // Where the current line starts in the notes. A match counts from its own line, so this is
    // added to it: after a first line "abc" the second starts at 4, and a secret at 24 in that
    // line stands at 28 in the notes.
    qsizetype start = 0;
    for (const QStringView line : QStringView(notes).tokenize(u'\n')) { // views: no copy of a secret
        // Trimming is for the test only. The match runs on the untrimmed line, because leading
        // blanks count in the offset.
        if (line.trimmed().startsWith(UriStart, Qt::CaseInsensitive)) {
            const QRegularExpressionMatch value = secret.match(line);
            // A key line without a secret still gets an entry, of length -1, so that the first
            // entry belongs to the first key line.
            spans.append(value.hasMatch() ? TSecretSpan{start + value.capturedStart(1), value.capturedLength(1)}
                                          : TSecretSpan());
        }
        // The 1 is for the line feed, which tokenize leaves out of the views.
        start += line.size() + 1;
    }
    return spans;
}

TSecretSpan SecretSpan(const QString &notes)
{
    // On an empty list value gives a default span, whose length is -1.
    return SecretSpans(notes).value(0);
}

QString Masked(const QString &notes)
{
    const TSecretSpan span = SecretSpan(notes);
    // Covers notes without a key line, a line without secret= and an empty secret: there is
    // nothing to hide in them.
    if (span.Length <= 0)
        return notes;
    QString masked; // put together around the secret, which is never copied
    masked.reserve(notes.size() - span.Length + SecretMask.size());
    return masked.append(QStringView(notes).left(span.Start))
        .append(SecretMask)
        .append(QStringView(notes).mid(span.Start + span.Length));
}

TOneTimeKey KeyOf(QStringView notes, QString &error)
{
    error.clear();
    const QStringView line = KeyLineIn(notes);
    return line.isEmpty() ? TOneTimeKey() : TOneTimeKey::Parse(line, error);
}

QString KeyCode(const TRecord &entry, qint64 unixTime, QString &error)
{
    const TOneTimeKey key = KeyOf(entry.Notes, error);
    const QString title = TitleRule::Shown(entry.Title);
    // An error here means that a line was found but cannot be used; an invalid key without an
    // error means that there was no line.
    if (!error.isEmpty())
        error = QStringLiteral("\"%1\": %2").arg(title, error);
    else if (!key.IsValid())
        error = QStringLiteral("\"%1\" has no one-time code key: no line of its notes starts with otpauth://totp/")
                    .arg(title);
    return key.Code(unixTime);
}

QString Grouped(const QString &code)
{
    // With an odd number of digits the second group is the longer: 7 digits split into 3 and 4. An
    // empty code gives a lone blank.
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
    // Must come before the test for '=', which the query of a URI holds as well.
    if (text.startsWith(UriStart, Qt::CaseInsensitive)) {
        const QUrl url(text);
        // Without a label the path is empty or just "/". The query is taken over in its encoded
        // form, so its escapes stay as they were.
        line = url.path().size() <= 1 && !title.trimmed().isEmpty() // no label: the entry's title
                   ? TotpStart + Label(title) + u'?' + url.query(QUrl::FullyEncoded)
                   : text;
    } else if (text.contains(u'=')) {
        line = FromKeePassXc(text, title, error);
    } else {
        line = TotpStart + Label(title) + QStringLiteral("?secret=") + NormalSecret(text);
    }
    // The error is tested first because Parse clears it: the reason FromKeePassXc gave would be
    // lost.
    if (!error.isEmpty() || !TOneTimeKey::Parse(line, error).IsValid())
        return {};
    return line;
}

QString KeyName(const QString &uri)
{
    const QUrl url(uri.trimmed());
    // mid(1) drops the slash before the label.
    const QString label = url.path(QUrl::FullyDecoded).mid(1).trimmed();
    const qsizetype colon = label.indexOf(u':');
    // Without a colon indexOf gives -1, so mid(0) takes the whole label as the account.
    const QString account = label.mid(colon + 1).trimmed();
    QString issuer = QUrlQuery(url).queryItemValue(QStringLiteral("issuer"), QUrl::FullyDecoded).trimmed();
    // The issuer= parameter goes before the label's prefix. The test of colon is needed: left(-1)
    // returns the whole label, which would then show as issuer and account both.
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
    // Equal means the same text to the letter: two URIs that differ only in case both stay.
    for (const QString &text : texts)
        if (text.startsWith(TotpStart, Qt::CaseInsensitive) && !found.Keys.contains(text))
            found.Keys.append(text);
    const auto any = [&texts](const QString &start) {
        return std::any_of(texts.cbegin(), texts.cend(), [&start](const QString &text) {
            return text.trimmed().startsWith(start, Qt::CaseInsensitive);
        });
    };
    // Keys whose names differ only in case, or not at all, keep the order in which their codes
    // were given.
    std::stable_sort(found.Keys.begin(), found.Keys.end(), [](const QString &left, const QString &right) {
        return KeyName(left).compare(KeyName(right), Qt::CaseInsensitive) < 0;
    });
    // One usable key is enough: Reason stays empty, whatever the other codes hold.
    if (!found.Keys.isEmpty())
        return found;
    // The order decides when several kinds are on the screen: a counter key is named before a web
    // address.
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
    // The same test as in KeyLineIn, so the line replaced is the one that KeyOf reads; later
    // otpauth lines stay as they are.
    const auto held = std::find_if(lines.begin(), lines.end(), [](const QString &given) {
        return given.trimmed().startsWith(UriStart, Qt::CaseInsensitive);
    });
    if (held != lines.end()) {
        *held = line;
    } else {
        // Blank lines at the end go, so that the key follows the last line of text directly; those
        // between other lines stay.
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        lines.append(line);
    }
    const QString result = lines.join(u'\n');
    // Measured on the finished text, after a replaced line or dropped blank lines have made room.
    // Exactly NotesLength characters still fit.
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
