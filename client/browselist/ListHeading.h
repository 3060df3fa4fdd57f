#pragma once

#include <QCoreApplication>
#include <QString>

#include "client/query/QueryArgRecord.h"

namespace KxRegSvr {
class QueryForm;
class Registry;
}  // namespace KxRegSvr

// The line above a list that tells the reader what it holds: the search in words and the records
// it found ("Ricerca: titolo storia — 12 notizie"), or the index and its entries ("Indice:
// Autori — 1.234 voci"), in the session's language, numbers grouped as that language writes
// them. The search is said as the reader asked it: each row's field caption, its comparison in
// words and its value, joined by "e"/"oppure"; rows the form added for hidden fields are left
// out, as the reader never saw them.
class ListHeading final {
    Q_DECLARE_TR_FUNCTIONS(ListHeading)

public:
    // A search's list: its rows as the query ran (from row 1) on `form`, and its hits.
    static QString OfQuery(const QueryArgs& records, const KxRegSvr::QueryForm& form,
                           const KxRegSvr::Registry& registry, const QString& language,
                           qint32 hits);
    // An index browsed from its start: its caption and its keys.
    static QString OfIndex(const QString& caption, qint32 keys, const QString& language);
    // Any other list (a set loaded or combined, the records of a key): its caption and keys.
    static QString OfList(const QString& caption, qint32 keys, const QString& language);

    // "1 voce", "1.234 voci".
    static QString Entries(qint32 keys, const QString& language);

    // The search alone, in words ("titolo storia e autore inizia con calv").
    static QString QueryWords(const QueryArgs& records, const KxRegSvr::QueryForm& form,
                              const KxRegSvr::Registry& registry, const QString& language);
};
