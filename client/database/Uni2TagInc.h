#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

#include "client/database/FieldEntry.h"

// Text routines over one record's fields: field expressions (fixed and repeating placeholders,
// script expressions), the n-th field of a code, and the position rules that map an ISBD text
// back to the subfields it came from. Failure flags are true on failure, recorded under
// "Uni2TagInc.<routine>".
namespace Uni2TagInc {

// Values bound as variables of a script: name and text.
using ScriptValues = std::vector<std::pair<QString, QString>>;

// Fills `Expression` from the record whose code index is `Buffer` and whose field array is
// `Fields`: every "$#code#" by the first field of that code (nothing when none), and the first
// "$<code>" by the field at the occurrence cursor between double quotes. Placeholders are read
// from the configured text only, so values are never expanded again. `Expression` receives the
// text with its fixed placeholders filled, `Result` the whole result. An expression that begins
// with "<A>" and holds a repeating placeholder is evaluated as a script, the field values bound
// as variables. `Cursor` (start at 1) moves to the next occurrence; 0 when no further one is
// wanted or exists ("" then in `Result` when none was found).
[[nodiscard]] bool FieldEvaluate(QString& Expression, const QByteArray& Buffer,
                                 const FieldArray& Fields, QString& Result, qint32& Cursor);

// Evaluates `Expression` with the script control after running `Statements` in order; the
// `Values` are bound as variables first.
[[nodiscard]] bool ScriptEval(const QString& Expression, QVariant& Result, const QString& Language,
                              bool AllowUI, const QStringList& Statements = {},
                              const ScriptValues& Values = {});

// Position (from 1) of the `OccNum`-th field of `Code` and its value in `Value`; 0 and "" when
// there is none. Without a code index the field array is walked. Returns -1 with the error
// raised (not recorded) for the caller's trap.
[[nodiscard]] qint32 FieldOccurrenceFind(const FieldArray& Fields, qint32 Code,
                                         const QByteArray& Buffer, QByteArray& Value,
                                         qint32 OccNum);

// Takes the first item off a position rules text: `Subfield` (0 when none), `Start` and
// `Length` (0 when absent); a leading group header goes to `Tag` and `Indicators`.
[[nodiscard]] bool StripRule(QByteArray& Rules, quint8& Subfield, qint32& Start, qint32& Length,
                             QByteArray* Tag = nullptr, QByteArray* Indicators = nullptr);

// The text of occurrence `Occurrence` (below 1: 1, written back) of subfield `Subfield` of tag
// `Tag`, cut out of `IsbdText` as `Rules` say; "" when no rule matches.
[[nodiscard]] bool GetIsbdField(const QByteArray& IsbdText, QByteArray Rules, qint32 Tag,
                                quint8 Subfield, qint32& Occurrence, QByteArray& Result);

}  // namespace Uni2TagInc
