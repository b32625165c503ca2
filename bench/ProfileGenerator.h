// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordStore.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TdmiDat;

// Profile files of many entries, written the way the program writes them: the settings
// section, then one section per entry stored by the record store, every few entries a
// deletion. All of it is one store operation: one file object, one write of the file.
class TProfileGenerator
{
public:
    // Writes a fixed key file into folder and derives the key from the fixed password.
    explicit TProfileGenerator(const QString &folder);
    ~TProfileGenerator();

    // At most 12 characters, without blanks: the password dialog takes it as typed.
    static inline const QByteArray Password = QByteArrayLiteral("benchpass1");
    static constexpr int Seed = 9;
    static constexpr int DeletedEvery = 50;
    static int Dimmer();

    const TdmiDat &Dat() const { return *FDat; }

    // count entries at path, enciphered under Seed and the password, or plain (Seed 0,
    // Dimmer 0) when enciphered is false; entry DeletedEvery - 1, 2 * DeletedEvery - 1 …
    // is a deletion when withDeletions is true.
    void Write(const QString &path, int count, bool enciphered, bool withDeletions = true) const;

    // Entry i as the editor would hand it to the store: notes of several lines.
    static TRecord Entry(int i);

private:
    std::unique_ptr<TdmiDat> FDat;
};
