// SPDX-License-Identifier: GPL-3.0-or-later
#include "GeneratorOptions.h"

#include "DialogFrame.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

TfrmGeneratorOptions::TfrmGeneratorOptions(QWidget *parent, const TGeneratorOptions &options)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Password Generator"));
    FrameAsDialog(this);
    auto *form = new QFormLayout(this);
    seLength = new QSpinBox(this);
    seLength->setRange(TGeneratorOptions::MinLength, TGeneratorOptions::MaxLength);
    seLength->setValue(options.Length);
    form->addRow(QStringLiteral("&Length"), seLength);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    for (size_t i = 0; i < cbClasses.size(); ++i) {
        cbClasses[i] = new QCheckBox(TGeneratorOptions::ClassNames[i], this);
        cbClasses[i]->setChecked(options.Classes[i]);
        form->addRow(cbClasses[i]);
        // Without any class there is nothing to draw from.
        connect(cbClasses[i], &QCheckBox::toggled, this, [this] {
            Buttons->button(QDialogButtonBox::Ok)
                ->setEnabled(std::any_of(cbClasses.begin(), cbClasses.end(),
                                         [](const QCheckBox *box) { return box->isChecked(); }));
        });
    }
    form->addRow(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TGeneratorOptions TfrmGeneratorOptions::Options() const
{
    TGeneratorOptions options;
    options.Length = seLength->value();
    for (size_t i = 0; i < cbClasses.size(); ++i)
        options.Classes[i] = cbClasses[i]->isChecked();
    return options;
}
