/*
 * Replaces the words of a text through an upper-case lookup and joins the result with single
 * blanks: with THE mapped to "" and CAT to "FELINE", "the  Cat sat" becomes "FELINE sat".
 */
#include "platform/session/TranslationTable.h"

#include <QStringList>

namespace KxRegSvr {

void TranslationTable::Apply(QString& text) const {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList out;
    out.reserve(words.size());
    for (const QString& word : words) {
        const auto it = Words.constFind(word.toUpper());
        if (it == Words.constEnd())
            out.append(word);
        else if (!it.value().isEmpty())
            out.append(it.value());
    }
    text = out.join(QLatin1Char(' '));
}

}  // namespace KxRegSvr
