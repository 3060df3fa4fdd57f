#pragma once

#include <QHash>
#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"

namespace KxRegSvr {

// A word translation table (stop words and replacements) applied to search texts by
// Registry::ApplyTranslation. Words compare without case; a word mapped to "" is dropped.
class TranslationTable final {
public:
    QString Name;
    QHash<QString, QString> Words;  // upper-case word -> replacement

    // Translates `text` word by word in place; words are separated by blanks.
    void Apply(QString& text) const;
};

using TranslationTables = KxRtxOle::Collection<std::shared_ptr<TranslationTable>>;

}  // namespace KxRegSvr
