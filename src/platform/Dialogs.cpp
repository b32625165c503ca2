// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dialogs.h"

#include <cstdio>
#include <deque>
#include <stdexcept>
#include <utility>

namespace {

// Routes message, input and error boxes to one of two places. While a script is active, a box is
// recorded and answered from a queue, with nothing displayed; otherwise it goes to the presenter
// that was set, or to the one for standard error. Modal results and input texts wait in separate
// queues, each used first in, first out, while the record of shown boxes is common to both. The
// script and the presenter pointer are global to the process and have no lock.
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

// Records the box before looking for its answer, so the box that throws is still in the list
// TakeShown returns.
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

// Without a screen to show them on: the message on standard error, the answer that Enter gives.
class TStandardErrorPresenter final : public TDialogPresenter
{
public:
    int Message(const QString &, const QString &message, TMsgDlgType, TMsgDlgButtons buttons,
                TMsgDlgBtn defaultButton) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return EnterAnswer(buttons, defaultButton);
    }
    QString Input(const QString &, const QString &, const QString &defaultText) override { return defaultText; }
};

// Not owned: the presenter must outlive its use here, or be replaced through SetDialogPresenter
// first.
TDialogPresenter *TheSetPresenter = nullptr;

TDialogPresenter *Presenter()
{
    static TStandardErrorPresenter standardError;
    return TheSetPresenter ? TheSetPresenter : &standardError;
}

// "Disk full" becomes "Disk full." because "l" comes after "."; "Done!" stays, as "!" comes before
// it, and so does an empty message.
QString ExceptionText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

// The program's own name, as its boxes are captioned.
QString ApplicationTitle()
{
    return QStringLiteral("Hollyvane");
}

} // namespace

void SetDialogPresenter(TDialogPresenter *presenter)
{
    TheSetPresenter = presenter;
}

// The order of this table, not the value of the flags, decides which button is first. Save with
// Cancel and no default gives mrSave (12), although mbCancel (0x8) is the smaller flag; with
// mbCancel as default the first loop finds it and gives mrCancel (2). No known button gives
// mrNone.
int EnterAnswer(TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    static constexpr std::pair<TMsgDlgBtn, TModalResult> order[]
        = {{mbYes, mrYes}, {mbNo, mrNo}, {mbOK, mrOk}, {mbSave, mrSave}, {mbDiscard, mrDiscard},
           {mbReplace, mrReplace}, {mbKeepBoth, mrKeepBoth}, {mbCancel, mrCancel}};
    for (const auto &[flag, result] : order)
        if (buttons & flag & defaultButton)
            return result;
    for (const auto &[flag, result] : order)
        if (buttons & flag)
            return result;
    return mrNone;
}

int MessageDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpContext*/,
               TMsgDlgBtn defaultButton)
{
    if (Script().Active)
        return NextAnswer(Script().Answers, KindName(type), message);
    return Presenter()->Message(KindName(type), message, type, buttons, defaultButton);
}

int CaptionedMessageDlg(const QString &caption, const QString &message, TMsgDlgType type, TMsgDlgButtons buttons,
                        TMsgDlgBtn defaultButton)
{
    if (Script().Active)
        return NextAnswer(Script().Answers, caption, message);
    return Presenter()->Message(caption, message, type, buttons, defaultButton);
}

QString InputBox(const QString &caption, const QString &prompt, const QString &defaultText)
{
    // A queued std::nullopt stands for Cancel and becomes the default text here, so callers cannot
    // tell it from an unchanged OK.
    if (Script().Active)
        return NextAnswer(Script().Inputs, QStringLiteral("Input"), caption + u'\n' + prompt + u'\n' + defaultText)
            .value_or(defaultText);
    return Presenter()->Input(caption, prompt, defaultText);
}

void ShowException(const QString &message)
{
    // The error box takes nothing from the answer queue, so tests queue no answer for it.
    if (Script().Active) {
        Script().Shown.append({QStringLiteral("Exception"), ExceptionText(message)});
        return;
    }
    Presenter()->Message(ApplicationTitle(), ExceptionText(message), TMsgDlgType::Error, mbOK, TMsgDlgBtn(0));
}

namespace DialogScript {

void Start()
{
    // Starts from an empty script: answers queued before Start are lost, so queue them after it.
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
    // Empties the record as it hands it over, so the next call returns only the boxes shown since
    // this one.
    return std::exchange(Script().Shown, {});
}

void Reset()
{
    // Also clears Active, so later boxes go to the presenter again; unused answers and untaken
    // records are dropped.
    Script() = TScript{};
}

} // namespace DialogScript
