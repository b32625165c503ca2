// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <memory>

class TSecretBuffer;

struct TRecord;

// Time-based one-time codes (RFC 6238), the second factor that sites ask for beside the
// password. An entry's key is a line of its notes holding an otpauth URI:
//   otpauth://totp/Label?secret=BASE32&issuer=Site&algorithm=SHA1&digits=6&period=30
// (algorithm SHA1, SHA256 or SHA512, digits 6 to 8, period in seconds; by default SHA1, 6, 30).
// The codes come from liboath; the file keeps the line as it is, so the Windows program shows
// it as a line of the notes. The secret is read from the line straight into guarded memory,
// decoded, and the codes are made from there: no copy of it, as text or bytes, is made in
// ordinary memory. Copies of a key share its guarded bytes.
class TOneTimeKey
{
public:
    enum class TAlgorithm { Sha1, Sha256, Sha512 };

    // The key of an otpauth://totp/ URI; a URI that cannot be used gives an invalid key and the
    // reason in error (bad Base32, an unknown algorithm, HOTP, digits out of 6 to 8 …).
    static TOneTimeKey Parse(QStringView uri, QString &error);

    bool IsValid() const { return FSecret != nullptr; }
    int Digits() const { return FDigits; }
    int Period() const { return FPeriod; }

    // The code at unixTime (seconds since 1970), as digits; the seconds it stays valid from then.
    QString Code(qint64 unixTime) const;
    int SecondsLeft(qint64 unixTime) const;
    // The code now and its seconds left, as the window and the command line show them:
    // "492 039 (17 s)".
    QString CodeNowShown() const;

private:
    std::shared_ptr<const TSecretBuffer> FSecret; // decoded
    TAlgorithm FAlgorithm = TAlgorithm::Sha1;
    int FDigits = 6;
    int FPeriod = 30;
};

namespace OneTimeCode {

inline const QString UriStart = QStringLiteral("otpauth://");
inline const QString TotpStart = QStringLiteral("otpauth://totp/");

// The first line of the notes that holds an otpauth URI, trimmed; empty when there is none.
QString KeyLine(const QString &notes);
// The mask that stands for the key's secret where the key line is shown or printed:
//   otpauth://totp/Example:alice?secret=••••••••&issuer=Example
inline const QString SecretMask = QString(8, QChar(0x2022));

// Where the value of a key line's secret= stands in the notes: its start and its length, which
// is -1 when the notes hold no key line or the line no secret=.
struct TSecretSpan
{
    qsizetype Start = 0;
    qsizetype Length = -1;
};
// The first key line's secret (the key's), and the secrets of every line starting otpauth://.
TSecretSpan SecretSpan(const QString &notes);
QList<TSecretSpan> SecretSpans(const QString &notes);
// The notes with the key line's secret as the mask, the rest as it stands.
QString Masked(const QString &notes);

// The key of the notes' line; an invalid key with the reason in error when the line cannot be
// used, and an invalid key with an empty error when the notes hold no line.
TOneTimeKey KeyOf(QStringView notes, QString &error);

// The code of the entry's key at unixTime (seconds since 1970); empty, with the reason naming the
// entry in error, when its notes hold no key or one that cannot be used.
QString KeyCode(const TRecord &entry, qint64 unixTime, QString &error);

// The digits in two groups, as they are read out: "492 039", "1234 5678", "123 4567".
QString Grouped(const QString &code);

// A key as another program or the user gives it, made into the notes' line: an otpauth://totp/
// URI (the title as its label when it has none), a bare Base32 secret, or KeePassXC's
// "key=…&period=…&digits=…". What cannot be made into a working key (Steam's codes, HOTP, bad
// Base32) gives an empty line and the reason in error.
QString LineFromKey(const QString &given, const QString &title, QString &error);

// The key's issuer and account as a person tells keys apart: "Example: alice", from its label
// ("Issuer:account") and its issuer=; the one of them it has, or "(no name)".
QString KeyName(const QString &uri);

// What the texts of the QR codes on the screen hold for this window: the time-based keys among
// them, each once, in the order of their names, or else why none can be taken (no QR code, a web
// address, a counter key …).
struct TQrKeys
{
    QStringList Keys;
    QString Reason;
};
TQrKeys KeysAmong(const QStringList &texts);

// The notes with the key's line in place of the line they hold, or added as their last line.
// Notes that would go over the window's 300 characters are left as they are: an empty result
// and the reason in error (the key is never cut).
QString WithKeyLine(const QString &notes, const QString &line, QString &error);

} // namespace OneTimeCode
