// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QTimer>

class TAnnouncement;

// The window's bottom line: to assistive technology a status bar named by the text it shows. Each
// new text is told to screen readers as a notice, wherever the focus is ("2 of 3 entries",
// "Password copied; cleared in 30 seconds"), unless it is asked to change quietly (a countdown's
// every second); a text that shows again as one goes is not told anew.
// A message says only what is still true: a lasting text (the search's count) stays until the
// next one; a command's outcome goes after a few seconds or at the user's next key or click; a
// copy's message goes when the clipboard is emptied. Over all of them, a warning stays until it
// is taken back, and what it covered shows again.
class TStatusLine : public QLabel
{
    Q_OBJECT

public:
    static constexpr int BriefMs = 5000;

    explicit TStatusLine(QWidget *parent = nullptr);

    void Show(const QString &text);
    void ShowBriefly(const QString &text);
    // Shown until the timer next times out.
    void ShowUntil(const QString &text, QTimer *until);
    // An empty text takes the warning back. A quiet warning is shown, and read by assistive
    // technology when asked, but not told of.
    void Warn(const QString &text, bool quiet = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // How a change of the text shown is told: not at all, by the status bar's name alone, or also
    // as a notice.
    enum class TTelling { Quiet, ByName, Aloud };

    void ShowMessage(const QString &text);
    void EndMessage(TTelling telling = TTelling::ByName);
    void Display(TTelling telling);

    QString FLasting;
    QString FMessage;
    QString FWarning;
    QTimer *FExpiry;
    TAnnouncement *FAnnouncement;
    QMetaObject::Connection FUntil;
    bool FListening = false;
};
