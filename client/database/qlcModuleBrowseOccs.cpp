/*
 * Builds the bracketed count row of a key, with the singular label kept for a count of exactly 1.
 */
#include "client/database/qlcModuleBrowseOccs.h"

#include "platform/session/Database.h"

namespace qlcModule {

QString BrowseOccsText(const KxRegSvr::Database* Database, const QString& Language, qint32 Occs) {
    const QString one = QStringLiteral("BRWOCC1");
    const QString key = Occs == 1 && Database != nullptr && Database->Texts.ItemExist(one)
                            ? one
                            : QStringLiteral("BRWOCCS");
    const QString label = Database != nullptr ? Database->Texts.Text(key, Language) : QString();
    // Nothing separates count and label, so a blank must come from the label; without a database,
    // 3 gives [3].
    return u'[' + QString::number(Occs) + label + u']';
}

}  // namespace qlcModule
