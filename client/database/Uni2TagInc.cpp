/*
 * Fills field expressions from a record, finds the n-th field of a code, and cuts subfields out of
 * a text by position rules. FieldEvaluate splits the configured text into pieces, looks up their
 * fields, then either joins the pieces or hands a source with variable names to ScriptEval.
 * GetIsbdField walks the rule groups and lets StripRule take items off one by one until the wanted
 * occurrence is reached. No state is kept between calls: cursors, remaining rules and results
 * travel through reference arguments. The bool routines record a failure before they return true,
 * while FieldOccurrenceFind only raises it and returns -1.
 */
#include "client/database/Uni2TagInc.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

#include "client/database/CatalogErrors.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/rtx/UtilityText.h"
#include "platform/script/ScriptControl.h"

namespace Uni2TagInc {

namespace {

const QString kFieldEvaluate = QStringLiteral("Uni2TagInc.FieldEvaluate");
const QString kScriptEval = QStringLiteral("Uni2TagInc.ScriptEval");
const QString kStripRule = QStringLiteral("Uni2TagInc.StripRule");
const QString kGetIsbdField = QStringLiteral("Uni2TagInc.GetIsbdField");
const QString kScriptMarker = QStringLiteral("<A>");
const QString kQuote = QStringLiteral("\"");

// The leading decimal number of a text: blanks first, a sign, digits and a fraction; anything
// after it is ignored and no digits give 0.
char charAt(const QString& text, qsizetype i) {
    // A character outside ASCII becomes '\0', which is no blank, sign, digit or point, so it ends
    // the number instead of being narrowed to some other character.
    const QChar c = text.at(i);
    return c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\0';
}
char charAt(const QByteArray& text, qsizetype i) {
    return text.at(i);
}

template <typename Text>
double leadingNumber(const Text& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Tests the bound first, so it may be called at the end of the text.
    auto digit = [&] { return i < n && charAt(text, i) >= '0' && charAt(text, i) <= '9'; };
    while (i < n && (charAt(text, i) == ' ' || charAt(text, i) == '\t'))
        ++i;
    QByteArray number;
    if (i < n && (charAt(text, i) == '-' || charAt(text, i) == '+'))
        number += charAt(text, i++);
    bool digits = false;
    while (digit()) {
        number += charAt(text, i++);
        digits = true;
    }
    if (i < n && charAt(text, i) == '.') {
        number += charAt(text, i++);
        while (digit()) {
            number += charAt(text, i++);
            digits = true;
        }
    }
    // A lone sign or point has no digits and gives 0. " -12.5x" gives -12.5, and "1e3" gives 1
    // because exponents are not read.
    return digits ? number.toDouble() : 0.0;
}

// A number rounded to a whole one the way the configuration's numbers always were: halves to
// the even neighbour. False when it does not fit between `low` and `high`.
bool roundedWithin(double value, qint64 low, qint64 high, qint64& out) {
    // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    const double rounded = std::nearbyint(value);
    // Written as a negated "inside" test so that a NaN, for which both comparisons are false, is
    // refused as well. `out` then keeps its old value.
    if (!(rounded >= static_cast<double>(low) && rounded <= static_cast<double>(high)))
        return false;
    out = static_cast<qint64>(rounded);
    return true;
}

// One part of a configured expression.
struct Piece {
    enum class Kind { Text, Fixed, Repeating };
    Kind Type = Kind::Text;
    QString Text;  // the literal text, or the placeholder as written
    // Set for placeholders only; a literal piece carries 0.
    qint32 Code = 0;
};

// Splits a configured expression into literal text and placeholders in one pass, so that a
// value filled in later is never read as a placeholder. Only the first repeating placeholder
// counts; later ones stay text. False with error 6 raised when a code does not fit 16 bits.
bool parseExpression(const QString& expression, std::vector<Piece>& pieces) {
    pieces.clear();
    const qsizetype n = expression.size();
    bool repeating = false;
    QString literal;
    auto flush = [&] {
        // Empty literals make no piece, so an expression that starts with a placeholder has that
        // placeholder as its first piece. The script test in FieldEvaluate relies on this.
        if (!literal.isEmpty())
            pieces.push_back({Piece::Kind::Text, literal, 0});
        literal.clear();
    };
    qsizetype i = 0;
    while (i < n) {
        const bool fixed = expression.mid(i, 2) == QLatin1String("$#");
        // After the first repeating placeholder this stays false, and a later "$<" is copied as
        // literal text.
        const bool repeat = !repeating && expression.mid(i, 2) == QLatin1String("$<");
        if (!fixed && !repeat) {
            literal += expression[i++];
            continue;
        }
        // A missing closing character makes the code run to the end of the text.
        const qsizetype close = expression.indexOf(fixed ? u'#' : u'>', i + 2);
        const qsizetype codeEnd = close < 0 ? n : close;
        const qsizetype end = close < 0 ? n : close + 1;
        qint64 code = 0;
        // For "$#245#" at i = 0 the closing "#" is at 5, so three characters from 2 on are read as
        // 245 and the scan goes on at 6. The limits are those of the signed 16-bit value to which
        // findField narrows the code.
        if (!roundedWithin(leadingNumber(expression.mid(i + 2, codeEnd - i - 2)),
                           std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(),
                           code)) {
            // Only raised here; FieldEvaluate records it.
            Err::Raise(CatalogErrors::ErrOverflow, kFieldEvaluate,
                       QCoreApplication::translate(
                           "Uni2TagInc", "Il codice di campo di \"%1\" è fuori dall'intervallo.")
                           .arg(expression.mid(i, end - i)));
            return false;
        }
        flush();
        pieces.push_back({fixed ? Piece::Kind::Fixed : Piece::Kind::Repeating,
                          expression.mid(i, end - i), static_cast<qint32>(code)});
        repeating = repeating || repeat;
        i = end;
    }
    flush();
    return true;
}

// The field that FindField answers for `code` from `cursor` on: 0 none, -1 failure (recorded),
// else its position, checked against the array.
qint32 findField(const QByteArray& buffer, const FieldArray& fields, qint32 code, qint32& cursor) {
    const qint32 found = KxRtxOle::Utility::FindField(
        buffer, KxRtxOle::Utility::IntegerToBytes(static_cast<qint16>(code)), cursor);
    if (found < 0) {
        CatalogErrors::FailLibrary(kFieldEvaluate);
        return -1;
    }
    // Valid positions run from 1 to size - 1, since entry 0 holds no field; this keeps a code
    // index that does not belong to the array from leading past its end.
    if (found >= static_cast<qint32>(fields.size())) {
        CatalogErrors::Fail(kFieldEvaluate, CatalogErrors::ErrSubscript,
                            QCoreApplication::translate(
                                "Uni2TagInc", "L'indice dei codici indica il campo %1 di %2.")
                                .arg(found)
                                .arg(fields.size() - 1));
        return -1;
    }
    return found;
}

// Whole number of a position rule; error 6 raised when it does not fit 32 bits.
bool ruleNumber(const QByteArray& text, qint32& value) {
    qint64 number = 0;
    if (!roundedWithin(leadingNumber(text), std::numeric_limits<qint32>::min(),
                       std::numeric_limits<qint32>::max(), number)) {
        // Only raised here; StripRule records it.
        Err::Raise(CatalogErrors::ErrOverflow, kStripRule,
                   QCoreApplication::translate("Uni2TagInc",
                                               "La posizione \"%1\" è fuori dall'intervallo.")
                       .arg(QString::fromLatin1(text)));
        return false;
    }
    value = static_cast<qint32>(number);
    return true;
}

}  // namespace

bool FieldEvaluate(QString& Expression, const QByteArray& Buffer, const FieldArray& Fields,
                   QString& Result, qint32& Cursor) {
    std::vector<Piece> pieces;
    if (!parseExpression(Expression, pieces)) {
        DvRtxExtra::ErrorRecord(kFieldEvaluate);
        return true;
    }

    // Fixed fields, each the first field of its code.
    std::vector<QString> fixedValues(pieces.size());
    const Piece* repeating = nullptr;
    QString filled;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece& piece = pieces[k];
        if (piece.Type == Piece::Kind::Fixed) {
            // A fresh cursor for each fixed placeholder finds the first field of its code and
            // leaves the caller's `Cursor` to the repeating one.
            qint32 cursor = 1;
            const qint32 found = findField(Buffer, Fields, piece.Code, cursor);
            if (found < 0)
                return true;
            if (found > 0)
                fixedValues[k] =
                    KxRtxOle::Utility::FromCp1252(Fields[static_cast<size_t>(found)].Value);
            filled += fixedValues[k];
        } else {
            if (piece.Type == Piece::Kind::Repeating)
                repeating = &piece;
            // The repeating placeholder goes in as written, so `Expression` still holds it and can
            // be evaluated again for the next occurrence.
            filled += piece.Text;
        }
    }
    Expression = filled;
    Result = filled;
    if (repeating == nullptr) {
        // Without a repeating placeholder there is nothing to step through, and 0 tells the caller
        // so.
        Cursor = 0;
        return false;
    }

