// SPDX-License-Identifier: GPL-3.0-or-later
// passwd, seal and unseal: what the window's Ctrl+G and Ctrl+E do.
#include "Command.h"
#include "Terminal.h"
#include "TerminalNewPrompt.h"
#include "Vault.h"

#include "IniFile.h"
#include "PasswordChange.h"
#include "Process.h"
#include "iDat.h"

using namespace CommandSupport;

namespace {

const QString NoPasswordText = QStringLiteral("set a master password first: only a vault with a password can be %1");

// Seals or unseals the vault in one store operation.
int SetSealed(TVault &vault, bool seal)
{
    vault.LockForWriting();
    const auto ini = vault.Open();
    if (!vault.HasPassword())
        UsageError(NoPasswordText.arg(QStringLiteral("sealed")));
    if (ini->IsSealed() == seal) {
        Complain(seal ? QStringLiteral("the vault is sealed already") : QStringLiteral("the vault is not sealed"));
        return 0;
    }
    if (seal)
        vault.Dat().MakeVaultKey();
    ini->SetSealed(seal);
    ini->UpdateFile();
    Complain(
        seal ? QStringLiteral("Sealed %1: the Windows program cannot read it now.").arg(vault.ProfilePath())
             : QStringLiteral("Unsealed %1: it is in the Windows program's format again.").arg(vault.ProfilePath()));
    return 0;
}

// The master password changed in place: the new one typed twice, every entry re-enciphered
// under it in one write of the file. A vault without one is given one, as the window's first
// start offers: its entries enciphered under it in the same write.
int Passwd(const QCommandLineParser &, TVault &vault)
{
    vault.LockForWriting();
    vault.OfferPassword();
    const auto ini = vault.Open();
    if (vault.PasswordWasSet()) {
        ini->UpdateFile();
        Complain(QStringLiteral("Password set: the entries are enciphered under it."));
        return 0;
    }
    const std::unique_ptr<TSecureBytes> password = TTerminalNewPrompt().AskNewPassword(!ini->IsSealed());
    if (!password) {
        Complain(QStringLiteral("Nothing was changed."));
        return 2;
    }
    switch (ChangeMasterPassword(*ini, vault.Dat(), Terminal::View(*password))) {
    case TPasswordChange::Changed:
        Complain(QStringLiteral("Password changed"));
        return 0;
    case TPasswordChange::EntriesUnreadable:
        Complain(QStringLiteral("The password does not open every entry; nothing was changed."));
        return ExitProfileDamaged;
    case TPasswordChange::NoPassword:
    case TPasswordChange::InvalidPassword:
        break;
    }
    return 1; // ruled out above: the password is set, and the prompt takes only valid ones
}

} // namespace

QList<TCommand> VaultCommands()
{
    const auto none = [](QCommandLineParser &) {};
    return {
        {QStringLiteral("passwd"),
         QStringLiteral("Changes the master password (what Ctrl+G does): the new one typed twice, every entry "
                        "enciphered under it in one write."),
         QString(), none, Passwd},
        {QStringLiteral("seal"),
         QStringLiteral("Keeps the profile file inside modern encryption (the Windows program cannot read it)."),
         QString(), none, [](const QCommandLineParser &, TVault &vault) { return SetSealed(vault, true); }},
        {QStringLiteral("unseal"), QStringLiteral("Puts the profile file back into the Windows program's format."),
         QString(), none, [](const QCommandLineParser &, TVault &vault) { return SetSealed(vault, false); }},
    };
}
