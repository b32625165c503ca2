// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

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
    // mrOk when a password was accepted, anything else when the dialog was closed.
    virtual int ShowModal() = 0;
    virtual QByteArray GetPassword() const = 0;
};