    const qint32 found = findField(Buffer, Fields, repeating->Code, Cursor);
    if (found < 0)
        return true;
    if (found == 0) {
        // `Result` held the filled text with the bare placeholder, which must not pass for an
        // answer. `Expression` keeps it.
        Result.clear();
        return false;
    }
    const QString value = KxRtxOle::Utility::FromCp1252(Fields[static_cast<size_t>(found)].Value);

    // A script only when the configured text itself begins with the marker: no value can make
    // an expression a script, and values reach the script as variables, never as source.
    const bool script = !pieces.empty() && pieces.front().Type == Piece::Kind::Text &&
                        pieces.front().Text.startsWith(kScriptMarker);
    // Both forms are built side by side and `script` picks one. "<A>$#10# & $<20>" has the pieces
    // text, fixed, text, repeating with indexes 0 to 3, so its source becomes "qrField1 &
    // qrValue".
    QString text;
    QString source;
    ScriptValues values;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece& piece = pieces[k];
        switch (piece.Type) {
            case Piece::Kind::Text:
                text += piece.Text;
                // The marker is cut from the first piece only; the same characters further on stay
                // part of the source.
                source += k == 0 && script ? piece.Text.mid(kScriptMarker.size()) : piece.Text;
                break;
            case Piece::Kind::Fixed: {
                text += fixedValues[k];
                // Named by the piece's index, not by its code, so a code that occurs twice gets
                // two distinct variables.
                const QString name = QStringLiteral("qrField%1").arg(k);
                values.emplace_back(name, fixedValues[k]);
                source += name;
                break;
            }
            case Piece::Kind::Repeating:
                // The quotes belong to the plain result only. In the script the value is a
                // variable, so a quote inside it cannot end a literal.
                text += kQuote + value + kQuote;
                values.emplace_back(QStringLiteral("qrValue"), value);
                source += QStringLiteral("qrValue");
                break;
        }
    }
    if (!script) {
        Result = text;
        return false;
    }
    QVariant evaluated;
    if (ScriptEval(source, evaluated, QStringLiteral("VBSCript"), false, {}, values))
        return CatalogErrors::PassOn(kFieldEvaluate);
    // A result that QVariant cannot convert to text gives an empty string.
    Result = evaluated.toString();
    return false;
}

