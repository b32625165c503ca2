// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProtectionIndicator.h"

#include "WindowLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// Shows one of three states of protection as a small painted padlock beside a coloured word.
// ProtectionOf derives the state from two flags; Show takes the matching word, tooltip and colour
// from LookOf, paints the padlock and passes the same texts to the tooltips and the accessible
// names. Show also keeps the state, so that other code can ask for the one last shown.
struct TLook
{
    // Both texts point to string literals, so a returned copy stays valid. Show reads them as
    // Latin-1, which their characters must keep to.
    const char *Word;
    const char *ToolTip;
    QColor Colour;
    bool Open; // the padlock drawn open
};

TLook LookOf(TProtection protection)
{
    switch (protection) {
    case TProtection::Sealed:
        return {"Sealed",
                "Sealed with Argon2id and XChaCha20-Poly1305: without your password and the key file the profile "
                "file reveals nothing, and any change to it is detected.",
                QColor(0, 110, 0), false};
    case TProtection::WindowsFormat:
        return {"Windows format",
                "The Windows program's format: anyone holding both the profile file and the key file can read it. "
                "Ctrl+E seals the vault.",
                QColor(160, 90, 0), false};
    // Leaves the switch for the return below, which thus also answers for a value outside the
    // enumeration.
    case TProtection::NotEnciphered:
        break;
    }
    return {"Not enciphered", "No master password is set: the entries are stored as plain text.", QColor(255, 0, 0),
            true};
}

// A padlock in the colour of the protection, its shackle open when nothing protects the vault.
QPixmap Padlock(const QColor &colour, bool open)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6));
    painter.setBrush(Qt::NoBrush);
    const QRectF shackle = open ? QRectF(7.5, 1.5, 6, 9) : QRectF(4.5, 1.5, 7, 9);
    // Angles count in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse. It
    // ends at y = 1.5 + 9 / 2 = 6, where the legs start; they run to 8, into the body that begins
    // at 7.5.
    painter.drawArc(shackle, 0, 180 * 16);
    painter.drawLine(QPointF(shackle.right(), 6), QPointF(shackle.right(), 8));
    // The open shackle has no left leg, so that end hangs free.
    if (!open)
        painter.drawLine(QPointF(shackle.left(), 6), QPointF(shackle.left(), 8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(2.5, 7.5, 11, 8), 1.5, 1.5);
    return pixmap;
}

} // namespace

TProtectionIndicator::TProtectionIndicator(QWidget *parent)
    : QWidget(parent), lblIcon(new QLabel(this)), lblWord(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(lblIcon);
    layout->addWidget(lblWord);
    layout->addStretch();
    setObjectName(QStringLiteral("Protection"));
    hide(); // until the vault is open: what protects it is not known before
}

TProtection TProtectionIndicator::ProtectionOf(bool passwordSet, bool sealed)
{
    // Tested first: without a password the sealed flag does not count.
    if (!passwordSet)
        return TProtection::NotEnciphered;
    return sealed ? TProtection::Sealed : TProtection::WindowsFormat;
}

void TProtectionIndicator::Show(TProtection protection)
{
    FShown = protection;
    const TLook look = LookOf(protection);
    const QString word = QString::fromLatin1(look.Word);
    const QString tip = QString::fromLatin1(look.ToolTip);
    lblWord->setText(word);
    // Comes before the padlock is painted, which takes its colour back from this label's palette.
    SetTextColour(lblWord, look.Colour);
    // The padlock in the word's colour, which stands out from the bottom line in any palette.
    lblIcon->setPixmap(Padlock(lblWord->palette().color(QPalette::WindowText), look.Open));
    for (QWidget *widget : {static_cast<QWidget *>(this), static_cast<QWidget *>(lblWord)}) {
        widget->setToolTip(tip);
        widget->setAccessibleName(QStringLiteral("Vault protection: ") + word);
        widget->setAccessibleDescription(tip);
    }
    lblIcon->setToolTip(tip);
    show();
}
