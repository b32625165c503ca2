// SPDX-License-Identifier: GPL-3.0-or-later
#include "VaultOpening.h"

#include "RecordStore.h"

#include "Dialogs.h"
#include "IniFile.h"
#include "Process.h"
#include "SealedProfile.h"
#include "iDat.h"

#include <QStringDecoder>

// Checks by content whether bytes may be opened as a vault, ends the process on settings that
// contradict enciphered entries, and moves a vault to a newly set password. The functions share no
// state: the catalogue, the settings and the key material come from the caller. WriteNewPassword
// changes ini in memory only, so its work is lost unless the caller writes the file afterwards.
bool IsProfileFile(QByteArrayView bytes)
{
    if (bytes.trimmed().isEmpty() || IsSealedProfile(bytes))
        return true;
    // Holds the converted text that bytes then points into, so it has to live until the loop below
    // is done.
    QByteArray widened;
    if (bytes.startsWith("\xFF\xFE")) { // UTF-16 LE: the headers are ASCII, read as UTF-8
        QStringDecoder utf16(QStringConverter::Utf16LE);
        const QString text = utf16.decode(bytes.sliced(2));
        widened = text.toUtf8();
        bytes = widened;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
    }
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        // Trimming takes off the carriage return of a Windows line and blanks before a header.
        const QByteArrayView line = bytes.sliced(at, end - at).trimmed();
        const auto startsWith = [&line](QByteArrayView header) {
            return line.size() >= header.size() && line.first(header.size()).compare(header, Qt::CaseInsensitive) == 0;
        };
        if (startsWith("[_Setup_]") || startsWith("[Item-"))
            return true;
        at = end + 1;
    }
    return false;
}

void RefuseDamagedFile(const TCatalogue &plainScan, const QString &fileName)
{
    if (!plainScan.Enciphered)
        return;
    const QString damaged = QStringLiteral("The profile file %1 is damaged: its entries are enciphered but its "
                                           "settings hold no password.");
    MessageDlg(damaged.arg(fileName), TMsgDlgType::Error, mbOK, 0);
    ExitProcess(ExitProfileDamaged);
}

void WriteNewPassword(TIniFile &ini, TdmiDat &dat, int count, bool seal, int timeout, const QString &verifier)
{
    TRecordStore store(ini, dat, dat.GetSeed(), dat.GetDimmer());
    store.WriteSetup({dat.GetSeed(), dat.GetDimmer(), timeout}, false);
    if (!verifier.isEmpty())
        store.WriteVerifier(verifier);
    store.RekeyAll(count);
    if (seal) {
        dat.MakeVaultKey();
        ini.SetSealed(true);
    }
}