bool ScriptEval(const QString& Expression, QVariant& Result, const QString& Language, bool AllowUI,
                const QStringList& Statements, const ScriptValues& Values) {
    // Reset first, so that a failure while binding values or running statements does not leave an
    // earlier result behind.
    Result = QVariant();
    // Local to the call, so values and statements of one evaluation do not reach the next.
    KxScript::ScriptControl control;
    control.Language = Language;
    control.AllowUI = AllowUI;
    auto failScript = [&] {
        // The details belong to `control`, so they are copied into the raised error, with line and
        // column added to the description, before the function returns and destroys it.
        const KxScript::ScriptControl::ErrorInfo& e = control.Error();
        Err::Raise(e.Number, kScriptEval + QStringLiteral("::") + e.Source,
                   e.Description + QStringLiteral("\r\n(R=%1 C=%2)").arg(e.Line).arg(e.Column));
        DvRtxExtra::ErrorRecord(DvRtxExtra::RecordArgs{}, 0);
        return true;
    };
    // Values come before the statements, which may use them, and the expression comes last. The
    // first failure ends the call.
    for (const auto& [name, value] : Values) {
        if (control.AddValue(name, value))
            return failScript();
    }
    for (const QString& statement : Statements) {
        if (control.ExecuteStatement(statement))
            return failScript();
    }
    if (control.Eval(Expression, Result))
        return failScript();
    return false;
}

