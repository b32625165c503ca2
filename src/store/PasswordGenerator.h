// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <array>

// What the generator draws from: a length and the classes (upper- and lower-case letters,
// digits, the symbols !#$%&*+-=?@^_~), none of them with the look-alikes 0 O o 1 l I; or, for a
// passphrase, a number of words from the word list, joined by a separator.
struct TGeneratorOptions
{
    static constexpr int MinLength = 12;
    static constexpr int MaxLength = 64;
    static constexpr int ClassCount = 4;
    static const std::array<QString, ClassCount> ClassNames;
    static constexpr int MinWords = 4;
    static constexpr int MaxWords = 10;
    // The characters a passphrase's words may be joined by.
    static constexpr QStringView Separators = u"-._+=/: ";

    int Length = 20;
    std::array<bool, ClassCount> Classes {true, true, true, true};
    bool Passphrase = false;
    int Words = 6;
    QChar Separator = u'-';

    // Options kept in a file may be anything: a length and a number of words within bounds, at
    // least one class, one of the separators.
    TGeneratorOptions Checked() const;
};

// A new password for the password field: the options' length, at least one character of each
// class chosen, or a passphrase of the options' words from the word list; drawn from the
// system's cryptographic random source. Raises an Exception when the word list is missing.
QString GeneratePassword(const TGeneratorOptions &options = {});

// The EFF's long word list (7776 words) as Debian's diceware package installs it, read once.
namespace WordList {

inline const QString Path = QStringLiteral("/usr/lib/python3/dist-packages/diceware/wordlists/wordlist_en_eff.txt");

// The words of a list file: one a line, after the dice numbers and a tab when there are any.
// Empty when the file cannot be read.
QStringList Read(const QString &path);
// The list at Path; empty when it cannot be read.
const QStringList &Words();
// The message for a list that cannot be read.
QString Missing();

} // namespace WordList

// Words drawn uniformly from the list, each on its own, joined by the separator.
QString GeneratePassphrase(const QStringList &list, int words, QChar separator);
