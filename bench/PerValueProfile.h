// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordStore.h"

#include <QString>

class TdmiDat;

// The original platform's profile service: every read opens and reads the whole file anew,
// every write does the same and then replaces the whole file. Kept only to compare with the
// store's operations, which read the file once and write it once.
class TPerValueProfile
{
public:
    explicit TPerValueProfile(const QString &fileName) : FFileName(fileName) {}

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &ident, int defaultValue) const;
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);

    // The store's catalogue scan and re-key pass, value by value over this service. The scan
    // stops after limit entries when limit is not negative, so that a large file can be sampled.
    TCatalogue ScanCatalogue(const TdmiDat &dat, int seed, int limit = -1) const;
    void RekeyAll(const TdmiDat &dat, int seed, int count);

private:
    QString FFileName;
};
