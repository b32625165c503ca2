// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TBreachList;
class TRecordStore;
class TSecureBytes;
struct TCatalogue;

// The passwords of a vault's entries, for the report: each entry's record number and title in
// ordinary memory, the passwords (UTF-8, each followed by a zero byte) packed in guarded memory,
// wiped when the set goes.
// Entries without a password are left out.
class TPasswordSet
{
public:
    TPasswordSet();
    ~TPasswordSet();
    TPasswordSet(TPasswordSet &&) noexcept;
    TPasswordSet &operator=(TPasswordSet &&) noexcept;

    // The passwords of the listed entries, read with the store; the deciphered password's text
    // is overwritten once it is in the set.
    static TPasswordSet Read(const TRecordStore &store, const TCatalogue &catalogue);

    void Add(int recNo, const QString &title, QStringView password);
    int Size() const { return int(FEntries.size()); }
    int RecNo(int i) const { return FEntries[std::size_t(i)].RecNo; }
    const QString &Title(int i) const { return FEntries[std::size_t(i)].Title; }
    // Valid while the set is not added to; a zero byte follows it.
    QByteArrayView Password(int i) const;

private:
    struct TEntry
    {
        int RecNo;
        QString Title;
        std::size_t Offset;
        std::size_t Length;
    };
    std::vector<TEntry> FEntries;
    std::unique_ptr<TSecureBytes> FPack;
    std::size_t FUsed = 0;
};

// What is wrong with one entry's password: weak (zxcvbn's score below 3), reused (the same
// password in other entries) and breached (in the breach list, so many times).
struct TPasswordFindings
{
    static constexpr int WeakBelow = 3;

    int RecNo = 0;
    QString Title;
    int Score = 4;
    QString Reason;    // what makes a weak password easy to guess
    QString CrackTime; // zxcvbn's offline guess, as "3 minutes"
    QStringList AlsoIn; // the titles of the other entries with this password, in the vault's order
    qint64 TimesSeen = 0;

    bool Weak() const { return Score < WeakBelow; }
    bool Reused() const { return !AlsoIn.isEmpty(); }
    bool Breached() const { return TimesSeen > 0; }
    bool Any() const { return Weak() || Reused() || Breached(); }
    // One line for each finding, as "breached: seen 42 times", "reused: also in Bank, Mail" and
    // "weak: a keyboard pattern, 3 minutes to crack offline"; the worst first.
    QStringList Details() const;
    // Whether this entry's password is worse off than other's: the breached first, the more
    // often seen first; then the reused, the more often used first; then the weak, the easier
    // guessed first.
    bool WorseThan(const TPasswordFindings &other) const;
};

// How far the report is: Done of Total steps. Each password examined is a step; before them, a
// breach list that is not ordered by hash is read from end to end in steps of a thousandth.
struct TReportProgress
{
    int Done = 0;
    int Total = 0;
    bool ReadingList = false; // the breach list is being read from end to end
};

// The findings of every password in the set that has any, worst first (ties in the set's
// order). Reuse is found by a keyed hash (BLAKE2b under a random key) of each password,
// compared in guarded memory; breaches are looked up in the list when one is given, before
// anything else. The passwords are examined on every core. progress, when given, is told how far
// the report is after each step, from any of the threads but one call at a time; when it
// returns false the work stops and the findings are empty. EBreachList when the breach list
// turns out to be no breach list or changed while it was read.
QList<TPasswordFindings> FindPasswordFindings(const TPasswordSet &set, TBreachList *breaches,
                                              const std::function<bool(const TReportProgress &)> &progress = {});
