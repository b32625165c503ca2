// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QPointer>

class TSecretClipboard;

// A one-line edit for a secret. It tells input methods that its text is a secret in every echo
// mode, also while it shows the text in clear; Copy and Cut (the keys and the context menu) put
// the selection on the protected clipboard only; and its selection never stays in the X11
// primary selection, where any program could read it.
class TSecretEdit : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr Qt::InputMethodHints SecretHints
        = Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText;

    explicit TSecretEdit(QWidget *parent = nullptr);

    // Where Copy and Cut put the selection; without a clipboard they do nothing.
    void SetSecretClipboard(TSecretClipboard *clipboard);
    // Without an undo history, no earlier state of the text stays behind after an edit.
    void SetKeepUndoHistory(bool keep);
    // Sets the text and overwrites the one it replaces, which is not left behind in freed memory.
    // Both keep room for maxLength() characters, so that the text never moves as it is typed.
    void ReplaceText(const QString &text);
    // Overwrites the text where the box keeps it, then empties the box.
    void WipeText();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void CopySelection(bool cut);
    void KeepOutOfPrimarySelection();
    void DropUndoHistory();
    void SetTextWithRoom(const QString &text);

    QPointer<TSecretClipboard> FClipboard;
    bool FKeepUndoHistory = true;
};
