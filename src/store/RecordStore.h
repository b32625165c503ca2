// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ChangeMark.h"
#include "EntryText.h"
#include "Exceptions.h"
#include "SecureMemory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QList>

#include <memory>
#include <optional>

class TIniFile;
class TdmiDat;

// Literals of the profile file.
namespace Profile {
inline const QString SetupSection = QStringLiteral("_Setup_");
inline const QString DeletedMarker = QStringLiteral("$$DELETED$$");
inline const QString LineJoiner = QStringLiteral("$$CR$$");
inline const QString EndMarker = QStringLiteral("QQQQQ");
inline const QString Notice = QStringLiteral("DO NOT TAMPER WITH THIS DATABLOCK !!!!");
inline const QString VerifierKey = QStringLiteral("Verifier");
// The edit the idle end left unsaved: a section of its own, which the Windows program never reads.
inline const QString DraftSection = QStringLiteral("Hollyvane-Draft");
constexpr int DefaultTimeout = 300000;
constexpr int ListTitleWidth = 80;
// The notes the window holds, line breaks ("\n") included.
constexpr int NotesLength = 300;
} // namespace Profile

// A one-line field's text (title, link, user name, password) as the store writes it: every
// control character, line and paragraph separators included, becomes a space. A line feed
// would start a line of its own in the profile file.
QString OneLineText(QString text);
// Whether the file gives the title a meaning of its own (the deleted marker, the end marker),
// compared as the store compares titles: as written (one line, trimmed), letter case counting.
bool IsReservedTitle(const QString &title);

// Raised by WriteRecord for a reserved title, before anything is written.
class EReservedTitle : public Exception
{
public:
    EReservedTitle() : Exception(QStringLiteral("This title is reserved; choose another.")) {}
};

// One entry as the editor holds it: five fields (the notes' lines separated by "\n") and the key byte.
struct TRecord
{
    QString Title;
    QString Link;
    QString Name;
    QString Pass;
    QString Notes;
    int Key = 0;
};

// An edit of an entry that was not saved: the entry's fields as the editor held them, and the
// record number of the entry it changes (NewEntry for one not yet stored).
struct TDraft
{
    static constexpr int NewEntry = -1;
    TRecord Record;
    int RecNo = NewEntry;
};

struct TSetup
{
    int Seed = 0;
    int Dimmer = 0;
    int Timeout = Profile::DefaultTimeout;
};

struct TCatalogue
{
    QStringList Lines;       // list entries, in file order
    int Count = 0;           // the record number at which the scan stopped
    bool Enciphered = false; // a listed entry has a nonzero key byte
    std::unique_ptr<TEntryText> Fields; // the search's fields of the listed entries, when asked for
};

// "Item-" and the record number in upper-case hexadecimal, at least 4 digits.
QString RecordSection(int recNo);
// The title padded with spaces or cut to 80 characters.
QString ListTitle(const QString &title);
// The list line of an entry: its 80-character title followed by the record number in decimal.
QString ListEntry(const QString &title, int recNo);

// The entry sections and the settings section of one profile file object, enciphered with
// the data module's derived key. Every call works in memory; the caller writes the file once.
class TRecordStore
{
public:
    TRecordStore(TIniFile &ini, const TdmiDat &dat, int seed, int dimmer);

    static TSetup ReadSetup(const TIniFile &ini);
    // Seed, Dimmer, Timer and NOTICE; settings without a password lose the verifier too.
    void WriteSetup(const TSetup &setup, bool withLineBreak);
    // The check of the password (TVerifier), a key of its own after NOTICE; empty when there is none.
    static QString ReadVerifier(const TIniFile &ini);
    void WriteVerifier(const QString &verifier);

    // The entry deciphered; a key byte that would leave a field plain becomes a fresh one. Without
    // the password, its field stays enciphered: Pass is then "********", or empty for an entry without one.
    TRecord ReadRecord(const QString &section, bool withPassword = true) const;
    // Stores the entry, choosing its key byte first: plain while no password is set, a fresh
    // one for every new entry. isNew adds the line feed after the notes. Every field is written
    // as OneLineText gives it, the notes line by line. A reserved title raises EReservedTitle.
    void WriteRecord(const QString &section, TRecord &record, bool isNew);
    // Marks the entry deleted: the deleted marker as its title, plain, every other field empty.
    void DeleteRecord(const QString &section);

    // The draft in its own section: the record number of its entry under "Of", then the keys of an
    // entry, every field enciphered as an entry's under a fresh key byte. Only a vault with a
    // password keeps one (a draft is never stored plain): without one, nothing is written.
    void WriteDraft(const TDraft &draft);
    // The draft the file holds; nullopt when there is none, or when it does not decipher to text
    // with this store's key (the password was changed without it).
    std::optional<TDraft> ReadDraft() const;
    bool HasDraft() const;
    void DeleteDraft();

    // The first free record number from `from` on: one whose entry is missing or deleted.
    int NextRecordNumber(int from = 0) const;
    // previous is an earlier scan's lines, in file order: the lines that are equal share their text.
    // With searchFields, the same pass also deciphers the link, user name and notes of every listed
    // entry into the catalogue's Fields (never the password).
    TCatalogue ScanCatalogue(const QStringList &previous = {}, bool searchFields = false) const;

