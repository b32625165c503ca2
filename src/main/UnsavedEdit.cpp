// SPDX-License-Identifier: GPL-3.0-or-later
// The unsaved-edit question, and the window's way through it.
#include "UnsavedEdit.h"

#include "Main.h"

#include "Dialogs.h"
#include "HandlerEdge.h"
#include "SysUtils.h"

#include <QLineEdit>
#include <QPushButton>

TUnsavedAnswer AskToSaveChanges(const QString &title)
{
    switch (MessageDlg(QStringLiteral("Save the changes to %1?").arg(title), TMsgDlgType::Confirmation,
                       mbSave | mbDiscard | mbCancel, 0, mbCancel)) {
    case mrSave:
        return TUnsavedAnswer::Save;
    case mrDiscard:
        return TUnsavedAnswer::Discard;
    default:
        return TUnsavedAnswer::Cancel;
    }
}

bool TfrmMain::SettleEdit()
{
    if (!btnSave->isEnabled())
        return true;
    switch (AskToSaveChanges(Trim(eTitle->text()))) {
    case TUnsavedAnswer::Save:
        CatchAtEdge([this] { btnSaveClick(); }); // a Save that cannot be made says why
        return !btnSave->isEnabled();
    case TUnsavedAnswer::Discard:
        return true;
    case TUnsavedAnswer::Cancel:
        break;
    }
    return false;
}
