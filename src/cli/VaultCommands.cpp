// SPDX-License-Identifier: GPL-3.0-or-later
// passwd, seal and unseal: what the window's Ctrl+G and Ctrl+E do; merge: what it does with a conflict copy;
// stignore: what a sync tool is to leave where it is.
#include "Command.h"
#include "Terminal.h"
#include "TerminalNewPrompt.h"
#include "Vault.h"

#include "IniFile.h"
#include "PasswordChange.h"
#include "Process.h"
#include "VaultMerge.h"
#include "iDat.h"

#include <QFileInfo>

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

// A copy of the vault (a sync tool's conflict copy) merged into it in one write, what it added, updated,
// deleted and doubled printed; the copy then renamed with ".merged" added. --dry-run prints and writes
// nothing.
int Merge(const QCommandLineParser &parser, TVault &vault)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 1)
        UsageError(QStringLiteral("merge needs one FILE"));
    const QString file = arguments.first();
    const QFileInfo info(file);
    if (!info.isFile())
        UsageError(QStringLiteral("%1 is not a file").arg(file));
    if (info.canonicalFilePath() == QFileInfo(vault.ProfilePath()).canonicalFilePath())
        UsageError(QStringLiteral("%1 is the vault itself").arg(file));
    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
    if (!dryRun)
        vault.LockForWriting();
    const auto ini = vault.Open();
    const auto copy = ConflictCopyOf(vault.ProfilePath(), file);
    TMergeReport report;
    try {
        report = MergeVault(*ini, vault.Dat(), file, file, copy ? copy->Date : info.lastModified().date());
    } catch (const EMergeRefused &refused) {
        Complain(refused.Message());
        return 1;
    }
    const std::pair<const char *, const QStringList &> lists[] = {
        {"added", report.Added}, {"updated", report.Updated}, {"deleted", report.Deleted}, {"doubled", report.Doubled}};
    for (const auto &[what, titles] : lists)
        for (const QString &title : titles)
            Print(QStringLiteral("%1: %2\n").arg(QLatin1StringView(what), title));
    if (dryRun) {
        Complain(QStringLiteral("Nothing was written (--dry-run)."));
        return 0;
    }
    ini->UpdateFile();
    Complain(QStringLiteral("Merged: %1; the copy is now %2").arg(report.Counts(), PutAside(file)));
    return 0;
}

// A file name as a Syncthing ignore pattern matches it alone: its wildcard and escape characters escaped.
QString IgnorePattern(const QString &name)
{
    QString pattern;
    for (const QChar c : name) {
        if (QStringView(u"\\*?[]{}").contains(c))
            pattern += u'\\';
        pattern += c;
    }
    return pattern;
}

// The lines of a Syncthing .stignore in the vault's folder: the profile file, the key file and the
// profile file's conflict copies travel; everything else there (the programs of a per-user
// install, the lock, the socket, copies left by killed writes) stays on this machine.
int SyncIgnore(const QCommandLineParser &, TVault &vault)
{
    const QFileInfo profile(vault.ProfilePath());
    Print(QStringLiteral("// %1/.stignore: only the vault's files travel\n").arg(profile.absolutePath())
          + QStringLiteral("!/%1\n").arg(IgnorePattern(profile.fileName()))
          + QStringLiteral("!/%1\n").arg(IgnorePattern(QFileInfo(vault.KeyPath()).fileName()))
          + QStringLiteral("!/%1.sync-conflict-*.%2\n")
                .arg(IgnorePattern(profile.completeBaseName()), IgnorePattern(profile.suffix()))
          + QStringLiteral("*\n"));
    return 0;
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
        {QStringLiteral("merge"),
         QStringLiteral("Merges a copy of the vault (a sync tool's conflict copy) into it, losing no entry: prints "
                        "what it added, updated, deleted and doubled, then renames the copy with .merged added."),
         QStringLiteral("FILE"),
         [](QCommandLineParser &parser) {
             parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The copy to merge."));
             parser.addOption(
                 {QStringLiteral("dry-run"), QStringLiteral("Prints what it would change; writes nothing.")});
         },
         Merge},
        {QStringLiteral("stignore"),
         QStringLiteral("Prints the lines of a Syncthing .stignore for the vault's folder: only the vault's files "
                        "travel, not the programs beside them."),
         QString(), none, SyncIgnore},
    };
}
