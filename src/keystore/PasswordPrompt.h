// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SecureMemory.h"

#include <QChar>
#include <QString>

#include <memory>

// What the unlock sequence needs of the password dialog.
class TPasswordPrompt
{
public:
    virtual ~TPasswordPrompt() = default;
    virtual void SetCaption(const QString &caption) = 0;
    // The dialog's outer height in pixels.
    virtual void SetHeight(int height) = 0;
    // The character shown for every typed character; QChar() shows the text itself.
    virtual void SetPasswordChar(QChar c) = 0;
    // The line above the box; an empty text gives the dialog's own.
    virtual void SetHint(const QString &hint) = 0;
    // The vault the password opens: its profile file (none when empty) and whether the file is
    // sealed or in the Windows format. A prompt that names no vault leaves it.
    virtual void SetVault(const QString &fileName, bool sealed)
    {
        Q_UNUSED(fileName);
        Q_UNUSED(sealed);
    }
    // mrOk when a password was accepted, anything else when the dialog was closed.
    virtual int ShowModal() = 0;
    // The password accepted last, handed over in guarded memory: the dialog keeps no copy of it.
    // nullptr when none was accepted since the last call.
    virtual std::unique_ptr<TSecureBytes> TakePassword() = 0;
};
