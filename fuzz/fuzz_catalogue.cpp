// SPDX-License-Identifier: GPL-3.0-or-later
// The record store on an arbitrary profile file, with a password set: the catalogue scan,
// the free-number search, reading entries and the re-key pass over every scanned entry,
// then writing the file. None of it may crash, hang or read outside its data.

#include "FuzzKey.h"
#include "IniFile.h"
#include "RecordStore.h"
#include "SysUtils.h"

#include <algorithm>

using namespace FuzzSupport;

namespace {

constexpr int Seed = 9;
constexpr int EntriesRead = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const TdmiDat &dat = FuzzDat();
    const int dimmer = TdmiDat::PasswordSum(ToWide(FuzzPassword));
    const QString path = ScratchPath(QStringLiteral("hollyvane.ini"));
    WriteBytes(path, Bytes(data, size));

    TIniFile ini(path);
    TRecordStore store(ini, dat, Seed, dimmer);
    TRecordStore::ReadSetup(ini);
    const TCatalogue catalogue = store.ScanCatalogue();
    Require(catalogue.Count >= 0 && catalogue.Lines.size() <= qsizetype(catalogue.Count));
    const int next = store.NextRecordNumber();
    Require(next >= 0);
    for (int i = 0; i <= std::min(catalogue.Count, EntriesRead); ++i)
        store.ReadRecord(RecordSection(i));
    store.RekeyAll(catalogue.Count);
    ini.UpdateFile();

    TIniFile again(path);
    TRecordStore(again, dat, Seed, dimmer).ScanCatalogue();
    return 0;
}
