#include "SealedVault.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Process.h"

namespace {

TVaultKeeper *TheKeeper = nullptr;

[[noreturn]] void Refuse(const QString &fileName, TSealedResult result, bool atStartUp)
{
    const QString message = SealedResultMessage(result, fileName);
    if (!atStartUp)
        throw EIniFileException(message);
    MessageDlg(message, TMsgDlgType::Error, mbOK, 0);
    ExitProcess(SealedResultExitCode(result));
}

} // namespace

void SealedVault::SetKeeper(TVaultKeeper *keeper)
{
    TheKeeper = keeper;
}

TVaultKeeper *SealedVault::Keeper()
{
    return TheKeeper;
}

QByteArray SealedVault::Open(const QString &fileName, QByteArrayView sealed)
{
    if (!TheKeeper)
        throw EIniFileException(QStringLiteral("Unable to read %1").arg(fileName));
    const bool atStartUp = !TheKeeper->VaultKey();
    TSealedHeader header;
    TSealedResult result = ReadSealedHeader(sealed, header);
    QByteArray legacy;
    if (result == TSealedResult::Ok) {
        const TVaultKey &key = atStartUp ? TheKeeper->UnlockVault(fileName, header) : *TheKeeper->VaultKey();
        result = key.Open(sealed, legacy);
    }
    if (result != TSealedResult::Ok)
        Refuse(fileName, result, atStartUp);
    return legacy;
}

QByteArray SealedVault::Seal(const QString &fileName, QByteArrayView legacy)
{
    const TVaultKey *key = TheKeeper ? TheKeeper->VaultKey() : nullptr;
    if (!key)
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName));
    return key->Seal(legacy);
}
