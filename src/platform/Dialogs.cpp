// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dialogs.h"

#include "SysUtils.h"

#include <QApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <deque>
#include <stdexcept>

namespace {

struct TScript
{
    std::deque<int> Answers;
    std::deque<std::optional<QString>> Inputs;
    QList<TShownDialog> Shown;
    bool Active = false;
};

TScript &Script()
{
    static TScript script;
    return script;
}

template<typename Answer>
Answer NextAnswer(std::deque<Answer> &answers, const QString &kind, const QString &text)
{
    Script().Shown.append({kind, text});
    if (answers.empty())
        throw std::logic_error("a scripted dialog was shown without a queued answer: " + text.toStdString());
    Answer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

QString KindName(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning:
        return QStringLiteral("Warning");
    case TMsgDlgType::Error:
        return QStringLiteral("Error");
    case TMsgDlgType::Information:
        return QStringLiteral("Information");
    case TMsgDlgType::Confirmation:
        return QStringLiteral("Confirm");
    }
    return {};
}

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
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->isWindow())
            return top;
    return nullptr;
}

int ShowBox(const QString &caption, const QString &message, QMessageBox::Icon icon, TMsgDlgButtons buttons,
            TMsgDlgBtn defaultButton = TMsgDlgBtn(0))
{
    QMessageBox box(icon, caption, message, QMessageBox::NoButton, BoxParent());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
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
                                    {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel}};
    QHash<QAbstractButton *, int> results;
    for (const TButton &b : known) {
        if (!(buttons & b.Flag))
            continue;
        QPushButton *button = box.addButton(QString::fromLatin1(b.Text), b.Role);
        results.insert(button, b.Result);
        if (results.size() == 1 || b.Flag == defaultButton)
            box.setDefaultButton(button); // the first button answers Enter, unless another is named
    }
    box.exec();
    return results.value(box.clickedButton(), (buttons & mbCancel) ? mrCancel : mrNone);
}

QString ExceptionText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString ApplicationTitle()
{
    const QString name = QFileInfo(ExeName()).fileName();
    const QString base = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    return base.left(1) + base.mid(1).toLower();
}

} // namespace

int MessageDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpContext*/,
               TMsgDlgBtn defaultButton)
{
    if (Script().Active)
        return NextAnswer(Script().Answers, KindName(type), message);
    return ShowBox(KindName(type), message, KindIcon(type), buttons, defaultButton);
}

QString InputBox(const QString &caption, const QString &prompt, const QString &defaultText)
{
    if (Script().Active)
        return NextAnswer(Script().Inputs, QStringLiteral("Input"), caption + u'\n' + prompt + u'\n' + defaultText)
            .value_or(defaultText);
    QInputDialog box(BoxParent());
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    box.setMinimumWidth(320); // room for the whole caption
    return box.exec() == QDialog::Accepted ? box.textValue() : defaultText;
}

void ShowException(const QString &message)
{
    if (Script().Active) {
        Script().Shown.append({QStringLiteral("Exception"), ExceptionText(message)});
        return;
    }
    ShowBox(ApplicationTitle(), ExceptionText(message), QMessageBox::Critical, mbOK);
}

namespace DialogScript {

void Start()
{
    Script() = TScript{};
    Script().Active = true;
}

void QueueAnswer(int modalResult)
{
    Script().Answers.push_back(modalResult);
}

void QueueInput(std::optional<QString> text)
{
    Script().Inputs.push_back(std::move(text));
}

QList<TShownDialog> TakeShown()
{
    return std::exchange(Script().Shown, {});
}

void Reset()
{
    Script() = TScript{};
}

} // namespace DialogScript
