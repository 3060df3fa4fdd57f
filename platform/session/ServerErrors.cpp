/*
 * Words refusals in English for the wire and turns such words back into text for the reader. One
 * table drives both directions: Wire fills an entry's pattern with arguments, while Shown matches
 * received text against expressions built from the same patterns, recovers the arguments and fills
 * the translated sentence. Shown takes the first entry that fits, so the order of the table
 * matters.
 */
#include "platform/session/ServerErrors.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QVariant>
#include <vector>

#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/TcpTransport.h"

namespace KxRegSvr::ServerErrors {

namespace {

constexpr qint32 kErrBadFileName = 52;

// `kinds` is indexed by place-holder number, not by position in the sentence. `wire` and `shown`
// must give one value the same number, though `shown` may leave a value out, as FileUnreadable
// does with %2.
struct Known {
    Refusal refusal;
    qint32 number;      // 0: the number of the failure told
    const char* wire;   // the server's words
    const char* kinds;  // of %1, %2 ... in turn: 'n' a number, 't' any text
    const char* shown;  // the workstation's, in Italian; English through the program's catalogue
};

// The longer of two texts that begin alike comes first: "The file \"%1\" is larger ..." before
// "The file \"%1\": %2".
const Known kKnown[] = {
    {Refusal::NoField, kErrGeneral, "Request %1 has no field %2.", "nn",
     QT_TRANSLATE_NOOP("ServerErrors", "Nella richiesta %1 manca il campo %2.")},
    {Refusal::FieldType, kErrTypeMismatch, "Type mismatch: field %1 of request %2 is not %3.",
     "nnt",
     QT_TRANSLATE_NOOP("ServerErrors",
                       "Tipo non corrispondente: il campo %1 della richiesta %2 non è %3.")},
    {Refusal::NotServed, kErrBadFileName, "Bad file name: \"%1\" is no file that is served here.",
     "t",
     QT_TRANSLATE_NOOP(
         "ServerErrors",
         "Nome di file non valido: \"%1\" non è un file che il server distribuisce.")},
    {Refusal::NotOfDatabase, kErrBadFileName,
     "Bad file name: \"%1\" names no file of the database \"%2\".", "tt",
     QT_TRANSLATE_NOOP("ServerErrors",
                       "Nome di file non valido: \"%1\" non è un file della banca dati \"%2\".")},
    {Refusal::Renewed, kErrCatalogRenewed,
     "The catalogue %1 was rebuilt since this session began reading it: search again.", "t",
     QT_TRANSLATE_NOOP("ServerErrors",
                       "Il catalogo %1 è stato ricostruito da quando questa sessione ha cominciato "
                       "a leggerlo: ripetere la ricerca.")},
    {Refusal::Unanswered, 0, "The retrieval server could not answer request %1 (%2): error %3.",
     "ntn",
     QT_TRANSLATE_NOOP("ServerErrors",
                       "Il server di ricerca non ha potuto rispondere alla richiesta %1 (%2): "
                       "errore %3.")},
    {Refusal::NotServedHere, kErrGeneral, "Request %1 is not served here.", "n",
     QT_TRANSLATE_NOOP("ServerErrors", "Il server di ricerca non risponde alla richiesta %1.")},
    {Refusal::KeyCount, kErrGeneral, "Request %1 asks for %2 keys.", "nn",
     QT_TRANSLATE_NOOP("ServerErrors", "La richiesta %1 chiede %2 voci.")},
    {Refusal::TooLarge, kErrGeneral, "Request %1 of %2 bytes is larger than %3 bytes.", "nnn",
     QT_TRANSLATE_NOOP("ServerErrors", "La richiesta %1 di %2 byte è più grande di %3 byte.")},
    {Refusal::TooCostly, kErrSearchTooCostly,
     "The search is too costly: it ran longer than %1 s. Search with fewer or longer words.", "n",
     QT_TRANSLATE_NOOP("ServerErrors",
                       "La ricerca è troppo onerosa: è durata più di %1 s. Cercare con meno parole "
                       "o con parole più lunghe.")},
    {Refusal::NoFiles, kErrGeneral, "No configuration files are served here.", "",
     QT_TRANSLATE_NOOP("ServerErrors",
                       "Il server di ricerca non distribuisce file di configurazione.")},
    {Refusal::FileTooLarge, kErrGeneral, "The file \"%1\" is larger than %2 bytes.", "tn",
     QT_TRANSLATE_NOOP("ServerErrors", "Il file \"%1\" è più grande di %2 byte.")},
    // The system's reason, in the server's own language, stays in the server's log.
    {Refusal::FileUnreadable, kErrGeneral, "The file \"%1\": %2", "tt",
     QT_TRANSLATE_NOOP("ServerErrors", "Il server di ricerca non può leggere il file \"%1\".")},
    {Refusal::Failed, 0, "Request %1 failed.", "n",
     QT_TRANSLATE_NOOP("ServerErrors", "La richiesta %1 non è riuscita.")},
};

// The kinds of field a request's field may fail to be (Refusal::FieldType).
const char* const kFieldKinds[][2] = {
    {"a text", QT_TRANSLATE_NOOP("ServerErrors", "un testo")},
    {"a number", QT_TRANSLATE_NOOP("ServerErrors", "un numero")},
};

// A refusal without an entry falls back to the first one, so a new Refusal needs its own row or it
// will be worded as NoField.
const Known& known(Refusal refusal) {
    for (const Known& entry : kKnown) {
        if (entry.refusal == refusal)
            return entry;
    }
    return kKnown[0];
}

// The context must equal the one in the QT_TRANSLATE_NOOP marks, or the catalogue lookup finds
// nothing and the Italian text comes back.
QString translated(const char* text) {
    return QCoreApplication::translate("ServerErrors", text);
}

// `pattern` with `arguments` for %1 ... %9, in one pass.
QString fill(const QString& pattern, const QStringList& arguments) {
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // Inserted text is not scanned again, so a file named "a%2b" keeps its "%2", which chained
        // arg() calls could replace. A missing argument becomes empty text, and a "%" not followed
        // by 1 to 9 is copied as it stands.
        if (c == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' &&
            pattern[i + 1] <= u'9') {
            out += arguments.value(pattern[i + 1].unicode() - u'1');
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// The server's words of a refusal as a pattern, its place-holders caught in turn; `order` gives
// the place-holder's number (from 0) of each catch.
struct Pattern {
    QRegularExpression expression;
    std::vector<qsizetype> order;
};

// Turns the fixed words into escaped literals and each place-holder into one capture. The inner
// groups of the number expression do not capture, so capture n + 1 belongs to order[n]. "Request
// %1 has no field %2." gives the order {0, 1}, and "Request 7 has no field 3." is caught as "7"
// and "3".
Pattern patternOf(const Known& entry) {
    static const QRegularExpression placeholder(QStringLiteral("%([1-9])"));
    // A number as the server writes one: a count, a request, seconds in their shortest form.
    static const QString number = QStringLiteral("(-?[0-9]+(?:\\.[0-9]+)?(?:e[-+]?[0-9]+)?)");
    const QString text = QString::fromUtf8(entry.wire);
    const QLatin1String kinds(entry.kinds);
    Pattern pattern;
    QString expression = QStringLiteral("^");
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        expression += QRegularExpression::escape(text.mid(at, match.capturedStart() - at));
        const qsizetype place = match.captured(1).toInt() - 1;
        // A text is caught as briefly as the following words allow; the anchors at both ends still
        // make the whole message fit. A place without a kind is treated as text.
        expression += place < kinds.size() && kinds[place] == QLatin1Char('n')
                          ? number
                          : QStringLiteral("(.*?)");
        pattern.order.push_back(place);
        at = match.capturedEnd();
    }
    expression += QRegularExpression::escape(text.mid(at)) + QStringLiteral("$");
    // Lets a caught text, such as a system's reason, contain line breaks.
    pattern.expression =
        QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

const std::vector<Pattern>& patterns() {
    // Built once, on first use, with one pattern per table row in the same order; Shown pairs the
    // two lists by index.
    static const std::vector<Pattern> all = [] {
        std::vector<Pattern> made;
        for (const Known& entry : kKnown)
            made.push_back(patternOf(entry));
        return made;
    }();
    return all;
}

// The database that retrieval request `command` names first; "" for the transport's own.
QString databaseOf(qint32 command, const QByteArray& request) {
    if (command == TcpFrame::kFileDate || command == TcpFrame::kFileGet)
        return {};
    qsizetype position = 1;
    QVariant field;
    if (!KxRtxOle::Utility::PacketRead(request, position, field))
        return {};
    // The name may arrive as code page 1252 bytes or as a QString; a first field of another type
    // names no database.
    if (field.typeId() == QMetaType::QByteArray)
        return KxRtxOle::Utility::FromCp1252(field.toByteArray());
    if (field.typeId() == QMetaType::QString)
        return field.toString();
    return {};
}

}  // namespace

qint32 Number(Refusal refusal) {
    // The result is 0 for Unanswered and Failed, where the number of the underlying failure
    // applies.
    return known(refusal).number;
}

QString Wire(Refusal refusal, const QStringList& arguments) {
    // Left untranslated on purpose: Shown recognises a refusal by exactly these words.
    return fill(QString::fromUtf8(known(refusal).wire), arguments);
}

QString Shown(qint32 number, const QString& text, qint32 command, const QByteArray& request) {
    const std::vector<Pattern>& all = patterns();
    for (size_t i = 0; i < all.size(); ++i) {
        const Known& entry = kKnown[i];
        // Entries with number 0 accept whatever number came with the text; the others need both
        // number and words to agree.
        if (entry.number != 0 && entry.number != number)
            continue;
        const QRegularExpressionMatch match = all[i].expression.match(text);
        if (!match.hasMatch())
            continue;
        QStringList arguments;
        for (size_t n = 0; n < all[i].order.size(); ++n) {
            // Captures come in sentence order, so each is put at its place-holder's index, and the
            // list grows as needed. "Type mismatch: field 3 of request 7 is not a text." gives
            // "3", "7" and "a text".
            const qsizetype place = all[i].order[n];
            while (arguments.size() <= place)
                arguments.append(QString());
            arguments[place] = match.captured(static_cast<int>(n) + 1);
        }
        // The third argument is itself an English phrase: "a text" becomes "un testo" or its
        // translation. A phrase not in kFieldKinds stays as received.
        if (entry.refusal == Refusal::FieldType) {
            for (const auto& kind : kFieldKinds) {
                if (arguments.value(2) == QLatin1String(kind[0]))
                    arguments[2] = translated(kind[1]);
            }
        }
        // Translation comes before filling, because the catalogue knows the sentence only with its
        // place-holders.
        return fill(translated(entry.shown), arguments);
    }
    // The server words a database it does not know in its registry's language.
    const QString database = databaseOf(command, request);
    // With the wording unknown, the error number and the requested name inside the text must do as
    // evidence. An empty name is ruled out first, since every text contains it.
    if (number == kErrUnknownDefinition && !database.isEmpty() &&
        text.contains(database, Qt::CaseInsensitive))
        return QCoreApplication::translate("ServerErrors",
                                           "Il server di ricerca non ha la banca dati \"%1\".")
            .arg(database);
    // An empty result tells the caller that the text was not recognised.
    return {};
}

}  // namespace KxRegSvr::ServerErrors
