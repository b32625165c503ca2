// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordGenerator.h"

#include "Exceptions.h"
#include "SecureMemory.h"

#include <QFile>

#include <sodium.h>

#include <algorithm>

namespace {

// The four classes, each without the characters that pass for one another.
constexpr std::array<QStringView, TGeneratorOptions::ClassCount> Classes {
    u"ABCDEFGHJKLMNPQRSTUVWXYZ",
    u"abcdefghijkmnpqrstuvwxyz",
    u"23456789",
    u"!#$%&*+-=?@^_~",
};

// True when the password holds a character of each chosen class; classes not chosen are not looked
// at. The drawing loop of GeneratePassword ends on this.
bool HasEveryClass(const QString &password, const TGeneratorOptions &options)
{
    for (size_t i = 0; i < Classes.size(); ++i) {
        if (options.Classes[i]
            && std::none_of(password.begin(), password.end(), [&](QChar c) { return Classes[i].contains(c); }))
            return false;
    }
    return true;
}

} // namespace

// In the order of Classes, so that one index means the same class in the names, the options and
// the character sets.
const std::array<QString, TGeneratorOptions::ClassCount> TGeneratorOptions::ClassNames {
    QStringLiteral("Upper-case letters"), QStringLiteral("Lower-case letters"), QStringLiteral("Digits"),
    QStringLiteral("Symbols")};

TGeneratorOptions TGeneratorOptions::Checked() const
{
    TGeneratorOptions checked = *this;
    // A length of 5 becomes 12 and one of 100 becomes 64.
    checked.Length = std::clamp(Length, MinLength, MaxLength);
    // With no class chosen GeneratePassword would have an empty alphabet to draw from, so all four
    // are turned on again.
    if (std::none_of(Classes.begin(), Classes.end(), [](bool chosen) { return chosen; }))
        checked.Classes = TGeneratorOptions().Classes;
    checked.Words = std::clamp(Words, MinWords, MaxWords);
    if (!Separators.contains(Separator))
        checked.Separator = TGeneratorOptions().Separator;
    return checked;
}

namespace WordList {

QStringList Read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList words;
    while (!file.atEnd()) {
        // Takes what follows the last tab, so "11111", a tab and "abacus" give "abacus"; a line
        // without a tab is taken whole.
        const QString word = QString::fromUtf8(file.readLine()).section(u'\t', -1).trimmed();
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

QString Missing()
{
    return QStringLiteral("The word list %1 cannot be read: install the package diceware for passphrases, or "
                          "choose characters in the generator's options.")
        .arg(Path);
}

const QStringList &Words()
{
    // Read at the first call and kept: a list that could not be read then stays empty until the
    // program ends.
    static const QStringList words = Read(Path);
    return words;
}

} // namespace WordList

QString GeneratePassphrase(const QStringList &list, int words, QChar separator)
{
    InitSodium();
    QStringList drawn;
    // The list must not be empty, as there would be no element to take; GeneratePassword checks
    // that first. A word may be drawn more than once. randombytes_uniform favours no index, as a
    // plain remainder would.
    for (int i = 0; i < words; ++i)
        drawn.append(list[qsizetype(randombytes_uniform(std::uint32_t(list.size())))]);
    return drawn.join(separator);
}

QString GeneratePassword(const TGeneratorOptions &wanted)
{
    InitSodium();
    // The loop below relies on these bounds: at least one class is on, and 12 or more characters
    // have room for all four.
    const TGeneratorOptions options = wanted.Checked();
    if (options.Passphrase) {
        if (WordList::Words().isEmpty())
            throw Exception(WordList::Missing());
        return GeneratePassphrase(WordList::Words(), options.Words, options.Separator);
    }
    // No character is in two classes, so each has the same chance; all four together give 24 + 24
    // + 8 + 14 = 70 characters.
    QString alphabet;
    for (size_t i = 0; i < Classes.size(); ++i) {
        if (options.Classes[i])
            alphabet += Classes[i];
    }
    // Drawn again until every class chosen is in it (at 20 characters of all four, about one
    // draw in ten): each password of the alphabet that has them all is as likely as any other.
    QString password;
    do {
        password.clear();
        for (int i = 0; i < options.Length; ++i)
            password += alphabet[qsizetype(randombytes_uniform(std::uint32_t(alphabet.size())))];
    } while (!HasEveryClass(password, options));
    return password;
}
