// SPDX-License-Identifier: GPL-3.0-or-later
// check: the password report on the command line.
#include "Command.h"
#include "Terminal.h"
#include "Vault.h"

#include "BreachList.h"
#include "IniFile.h"
#include "PasswordReport.h"

#include <memory>

using namespace CommandSupport;

namespace {

// Reads the vault's passwords into a set, hands it to FindPasswordFindings with a breach list if
// one was given, and prints the details and a closing count. The arguments and the breach list are
// dealt with before the vault is opened, so a mistake there shows up first. CheckCommands ties the
// option and the handler to the command's name.
const QString BreachedOption = QStringLiteral("breached");

// Prints a line for each finding and the count of each kind; 1 when anything was found.
int Check(const QCommandLineParser &parser, TVault &vault)
{
    if (!parser.positionalArguments().isEmpty())
        UsageError(QStringLiteral("check takes no arguments"));
    std::unique_ptr<TBreachList> breaches;
    if (parser.isSet(BreachedOption)) {
        try {
            breaches = std::make_unique<TBreachList>(parser.value(BreachedOption));
        } catch (const EBreachList &e) {
            UsageError(e.Message());
        }
    }
    TPasswordSet set;
    {
        // ini and store end with this block, so the search, which can be slow, works on set alone.
        const auto ini = vault.Open();
        const TRecordStore store = vault.Store(*ini);
        set = TPasswordSet::Read(store, store.ScanCatalogue());
    }
    // Progress can report ReadingList many times over; this flag lets the note out once.
    bool toldSlow = false;
    const QList<TPasswordFindings> findings
        = FindPasswordFindings(set, breaches.get(), [&](const TReportProgress &progress) {
              // Relies on ReadingList being set only when a list was passed in: breaches is null
              // without one.
              if (progress.ReadingList && !toldSlow)
                  Complain(breaches->SlowReadingNote());
              toldSlow = toldSlow || progress.ReadingList;
              return true;
          });
    QString out;
    int weak = 0, reused = 0, breached = 0;
    for (const TPasswordFindings &entry : findings) {
        for (const QString &detail : entry.Details())
            out += entry.Title + QStringLiteral(": ") + detail + u'\n';
        // One entry can count under more than one kind: a password both weak and reused adds to
        // both totals, so they can sum to more than the number of findings.
        weak += entry.Weak();
        reused += entry.Reused();
        breached += entry.Breached();
    }
    // Without a list the line says that breaches were not looked up, since "0 breached" would read
    // as a result.
    out += QStringLiteral("Checked %1 password%2: %3 weak, %4 reused, ")
               .arg(set.Size())
               .arg(set.Size() == 1 ? "" : "s")
               .arg(weak)
               .arg(reused)
        + (breaches ? QStringLiteral("%1 breached\n").arg(breached) : QStringLiteral("breaches not looked up\n"));
    Print(out);
    return findings.isEmpty() ? 0 : 1;
}

} // namespace

QList<TCommand> CheckCommands()
{
    return {
        {QStringLiteral("check"),
         QStringLiteral("Names the passwords to change: weak, reused, and breached when a breach list is given."),
         QString(),
         [](QCommandLineParser &p) {
             p.addOption({BreachedOption,
                          QStringLiteral("Looks the passwords up in this breach list: a file of SHA-1 hashes with "
                                         "counts (quick when ordered by hash), or a folder of range files."),
                          QStringLiteral("FILE|FOLDER")});
         },
         Check},
    };
}
