// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageBoxes.h"

#include "DialogFrame.h"
#include "Dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Shows messages and text prompts as modal Qt boxes. UseMessageBoxes registers one TMessageBoxes
// as the dialog presenter; its Message turns the message type into an icon and goes through
// ShowBox, while its Input runs a QInputDialog. Both take their parent from BoxParent, pass the
// box through FrameAsDialog and block until the user answers.
QMessageBox::Icon KindIcon(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning:
        return QMessageBox::Warning;
    case TMsgDlgType::Error:
        return QMessageBox::Critical;
    case TMsgDlgType::Information:
        return QMessageBox::Information;
    case TMsgDlgType::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The window a box belongs to, so that it stays above an always-on-top main window.
QWidget *BoxParent()
{
    // An open modal dialog comes first: it blocks the windows below it, so the new box has to sit
    // above it.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // No window is active while another program has the focus, for example; a visible top-level
    // window serves then.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->isWindow())
            return top;
    return nullptr;
}

int ShowBox(const QString &caption, const QString &message, QMessageBox::Icon icon, TMsgDlgButtons buttons,
            TMsgDlgBtn defaultButton)
{
    QMessageBox box(icon, caption, message, QMessageBox::NoButton, BoxParent());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    FrameAsDialog(&box);
    struct TButton
    {
        TMsgDlgBtn Flag;
        const char *Text;
        QMessageBox::ButtonRole Role;
        int Result;
    };
    static const TButton known[] = {{mbYes, "&Yes", QMessageBox::YesRole, mrYes},
                                    {mbNo, "&No", QMessageBox::NoRole, mrNo},
                                    {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
                                    {mbSave, "&Save", QMessageBox::AcceptRole, mrSave},
                                    {mbDiscard, "&Discard", QMessageBox::DestructiveRole, mrDiscard},
                                    {mbReplace, "&Replace", QMessageBox::AcceptRole, mrReplace},
                                    {mbKeepBoth, "&Keep both", QMessageBox::AcceptRole, mrKeepBoth},
                                    {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel}};
    QHash<QAbstractButton *, int> results;
    for (const TButton &b : known) {
        if (!(buttons & b.Flag))
            continue;
        QPushButton *button = box.addButton(QString::fromLatin1(b.Text), b.Role);
        results.insert(button, b.Result);
        // With Yes, No and Cancel and mbNo as the default, Yes is set first, then No replaces it
        // and Cancel leaves it alone.
        if (results.size() == 1 || b.Flag == defaultButton)
            box.setDefaultButton(button); // the first button answers Enter, unless another is named
    }
    box.exec();
    // A clicked button that is not in the map, or none at all, counts as Cancel when Cancel was
    // offered and as mrNone otherwise.
    return results.value(box.clickedButton(), (buttons & mbCancel) ? mrCancel : mrNone);
}

class TMessageBoxes final : public TDialogPresenter
{
public:
    int Message(const QString &caption, const QString &message, TMsgDlgType type, TMsgDlgButtons buttons,
                TMsgDlgBtn defaultButton) override
    {
        return ShowBox(caption, message, KindIcon(type), buttons, defaultButton);
    }

    // Cancelling returns defaultText, so the caller cannot tell it from accepting the text
    // unchanged.
    QString Input(const QString &caption, const QString &prompt, const QString &defaultText) override
    {
        QInputDialog box(BoxParent());
        box.setWindowTitle(caption);
        box.setLabelText(prompt);
        box.setTextValue(defaultText);
        box.setMinimumWidth(320);
        FrameAsDialog(&box);
        return box.exec() == QDialog::Accepted ? box.textValue() : defaultText;
    }
};

} // namespace

void UseMessageBoxes()
{
    // Static, because the presenter is handed over by address and has to outlive this call.
    static TMessageBoxes boxes;
    SetDialogPresenter(&boxes);
}