qint32 FieldOccurrenceFind(const FieldArray& Fields, qint32 Code, const QByteArray& Buffer,
                           QByteArray& Value, qint32 OccNum) {
    // Cleared before the first return, so `Value` is empty whenever the result is 0 or -1.
    Value.clear();
    if (OccNum < 1)
        return 0;
    qint32 found = 0;
    if (!Buffer.isEmpty()) {
        // Accepts a 16-bit code in signed or unsigned form, that is -32768 to 65535.
        if (Code < std::numeric_limits<qint16>::min() || Code > 0xFFFF) {
            Err::Raise(CatalogErrors::ErrOverflow, QStringLiteral("Uni2TagInc.FieldOccurrenceFind"),
                       QCoreApplication::translate("Uni2TagInc",
                                                   "Il codice di campo %1 è fuori dall'intervallo.")
                           .arg(Code));
            return -1;
        }
        // The inner cast keeps the low 16 bits and the outer one reads them as signed: 40000 and
        // -25536 give the same two bytes.
        const QByteArray code =
            KxRtxOle::Utility::IntegerToBytes(static_cast<qint16>(static_cast<quint16>(Code)));
        qint32 cursor = 1;
        // `cursor` carries the search from one call to the next, so pass n answers the n-th field
        // of the code. A 0 on the way means that there are fewer than `OccNum`.
        for (qint32 n = 0; n < OccNum; ++n) {
            found = KxRtxOle::Utility::FindField(Buffer, code, cursor);
            if (found < 0) {
                KxRtxOle::Utility::RaiseLastError();
                return -1;
            }
            if (found == 0)
                return 0;
        }
        if (found >= static_cast<qint32>(Fields.size())) {
            Err::Raise(
                CatalogErrors::ErrSubscript, QStringLiteral("Uni2TagInc.FieldOccurrenceFind"),
                QCoreApplication::translate("Uni2TagInc", "Indice non compreso nell'intervallo"));
            return -1;
        }
    } else {
        qint32 matches = 0;
        // Starts at 1 because entry 0 holds no field, which also leaves 0 free to mean "none".
        // `matches` grows only on an equal tag, and the loop ends once `found` is set.
        for (size_t p = 1; p < Fields.size() && found == 0; ++p) {
            if (Fields[p].Tag == Code && ++matches == OccNum)
                found = static_cast<qint32>(p);
        }
        if (found == 0)
            return 0;
    }
    // On both paths `found` now lies between 1 and size - 1.
    Value = Fields[static_cast<size_t>(found)].Value;
    return found;
}