    // Every entry below count rewritten under the current seed and key, with fresh key bytes for
    // plain entries and deleted entries plain (re-key).
    void RekeyAll(int count);
    // Every entry the file holds (each "Item-" section, listed or not: also those after a missing
    // entry or the end marker) read with this store's key and written, as RekeyAll writes them,
    // with the key of next under nextSeed (a change of password; see ChangeMasterPassword). An
    // entry at a time is deciphered, into guarded memory that the next one reuses. When a field of
    // an entry that is not deleted does not decipher to text (a control character other than tab),
    // it stops and returns false: the profile file object then holds part of the change, and is
    // not to be written. The draft goes over with the entries; one that does not read is dropped.
    bool ReencipherAll(const TdmiDat &next, int nextSeed, int nextDimmer);

    // An entry as a merge sees it.
    struct TEntryState
    {
        int RecNo = 0;
        TChangeMark Mark; // its own, or one made from its record number, without changes or time
        bool Marked = false; // the section holds a mark
        bool Stale = false; // ... that does not fit the fields (changed or deleted by the Windows program)
        bool Deleted = false;
        bool IsText = true; // every field deciphers to text
        QByteArray Hash; // MarkHash of the fields
        QByteArray TitleHash; // MarkHash of the title, letter case aside
    };
    // The entries below the catalogue's end, in file order; deleted ones included.
    QList<TEntryState> EntryStates() const;
    // The marks of the entries that were deleted while the vault kept marks.
    QList<TChangeMark> DeletedMarks() const;
    void WriteDeletedMarks(const QList<TChangeMark> &marks);
    // Whether writes keep change marks (TChangeMark): once the vault has them, or in a folder that
    // a sync tool shares. WriteRecord then marks the entry changed by this machine, DeleteRecord
    // adds its mark to the deleted ones.
    bool KeepsMarks() const;
    // from's entry at fromRecNo written at recNo as a new entry (suffix added to its title), with
    // this mark; from may be this store.
    void CopyRecord(const TRecordStore &from, int fromRecNo, int recNo, TChangeMark mark, QByteArrayView suffix = {});
    // The mark written to the entry at recNo, its hash made from the fields there.
    void WriteMark(int recNo, TChangeMark mark);
    // Marks kept from now on, as in a shared folder (the first mark written says so in the file).
    void KeepMarks() { FKeepsMarks = true; }
    // The entry's title, trimmed; its fields are read in guarded memory.
    QString ReadTitle(int recNo) const;

    // 1..255, never a value that gives a field the key index 0.
    static int FreshKeyByte();

private:
    // The entry's mark as stored, or one made from its record number.
    TChangeMark MarkOf(QByteArrayView section, int recNo, bool *marked = nullptr) const;
    void WriteMark(QByteArrayView section, TChangeMark mark);
    void AddDeletedMark(const TChangeMark &mark);

    // An entry as TRecord holds it, its fields as narrow text (what ToNarrow gives for them).
    struct TNarrowRecord
    {
        QByteArrayView Title;
        QByteArrayView Link;
        QByteArrayView Name;
        QByteArrayView Pass;
        QByteArrayView Notes;
        int Key = 0;
    };
    // Where an entry's text is made, read or written: guarded memory, wiped as it is reused.
    struct TRooms
    {
        TSecretBuffer Fields[5];
        TSecretBuffer Wide;
        TSecretBuffer OneLine;
        TSecretBuffer Joined;
    };

    QByteArray FieldsHash(const TNarrowRecord &record) const;
    // As ReadRecord, the fields in FRooms until the next read; isText is cleared when a field holds
    // a control character other than tab.
    TNarrowRecord ReadNarrow(QByteArrayView section, bool &isText, bool withPassword = true) const;
    // As WriteRecord with the key byte already chosen and the title not checked: the passes
    // rewrite deleted entries too.
    void WriteNarrow(QByteArrayView section, const TNarrowRecord &record, bool isNew);
    // As the re-key writes an entry: plain when deleted or while no password is set.
    void WriteRekeyed(QByteArrayView section, TNarrowRecord &record);
    // The link, user name and notes of a listed entry into fields, deciphered in FRooms.
    void AddSearchFields(QByteArrayView section, int key, TEntryText &fields, int recNo) const;
    QByteArray Decipher(QByteArrayView stored, int keyIndex) const;
    void Decipher(QByteArrayView stored, int keyIndex, TSecretBuffer &text) const;
    TRooms &Rooms() const;
    // The names of the "Item-" sections, in file order.
    QList<QByteArray> EntrySections() const;
    // The stored value in FEnciphered, valid until the next call.
    QByteArrayView Encipher(QByteArrayView text, int keyIndex);

    TIniFile &FIni;
    const TdmiDat &FDat;
    int FSeed;
    int FDimmer;
    // Made at the first read or write.
    mutable std::unique_ptr<TRooms> FRooms;
    mutable std::optional<bool> FKeepsMarks;
    // Every value written is enciphered in here, whose room serves the next.
    QByteArray FEnciphered;
};
