/*
 * Resolves a key that stands for another by walking from key to key until one has a count of zero
 * or more. Each round reads the current key's block, finds the target by number or by a search for
 * its text, and loads that target, which sets the count that the loop tests. `keyNo` and `occs`
 * change along the way, so they hold a result only on success.
 */
#include "client/database/KeyReference.h"

#include <QCoreApplication>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/rtx/UtilityText.h"

namespace KeyReference {

using CatalogErrors::Fail;
using CatalogErrors::PassOn;

bool Follow(const qlcContext& context, qlcBrowse& browse, const QString& dbName,
            const QString& source, qint32& keyNo, qint32& occs) {
    // Kept for the messages, since `keyNo` moves with each hop.
    const qint32 first = keyNo;
    QString name = dbName;
    QByteArray text;
    QByteArray block;
    for (qint32 hops = 0; occs < 0; ++hops) {
        // Eight hops may succeed; a key reached by the eighth that is still a reference fails
        // here.
        if (hops == kMaxHops) {
            return Fail(source, CatalogErrors::ErrDamaged,
                        QCoreApplication::translate(
                            "KeyReference",
                            "La chiave %1 dell'indice \"%2\" rimanda senza fine ad altre chiavi.")
                            .arg(first)
                            .arg(browse.IndexName));
        }
        // Tested before the negation, because -2147483648 has no positive counterpart in 32 bits.
        // A count of -3 gives 3 cells, thus 12 bytes of text.
        const bool byNumber = occs == kByNumber;
        qint32 cells = byNumber ? 1 : -occs;
        if (browse.LoadOccs(block, cells, &name))
            return PassOn(source);
        qint32 target = 0;
        if (byNumber) {
            if (!KxRtxOle::Utility::BytesToLong(block, 1, target))
                target = 0;
        } else {
            QByteArray stored = KxRtxOle::Utility::TextToNul(block);
            if (browse.BrowseFlags & 1)
                stored = KxRtxOle::Utility::ConvertStoredText(stored);
            QString sought = KxRtxOle::Utility::FromCp1252(stored);
            target = qlcModule::BrowseSeek(context, browse, sought, 0, dbName, qlcModule::SeekEqual,
                                           false);
            if (target < 0)
                return PassOn(source);
        }
        // Catches an unreadable number too, which was set to 0 above.
        if (target < 1 || target > browse.BloSet.Size()) {
            return Fail(
                source, CatalogErrors::ErrDamaged,
                QCoreApplication::translate(
                    "KeyReference",
                    "La chiave %1 dell'indice \"%2\" rimanda a una chiave che l'indice non ha.")
                    .arg(first)
                    .arg(browse.IndexName));
        }
        keyNo = target;
        // Leaves the read position at the target's block, where the next round's LoadOccs, or the
        // caller's, reads.
        if (browse.LoadKey(keyNo, text, occs, &name))
            return PassOn(source);
    }
    return false;
}

}  // namespace KeyReference
