// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// Puts text on the system clipboard the way password managers do: marked so that clipboard
// managers keep it out of their history, and cleared after a while and when the program
// ends, in both cases only while the clipboard still holds exactly the copied text, and telling
// when the emptying did not take.
class TSecretClipboard : public QObject
{
    Q_OBJECT

public:
    static constexpr int ClearAfterMs = 30000;

    explicit TSecretClipboard(QObject *parent = nullptr);
    ~TSecretClipboard() override;

    // An empty text leaves the clipboard as it was.
    void Copy(const QString &text);
    // Empties the clipboard if it still holds the copied text, and wipes the copied text. False (and
    // NotCleared) when the clipboard still held it and could not be emptied.
    bool ClearIfOurs();

    QTimer *ClearTimer() { return &FClearTimer; }

signals:
    void NotCleared();

private:
    QString FCopied;
    QTimer FClearTimer;
};
