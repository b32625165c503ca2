// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OneTimeCode.h"

#include <QObject>
#include <QTimer>

class QLabel;
class QProgressBar;
class QWidget;
class TfrmMain;
class TSecretClipboard;
class TSecretEdit;

// The one-time code of the entry in the editor. When the notes hold an otpauth line, a field at
// the top of the notes, under the password, shows the current code ("492 039") and a bar the
// seconds it has left, updated every second; a line that cannot be used shows why instead. For
// notes without the line nothing shows. The commands add a key to the notes from a QR code on
// the screen or from the clipboard, copy the code and show the key as a QR code.
class TOneTimeCodeView : public QObject
{
    Q_OBJECT

public:
    // The room the code's field takes at the top of the notes.
    static constexpr int PanelHeight = 24;

    TOneTimeCodeView(TfrmMain *window, TSecretClipboard *clipboard);

    // Ctrl+Shift+T: the code through the protected clipboard.
    void CopyCode();
    // Ctrl+Shift+O: the code told to screen readers digit by digit, with the seconds it has left.
    void SayCode();
    // Ctrl+Shift+Q: the QR code with an otpauth://totp/ key on any screen becomes the notes' key
    // line; with several, the user picks one of them.
    void ReadQrFromScreen();
    // The same for the texts of the QR codes read: a key taken, a choice asked, or a box that
    // says why there is none (no QR code, a web address, a counter key …).
    void TakeKeyAmong(const QStringList &texts);
    // A Base32 secret or an otpauth URI from the clipboard becomes the notes' key line.
    void PasteKey();
    // The entry's key as a QR code, for an authenticator app to take over.
    void ShowQrCode();

    // The field that shows the code (the commands' tooltip names its key).
    QWidget *Field() const;
    // The notes hold a key that gives codes: copying the code and showing the QR code can work.
    bool HasKey() const { return FKey.IsValid(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refresh();
    void Place();
    // The bottom line says why there is no code: no key, or the reason the key cannot be used.
    void SayNoCode();
    void Tick();
    // The line in the notes in place of the key they hold, or after them; notes without room for
    // it stay as they are and say so.
    void AddKeyLine(const QString &given);

    TfrmMain *FWindow;
    TSecretClipboard *FClipboard;
    QWidget *FPanel;
    TSecretEdit *FCode;
    QProgressBar *FLeft;
    QTimer FTick;
    TOneTimeKey FKey;
};
