// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

// Modal message boxes, the input box and the error box. Tests script them instead of pressing
// buttons: once a script is started, every box is recorded and answered at once from the queue
// (a box without a queued answer raises std::logic_error), and the error box is only recorded.
// Without a script the boxes go to the presenter that the program sets: the window's shows them
// on the screen (MessageBoxes.h); without one they are written to standard error and answered
// as Enter would answer them.

enum class TMsgDlgType { Warning, Error, Information, Confirmation };

enum TMsgDlgBtn : unsigned { mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8, mbSave = 0x10, mbDiscard = 0x20,
                  mbReplace = 0x40, mbKeepBoth = 0x80 };
using TMsgDlgButtons = unsigned;

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrSave = 12, mrDiscard = 13, mrReplace = 14,
                    mrKeepBoth = 15 };

// The box's caption is its type's name; Enter answers with defaultButton, or with the first of
// the buttons when it is not one of them.
int MessageDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0,
               TMsgDlgBtn defaultButton = TMsgDlgBtn(0));

// The same under a caption of its own.
int CaptionedMessageDlg(const QString &caption, const QString &message, TMsgDlgType type, TMsgDlgButtons buttons,
                        TMsgDlgBtn defaultButton = TMsgDlgBtn(0));

// The text in the box when OK is pressed; the default text when the box is cancelled or closed.
QString InputBox(const QString &caption, const QString &prompt, const QString &defaultText);

// The application's error box: the caption is the application's title, a full stop is
// added to a message whose last character comes after "." in the character set.
void ShowException(const QString &message);

class TDialogPresenter
{
public:
    virtual ~TDialogPresenter() = default;
    // The modal result of the box; the error box comes here as an Error box with the OK button.
    virtual int Message(const QString &caption, const QString &message, TMsgDlgType type, TMsgDlgButtons buttons,
                        TMsgDlgBtn defaultButton)
        = 0;
    virtual QString Input(const QString &caption, const QString &prompt, const QString &defaultText) = 0;
};

// nullptr restores the standard error presenter.
void SetDialogPresenter(TDialogPresenter *presenter);

// The button that Enter presses: defaultButton, or the first of the buttons when it is not one of them.
int EnterAnswer(TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);

struct TShownDialog
{
    QString Kind; // "Warning", "Error", "Information", "Confirm", "Input" or "Exception"
    QString Text; // the message; for the input box its caption, prompt and default, one per line
};

namespace DialogScript {
void Start();
void QueueAnswer(int modalResult);
// std::nullopt answers the input box with Cancel.
void QueueInput(std::optional<QString> text);
QList<TShownDialog> TakeShown();
void Reset();
} // namespace DialogScript
