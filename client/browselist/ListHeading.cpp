/*
 * Turns a list's origin and size into one translated line. QueryWords walks the query rows once
 * and grows the sentence from left to right, so what a row adds depends on whether earlier rows
 * left any words. OfQuery adds the number of hits to that sentence, while OfIndex and OfList put a
 * ready caption before the count from Entries.
 */
#include "client/browselist/ListHeading.h"

#include <QLocale>

#include "platform/rtx/UtilityText.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"

namespace {

QLocale HeadingLocale(const QString& language) {
    // Any language but EN, in either case, gets Italian grouping: 1234 reads "1,234" in English
    // and "1.234" otherwise.
    return language.compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0
               ? QLocale(QLocale::English, QLocale::UnitedKingdom)
               : QLocale(QLocale::Italian, QLocale::Italy);
}

// A caption written as a word ("Titolo") reads inside a sentence in small letters; one in
// capitals ("ISBN") stays as it is.
QString InSentence(const QString& caption) {
    // A caption of one letter stays as it is, since no second letter shows whether it is a word or
    // capitals.
    if (caption.size() > 1 && caption.at(0).isUpper() && caption.at(1).isLower())
        return caption.at(0).toLower() + caption.mid(1);
    return caption;
}

}  // namespace

QString ListHeading::QueryWords(const QueryArgs& records, const KxRegSvr::QueryForm& form,
                                const KxRegSvr::Registry& registry, const QString& language) {
    QString words;
    // Rows count from 1, so element 0 of the records is never read here.
    for (qint32 i = 1; i <= QueryArgCount(records); ++i) {
        const QueryArgRecord& r = records[static_cast<size_t>(i)];
        const QString value = KxRtxOle::Utility::TextToNul(r.Value);
        if (value.isEmpty() || r.Hidden != 0)
            continue;
        // A chained row adds only its value, without caption or comparison. When nothing has been
        // said yet there is no phrase to extend, and the row is worded in full as a first one.
        if (r.Chained != 0 && !words.isEmpty()) {
            // A further word of the same row.
            words += r.Conj == QueryConjOr ? u' ' + tr("o") + u' ' + value : u' ' + value;
            continue;
        }
        QString phrase;
        // The first phrase said takes no joining word, whatever its Conj holds, so the sentence
        // cannot open with "e" or "oppure".
        if (!words.isEmpty()) {
            switch (r.Conj) {
                case QueryConjOr:
                case QueryConjOrFrom:
                    phrase = tr("oppure") + u' ';
                    break;
                case QueryConjTo:
                    break;
                default:
                    phrase = tr("e") + u' ';
                    break;
            }
        }
        if (r.Conj == QueryConjTo) {
            // The end of a range goes with its start: "anno da 1950 a 1960".
            words += u' ' + tr("a") + u' ' + value;
            continue;
        }
        QString caption;
        // A field the form does not find costs only its caption: the error is cleared, and the
        // value is still said.
        if (const auto* field = form.Fields.Item(r.FieldNo))
            caption = InSentence(registry.LocalizedText((*field)->Captions, language));
        else
            KxRtxOle::Utility::ErrorClear();
        if (!caption.isEmpty())
            phrase += caption + u' ';
        // The start of a range says "da" whatever its Cmp holds; other rows go by Cmp, where plain
        // equality adds no words, as in "titolo storia".
        if (r.Conj == QueryConjAndFrom || r.Conj == QueryConjOrFrom) {
            phrase += tr("da") + u' ';
        } else {
            switch (r.Cmp) {
                case QueryCmpLess:
                    phrase += tr("minore di") + u' ';
                    break;
                case QueryCmpAtMost:
                    phrase += tr("fino a") + u' ';
                    break;
                case QueryCmpAtLeast:
                    phrase += tr("da") + u' ';
                    break;
                case QueryCmpGreater:
                    phrase += tr("maggiore di") + u' ';
                    break;
                case QueryCmpNotEqual:
                    phrase += tr("diverso da") + u' ';
                    break;
                default:
                    break;
            }
        }
        if (QueryTruncPrefix(r.Trunc))
            phrase += tr("inizia con") + u' ';
        // After "titolo storia", a prefix row for "calv" has the phrase "e autore inizia con ",
        // giving "titolo storia e autore inizia con calv".
        words += (words.isEmpty() ? QString() : QStringLiteral(" ")) + phrase + value;
    }
    return words;
}

QString ListHeading::OfQuery(const QueryArgs& records, const KxRegSvr::QueryForm& form,
                             const KxRegSvr::Registry& registry, const QString& language,
                             qint32 hits) {
    const QString count =
        hits == 1 ? tr("1 notizia") : tr("%1 notizie").arg(HeadingLocale(language).toString(hits));
    // Both texts go into one arg call, which fills the places in a single pass: a "%2" typed in
    // the search stays text and is not replaced by the count.
    return tr("Ricerca: %1 — %2").arg(QueryWords(records, form, registry, language), count);
}

QString ListHeading::Entries(qint32 keys, const QString& language) {
    return keys == 1 ? tr("1 voce") : tr("%1 voci").arg(HeadingLocale(language).toString(keys));
}

QString ListHeading::OfIndex(const QString& caption, qint32 keys, const QString& language) {
    return tr("Indice: %1 — %2").arg(caption, Entries(keys, language));
}

QString ListHeading::OfList(const QString& caption, qint32 keys, const QString& language) {
    return tr("Elenco: %1 — %2").arg(caption, Entries(keys, language));
}
