// SPDX-License-Identifier: GPL-3.0-or-later
// clip: the window's copy buttons, through the same protected clipboard.
#include "ClipModule.h"
#include "Command.h"
#include "Terminal.h"
#include "Vault.h"

#include "IniFile.h"
#include "OneTimeCode.h"
#include "SecretClipboard.h"
#include "SignalExit.h"
#include "SysUtils.h"
#include "TitleRule.h"
#include "iDat.h"

#include <QCoreApplication>
#include <QDateTime>

using namespace CommandSupport;

namespace {

// Copies one field of one entry to the clipboard and keeps running while it is there. The options
// are checked before the vault is opened, and the record is copied out of a block that ends the
// open file's use. The text is made from that copy; an error or an empty text is reported before
// signal handling and the clipboard are set up. The event loop's result then becomes the handler's
// own. ClipCommands ties the handler to its title argument and options.
int Clip(const QCommandLineParser &parser, TVault &vault)
{
    const QString title = TitleArgument(parser);
    const QString field = parser.value(QStringLiteral("field"));
    const bool code = field == QLatin1String("totp");
    if (field != QLatin1String("user") && field != QLatin1String("password") && !code)
        UsageError(QStringLiteral("--field takes user, password or totp"));
    // The option takes whole seconds from 1 to 3600 while ClearAfterMs is in milliseconds, hence
    // the division here and the multiplication at Copy.
    const int seconds = NumberOption(parser, QStringLiteral("seconds"), 1, 3600, TSecretClipboard::ClearAfterMs / 1000);
    TRecord record;
    {
        const auto ini = vault.Open();
        record = vault.FindOne(*ini, title, !code).Record;
    }
    vault.Dat().Forget(); // the wait holds no master password
    QString error;
    // Only KeyCode can set error. The other two fields are trimmed, so one made of blanks alone is
    // reported below as missing.
    const QString text = code ? OneTimeCode::KeyCode(record, QDateTime::currentSecsSinceEpoch(), error)
                              : Trim(field == QLatin1String("user") ? record.Name : record.Pass);
    if (!error.isEmpty())
        UsageError(error);
    if (text.isEmpty())
        UsageError(QStringLiteral("\"%1\" has no %2")
                       .arg(TitleRule::Shown(record.Title),
                            field == QLatin1String("user") ? QStringLiteral("user name") : field));
    // Ctrl+C ends the run through the exit routines, which clear the clipboard.
    InstallSignalExit();
    // Held in a local until exec returns, as dropping the pointer would destroy the object during
    // the wait. The product is at most 3,600,000, well within an int.
    const std::unique_ptr<QObject> clipboard = ClipModule::Copy(text, seconds * 1000);
    Complain(QStringLiteral("the %1 of \"%2\" is on the clipboard for %3 (Ctrl+C clears it now)")
                 .arg(field == QLatin1String("user") ? QStringLiteral("user name")
                      : code                         ? QStringLiteral("one-time code")
                                                     : field,
                      TitleRule::Shown(record.Title),
                      seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds)));
    // On X11 and Wayland the program that owns the clipboard hands over its content when another
    // one pastes, so this one must go on handling events.
    return QCoreApplication::exec();
}

} // namespace

QList<TCommand> ClipCommands()
{
    return {
        {QStringLiteral("clip"),
         QStringLiteral("Copies a password (or user name, or one-time code) to the clipboard, hidden from clipboard managers, and "
                        "clears it after a while; needs a graphical session."),
         QStringLiteral("TITLE"),
         [](QCommandLineParser &p) {
             p.addPositionalArgument(QStringLiteral("title"), TitleHelp);
             p.addOption({QStringLiteral("field"), QStringLiteral("user, password (the default) or totp (the current one-time code)."),
                          QStringLiteral("FIELD"), QStringLiteral("password")});
             // The default in the help comes from the constant that Clip falls back on, so the two
             // stay in step.
             p.addOption({QStringLiteral("seconds"),
                          QStringLiteral("Clears the clipboard after this many seconds (default %1).")
                              .arg(TSecretClipboard::ClearAfterMs / 1000),
                          QStringLiteral("N")});
         },
         Clip},
    };
}
