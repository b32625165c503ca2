// SPDX-License-Identifier: GPL-3.0-or-later
// The auto-type sequence reader on arbitrary notes: never a crash; a sequence it refuses has no
// steps, one it takes has no empty text, no two texts in a row, delays within their bounds and
// only the keys it knows; and any text written with its braces as {{} and {}} reads back as
// that text alone.

#include "FuzzSupport.h"

#include "AutoTypeSequence.h"

using namespace FuzzSupport;
using namespace AutoTypeSequence;

namespace {

void RequireSound(const TParsed &parsed)
{
    if (!parsed.Error.isEmpty()) {
        Require(parsed.Steps.isEmpty());
        return;
    }
    for (qsizetype i = 0; i < parsed.Steps.size(); ++i) {
        const TStep &step = parsed.Steps[i];
        switch (step.Kind) {
        case TStepKind::Text:
            Require(!step.Text.isEmpty() && (i == 0 || parsed.Steps[i - 1].Kind != TStepKind::Text));
            break;
        case TStepKind::Key:
            Require(step.Text == QStringLiteral("Tab") || step.Text == QStringLiteral("Return"));
            break;
        case TStepKind::Delay:
            Require(step.Delay >= 0 && step.Delay <= LongestDelay);
            break;
        default:
            Require(step.Text.isEmpty());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString notes = QString::fromUtf8(Bytes(data, size));
    RequireSound(Parse(Of(notes)));
    RequireSound(Parse(notes));

    QString written;
    for (const QChar c : notes)
        written += c == u'{' ? QStringLiteral("{{}") : c == u'}' ? QStringLiteral("{}}") : QString(c);
    const TParsed parsed = Parse(written);
    Require(parsed.Error.isEmpty());
    Require(parsed.Steps == (notes.isEmpty() ? QList<TStep> {} : QList<TStep> {{TStepKind::Text, notes, 0}}));
    return 0;
}