bool StripRule(QByteArray& Rules, quint8& Subfield, qint32& Start, qint32& Length, QByteArray* Tag,
               QByteArray* Indicators) {
    Subfield = 0;
    Start = 0;
    Length = 0;
    // "20010:a,1,12;b,14,6" gives tag "200", indicators "10", subfield a, start 1 and length 12,
    // and leaves "b,14,6". The next call sees no colon, so tag and indicators come back empty.
    if (Rules.contains(':')) {
        if (Tag != nullptr)
            *Tag = Rules.left(3);
        Rules.remove(0, 3);
        // After the tag is removed, a colon in front means that the header has no indicators, as
        // in "200:a,1,5".
        if (Indicators != nullptr)
            *Indicators = Rules.startsWith(':') ? QByteArray() : Rules.left(2);
        Rules.remove(0, Rules.indexOf(':') + 1);
    } else {
        if (Tag != nullptr)
            Tag->clear();
        if (Indicators != nullptr)
            Indicators->clear();
    }

    qsizetype end = Rules.indexOf(';');
    if (end < 0)
        end = Rules.indexOf('.');
    const QByteArray item = end < 0 ? Rules : Rules.left(end);
    // The separator is dropped with the item. Without one the whole text is the item and `Rules`
    // becomes empty, which ends a caller's loop.
    Rules = end < 0 ? QByteArray() : Rules.mid(end + 1);

    const qsizetype comma = item.indexOf(',');
    // An item without a comma is no failure: `Subfield` stays 0 and the caller can skip it.
    if (comma < 0)
        return false;
    if (comma == 0)
        return CatalogErrors::Fail(
            kStripRule, CatalogErrors::ErrInvalidCall,
            QCoreApplication::translate("Uni2TagInc",
                                        "Una regola di posizione non ha il sottocampo: \"%1\".")
                .arg(QString::fromLatin1(item)));
    Subfield = static_cast<quint8>(item.at(0));
    const QByteArray rest = item.mid(comma + 1);
    const qsizetype second = rest.indexOf(',');
    // An item with a single comma names a subfield but leaves start and length at 0.
    if (second < 0)
        return false;
    // The second number is not read when the first fails, so a single error is raised and
    // recorded.
    if (!ruleNumber(rest.left(second), Start) || !ruleNumber(rest.mid(second + 1), Length)) {
        DvRtxExtra::ErrorRecord(kStripRule);
        return true;
    }
    return false;
}

bool GetIsbdField(const QByteArray& IsbdText, QByteArray Rules, qint32 Tag, quint8 Subfield,
                  qint32& Occurrence, QByteArray& Result) {
    Result.clear();
    // Written to the caller's variable, which then shows the occurrence really used.
    if (Occurrence < 1)
        Occurrence = 1;
    // Counts across all groups, so occurrence 2 may lie in a later group with the same tag.
    qint32 matches = 0;
    while (!Rules.isEmpty()) {
        // Groups are split off before StripRule sees them, so that it works on the items of one
        // group at a time. `Rules` is a copy and may be used up.
        const qsizetype dot = Rules.indexOf('.');
        const QByteArray group = dot < 0 ? Rules : Rules.left(dot);
        Rules = dot < 0 ? QByteArray() : Rules.mid(dot + 1);
        const qsizetype colon = group.indexOf(':');
        if (colon < 0)
            continue;
        qint64 groupTag = 0;
        // A tag outside 0 to 999 becomes -1. Its items are still parsed, so a malformed item fails
        // the call even in a group that is not wanted. A tag without digits reads as 0.
        if (!roundedWithin(leadingNumber(group.left(3)), 0, 999, groupTag))
            groupTag = -1;
        QByteArray items = group.mid(colon + 1);
        while (!items.isEmpty()) {
            quint8 subfield = 0;
            qint32 start = 0;
            qint32 length = 0;
            if (StripRule(items, subfield, start, length))
                return CatalogErrors::PassOn(kGetIsbdField);
            if (subfield == 0 || groupTag != Tag || subfield != Subfield)
                continue;
            if (++matches < Occurrence)
                continue;
            // Checked only for the occurrence that was asked for; other items may carry any
            // numbers.
            if (start < 1 || length < 0)
                return CatalogErrors::Fail(
                    kGetIsbdField, CatalogErrors::ErrInvalidCall,
                    QCoreApplication::translate("Uni2TagInc",
                                                "Posizione %1,%2 non valida per %3 $%4.")
                        .arg(start)
                        .arg(length)
                        .arg(Tag)
                        .arg(QChar(Subfield)));
            // Rules count from 1 and QByteArray from 0: start 3 and length 2 on "abcdef" give
            // "cd". `mid` cuts a length that runs past the end and gives an empty text for a start
            // beyond it.
            Result = IsbdText.mid(start - 1, length);
            return false;
        }
    }
    return false;
}

}  // namespace Uni2TagInc
