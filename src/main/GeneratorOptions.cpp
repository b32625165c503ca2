// SPDX-License-Identifier: GPL-3.0-or-later
#include "GeneratorOptions.h"

#include "DialogFrame.h"
#include "PasswordStrength.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

namespace {

// A blank would be an invisible line in the list, so it is shown by name. The character itself
// travels as the item's data, which is what Options reads back.
QString SeparatorName(QChar separator)
{
    return separator == u' ' ? QStringLiteral("space") : QString(separator);
}

} // namespace

// The controls get their starting values before any of them is connected to Preview, so building
// the dialog makes one password at the end rather than one for each value set.
TfrmGeneratorOptions::TfrmGeneratorOptions(QWidget *parent, const TGeneratorOptions &wanted) : QDialog(parent)
{
    const TGeneratorOptions options = wanted.Checked();
    setWindowTitle(QStringLiteral("Password Generator"));
    FrameAsDialog(this);
    auto *form = new QFormLayout(this);
    // Made in the order Tab goes through them: top to bottom.
    rbCharacters = new QRadioButton(QStringLiteral("&Characters"), this);
    form->addRow(rbCharacters);
    seLength = new QSpinBox(this);
    // The spin box holds typed and set values within this range, so Options needs no check of its
    // own for the length.
    seLength->setRange(TGeneratorOptions::MinLength, TGeneratorOptions::MaxLength);
    seLength->setValue(options.Length);
    form->addRow(QStringLiteral("&Length"), seLength);
    for (size_t i = 0; i < cbClasses.size(); ++i) {
        // The index ties the box to its name and its flag: box i shows ClassNames[i] and stands
        // for Classes[i], here and in Options.
        cbClasses[i] = new QCheckBox(TGeneratorOptions::ClassNames[i], this);
        cbClasses[i]->setChecked(options.Classes[i]);
        form->addRow(cbClasses[i]);
    }
    rbWords = new QRadioButton(QStringLiteral("&Words (a passphrase)"), this);
    form->addRow(rbWords);
    seWords = new QSpinBox(this);
    seWords->setRange(TGeneratorOptions::MinWords, TGeneratorOptions::MaxWords);
    seWords->setValue(options.Words);
    form->addRow(QStringLiteral("N&umber of words"), seWords);
    cbSeparator = new QComboBox(this);
    for (QChar separator : TGeneratorOptions::Separators)
        cbSeparator->addItem(SeparatorName(separator), QVariant(separator));
    // The items were added in the order of Separators, so a separator's position in it is also its
    // row: the third one is row 2.
    cbSeparator->setCurrentIndex(int(TGeneratorOptions::Separators.indexOf(options.Separator)));
    form->addRow(QStringLiteral("&Joined by"), cbSeparator);
    (options.Passphrase ? rbWords : rbCharacters)->setChecked(true);

    lblPreview = new QLabel(this);
    lblPreview->setObjectName(QStringLiteral("lblPreview"));
    lblPreview->setAccessibleName(QStringLiteral("Preview"));
    lblPreview->setFont(QFont(QStringLiteral("monospace")));
    form->addRow(QStringLiteral("Preview"), lblPreview);
    lblStrength = new QLabel(this);
    form->addRow(QString(), lblStrength);
    lblReason = new QLabel(this);
    lblReason->setWordWrap(true);
    form->addRow(lblReason);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    QWidget *previous = rbCharacters;
    for (QWidget *next : std::initializer_list<QWidget *> {seLength, cbClasses[0], cbClasses[1], cbClasses[2],
                                                           cbClasses[3], rbWords, seWords, cbSeparator, Buttons}) {
        setTabOrder(previous, next);
        previous = next;
    }

    // The two radio buttons share a parent and so exclude each other: watching this one catches a
    // switch either way, and runs Preview once for it.
    connect(rbWords, &QRadioButton::toggled, this, &TfrmGeneratorOptions::Preview);
    connect(seLength, &QSpinBox::valueChanged, this, &TfrmGeneratorOptions::Preview);
    for (QCheckBox *box : cbClasses)
        connect(box, &QCheckBox::toggled, this, &TfrmGeneratorOptions::Preview);
    connect(seWords, &QSpinBox::valueChanged, this, &TfrmGeneratorOptions::Preview);
    connect(cbSeparator, &QComboBox::currentIndexChanged, this, &TfrmGeneratorOptions::Preview);
    // Run once by hand, since no signal has reached Preview yet: it also sets which controls are
    // enabled for the starting mode and whether OK is.
    Preview();
}

// Reads the controls of both modes, the disabled ones too, so the length and classes survive while
// words are chosen, and the other way round.
TGeneratorOptions TfrmGeneratorOptions::Options() const
{
    TGeneratorOptions options;
    options.Length = seLength->value();
    for (size_t i = 0; i < cbClasses.size(); ++i)
        options.Classes[i] = cbClasses[i]->isChecked();
    options.Passphrase = rbWords->isChecked();
    options.Words = seWords->value();
    options.Separator = cbSeparator->currentData().toChar();
    return options;
}

// A password made with the options as they stand, or why none can be made.
void TfrmGeneratorOptions::Preview()
{
    const bool words = rbWords->isChecked();
    seLength->setEnabled(!words);
    for (QCheckBox *box : cbClasses)
        box->setEnabled(!words);
    seWords->setEnabled(words);
    cbSeparator->setEnabled(words);

    QString reason;
    QString password;
    const auto ticked = [](const QCheckBox *box) { return box->isChecked(); };
    // Both cases in which nothing can be made are settled before GeneratePassword is called; the
    // class boxes count only in characters mode, the word list only in words mode.
    if (!words && std::none_of(cbClasses.begin(), cbClasses.end(), ticked))
        reason = QStringLiteral("Tick at least one kind of character");
    else if (words && WordList::Words().isEmpty())
        reason = WordList::Missing();
    else
        password = GeneratePassword(Options());
    // This text is more than a display: EditGeneratorOptions puts it into the password field when
    // the dialog was opened from the die. It must stay the bare password, without any decoration.
    lblPreview->setText(password);
    // As wide as the longest password of characters, so that the box keeps its size as the preview
    // changes; a longer passphrase widens it.
    const QFontMetrics metrics = lblPreview->fontMetrics();
    lblPreview->setMinimumWidth(std::max(metrics.horizontalAdvance(QString(TGeneratorOptions::MaxLength, u'W')),
                                         metrics.horizontalAdvance(password)));
    // Empty whenever a reason was set above; there is then nothing to estimate, and the estimate
    // of the previous password must not stay on view.
    if (password.isEmpty()) {
        lblStrength->clear();
    } else {
        const TPasswordStrength strength = EstimateStrength(password.toUtf8());
        lblStrength->setText(QStringLiteral("%1: %2 to crack offline").arg(strength.Word(), strength.CrackTime));
    }
    lblReason->setText(reason);
    lblReason->setVisible(!reason.isEmpty());
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(reason.isEmpty());
}
