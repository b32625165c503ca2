// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShortcutMap.h"

#include "HandlerEdge.h"
#include "Main.h"
#include "PasswordReportDialog.h"
#include "PlacesSearch.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QShortcut>

namespace {

bool HasSelectedText(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->hasSelectedText();
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(widget))
        return text->textCursor().hasSelection();
    return false;
}

} // namespace

TShortcutMap::TShortcutMap(TfrmMain *window, TPlacesSearch *search)
    : QObject(window)
    , FWindow(window)
{
    TfrmMain &w = *window;
    Bind(Qt::CTRL | Qt::Key_S, w.btnSave, QStringLiteral("Save the entry"), [&w] { w.btnSave->click(); });
    Bind(Qt::CTRL | Qt::Key_N, w.btnClear, QStringLiteral("Clear for a new entry"), [&w] { w.NewEntry(); });
    Bind(Qt::CTRL | Qt::Key_B, w.sbCopyName, QStringLiteral("Copy the user name"), [&w] { w.sbCopyName->click(); });
    BindCopy(w.sbCopyPass, QStringLiteral("Copy the password"), [&w] { w.sbCopyPass->click(); });
    Bind(Qt::CTRL | Qt::SHIFT | Qt::Key_U, w.btnGo, QStringLiteral("Open the link"), [&w] { w.btnGo->click(); });
    BindAction(Qt::CTRL | Qt::Key_H, w.actRevealPass, QStringLiteral("Show or hide the password"),
               [&w] { w.actRevealPass->toggle(); });
    const QKeySequence options(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
    BindAction(Qt::CTRL | Qt::Key_D, w.actGeneratePass, QStringLiteral("Generate a password"),
               [&w] { w.actGeneratePass->trigger(); });
    w.actGeneratePass->setToolTip(w.actGeneratePass->toolTip() + u'\n'
                                  + WithKey(QStringLiteral("Right-click: its options"), options));
    Bind(options, nullptr, QString(), [&w] { w.EditGeneratorOptions(); });
    Bind(Qt::CTRL | Qt::Key_T, nullptr, QString(), [&w] { w.ToggleStayOnTop(); });
    Bind(Qt::CTRL | Qt::Key_R, nullptr, QString(), [&w] { ShowPasswordReport(w); });
    // The Delete key alone: the platform's Delete sequence holds Ctrl+D on X11, which is the die's.
    const QKeySequence del(Qt::Key_Delete);
    auto *remove = new QShortcut(del, w.Places);
    remove->setContext(Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, Guarded([&w] { w.btnDelete->click(); }));
    w.btnDelete->setToolTip(
        QStringLiteral("Delete the entry (%1 in the list)").arg(del.toString(QKeySequence::NativeText)));
    Bind(Qt::CTRL | Qt::Key_F, w.eSearch,
         QStringLiteral("Every word typed must be in the title, link, user name or notes"), [search] { search->Focus(); });
}

QString TShortcutMap::WithKey(const QString &text, const QKeySequence &keys)
{
    return QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText));
}

void TShortcutMap::Bind(const QKeySequence &keys, QWidget *control, const QString &tooltip,
                        std::function<void()> command)
{
    auto *shortcut = new QShortcut(keys, FWindow);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, Guarded(std::move(command)));
    if (control)
        control->setToolTip(WithKey(tooltip, keys));
}

void TShortcutMap::BindAction(const QKeySequence &keys, QAction *action, const QString &tooltip,
                              std::function<void()> command)
{
    Bind(keys, nullptr, tooltip, std::move(command));
    action->setToolTip(WithKey(tooltip, keys));
}

void TShortcutMap::BindCopy(QWidget *control, const QString &tooltip, std::function<void()> command)
{
    FCopy = std::move(command);
    control->setToolTip(WithKey(tooltip, QKeySequence::Copy));
    qApp->installEventFilter(this);
}

bool TShortcutMap::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy))
        return false;
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != FWindow || HasSelectedText(widget))
        return false;
    CatchAtEdge(FCopy);
    return true;
}
