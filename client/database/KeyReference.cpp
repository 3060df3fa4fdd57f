#include "client/database/KeyReference.h"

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
    const qint32 first = keyNo;
    QString name = dbName;
    QByteArray text;
    QByteArray block;
    for (qint32 hops = 0; occs < 0; ++hops) {
        if (hops == kMaxHops) {
            return Fail(source, CatalogErrors::ErrDamaged,
                        QStringLiteral("Key %1 of the index \"%2\" refers on and on to other "
                                       "keys.")
                            .arg(first)
                            .arg(browse.IndexName));
        }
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
        if (target < 1 || target > browse.BloSet.Size()) {
            return Fail(source, CatalogErrors::ErrDamaged,
                        QStringLiteral("Key %1 of the index \"%2\" refers to a key that the index "
                                       "does not have.")
                            .arg(first)
                            .arg(browse.IndexName));
        }
        keyNo = target;
        if (browse.LoadKey(keyNo, text, occs, &name))
            return PassOn(source);
    }
    return false;
}

}  // namespace KeyReference
