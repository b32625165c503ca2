// SPDX-License-Identifier: GPL-3.0-or-later
// The merge of a conflict copy, both files cut from the input behind settings of the fuzzing
// password (so that most inputs get past the first check): it refuses or merges, never crashes,
// hangs or reads outside its data; a merged file reads again, and the same copy merged a second
// time changes nothing. The copy's name, also from the input, is told apart by ConflictCopyOf.

#include "FuzzKey.h"
#include "IniFile.h"
#include "RecordStore.h"
#include "SysUtils.h"
#include "VaultMerge.h"

#include <QDate>
#include <QFileInfo>

using namespace FuzzSupport;

namespace {

constexpr int Seed = 9;
const QString CopyName = QStringLiteral("hollyvane.sync-conflict-20261216-101010-ABCDEFG.ini");

QByteArray WithSettings(const QByteArray &bytes)
{
    const int dimmer = TdmiDat::PasswordSum(ToWide(FuzzPassword));
    return "[_Setup_]\r\nSeed=" + QByteArray::number(Seed) + "\r\nDimmer=" + QByteArray::number(dimmer) + "\r\n"
        + bytes;
}

void NameTold(const QString &profile, const QByteArray &bytes)
{
    const QString name = ToWide(bytes.first(std::min<qsizetype>(bytes.size(), 80))).remove(u'/').remove(QChar(0));
    const auto copy = ConflictCopyOf(profile, ScratchPath(name));
    Require(!copy
            || (QFileInfo(copy->Path).absolutePath() == QFileInfo(profile).absolutePath()
                && copy->Path != QFileInfo(profile).absoluteFilePath()));
}

// The copy merged into the vault; false when it was refused.
bool Merged(const QString &profile, const QString &copy, TMergeReport &report)
{
    try {
        TIniFile ini(profile);
        report = MergeVault(ini, FuzzDat(), copy, CopyName, QDate(2026, 12, 16));
        ini.UpdateFile();
        return true;
    } catch (const EMergeRefused &) {
        return false;
    } catch (const EIniFileException &) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = Bytes(data, size);
    const qsizetype half = input.size() / 2;
    const QString profile = ScratchPath(QStringLiteral("hollyvane.ini"));
    const QString copy = ScratchPath(CopyName);
    WriteBytes(profile, WithSettings(input.first(half)));
    WriteBytes(copy, WithSettings(input.sliced(half)));
    NameTold(profile, input);

    TMergeReport report;
    if (!Merged(profile, copy, report))
        return 0;
    const TIniFile merged(profile);
    TRecordStore::ReadSetup(merged);
    Require(Merged(profile, copy, report) && report.IsEmpty());
    return 0;
}
