#include <QCoreApplication>
#include <QVariant>
#include <cstdlib>

#include "client/database/CatalogErrors.h"
#include "client/database/KeyOrder.h"
#include "client/database/RemoteRequest.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleBrowseInternal.h"
#include "platform/rtx/Constants.h"
#include "platform/rtx/OutsideNumber.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

using namespace BrowseDetail;

const QString kBrowseSeek = QStringLiteral("qlcModule.BrowseSeek");
constexpr qint32 kFailed = KxRtxOle::Constants::ErrorValue;

// The server's answer to QRC_KEYSEEK, before the adjustment; true on failure, recorded.
bool remoteSeek(KxRegSvr::Registry& registry, const qlcBrowse& browse, const QString& dbName,
                const QString& keyVal, qint32 flags, qint32 mode, qint32& found) {
    const QString browseName = browse.BrowseRef ? browse.BrowseRef->Name : QString();
    QByteArray packet;
    // The connection stays open after the search, as the server's other users expect.
    if (RemoteRequest::Append(packet,
                              {dbName, browseName, keyVal, QVariant::fromValue<qint32>(flags),
                               QVariant::fromValue<qint32>(mode)},
                              kBrowseSeek) ||
        RemoteRequest::Exchange(registry, QRC_KEYSEEK, packet, kBrowseSeek))
        return true;
    RemoteRequest::Reply reply(packet, QRC_KEYSEEK, kBrowseSeek);
    qint32 answer = 0;
    if (reply.Long(answer))
        return true;
    // The answer names a key of the list (negative, the nearest one, as older servers gave it):
    // any other number is refused before the adjustment does arithmetic on it.
    const qint32 keys = browse.BloSet.Size();
    if (!OutsideNumber::Within(answer, -keys, keys))
        return RemoteRequest::FailReply(
            kBrowseSeek,
            QCoreApplication::translate("qlcModule",
                                        "Il server di ricerca ha risposto a una ricerca di chiave "
                                        "in un elenco di %1 chiavi con la chiave %2.")
                .arg(keys)
                .arg(answer));
    found = answer;
    return false;
}

// Halving search over key numbers 1..N of the index; true on failure, recorded by the reader.
bool localSeek(const qlcContext& context, qlcBrowse& browse, const QString& sought, qint32 flags,
               const QString& dbName, qint32 mode, qint32& found) {
    const bool prefix = flags & SeekPrefix;
    qint32 lo = 1;
    qint32 hi = browse.BloSet.Size();
    found = 0;
    KeyOrder keys(context, browse, dbName, true);
    while (lo <= hi) {
        const qint32 mid = lo + (hi - lo) / 2;
        int order = 0;
        if (keys.Compare(mid, sought, prefix, order))
            return PassOn(kBrowseSeek);
        switch (mode) {
            case SeekLess:
                if (order < 0) {
                    found = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
                break;
            case SeekAtMost:
                if (order <= 0) {
                    found = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
                break;
            case SeekEqual:
                if (order == 0) {
                    found = mid;
                    if (flags & SeekLastEqual)
                        lo = mid + 1;
                    else
                        hi = mid - 1;
                } else {
                    if (found <= 0)
                        found = -mid;
                    if (order < 0)
                        lo = mid + 1;
                    else
                        hi = mid - 1;
                }
                break;
            case SeekAtLeast:
                if (order >= 0) {
                    found = mid;
                    hi = mid - 1;
                } else {
                    lo = mid + 1;
                }
                break;
            case SeekGreater:
                if (order > 0) {
                    found = mid;
                    hi = mid - 1;
                } else {
                    lo = mid + 1;
                }
                break;
            default:
                // No caller passes another mode; it finds nothing.
                return false;
        }
    }
    return false;
}

// A prefix search lands on a key that the list shows: the one found, else the nearest.
qint32 adjust(const qlcBrowse& browse, qint32 found, qint32 flags, qint32 mode) {
    if (!(flags & SeekPrefix) || (flags & SeekNoAdjust))
        return found >= 0 ? found : 0;
    const qint32 n = found == kFailed ? 0 : std::abs(found);
    const KxRtxOle::Bloom& set = browse.BloSet;
    if (set.IsMember(n))
        return n;
    // Bloom::PreviousMember(0) is the set's last member.
    const qint32 next = n > 0 ? set.NextMember(n) : 0;
    if (mode == SeekAtLeast || mode == SeekGreater)
        return next > 0 ? next : set.PreviousMember(0);
    const qint32 previous = n > 0 ? set.PreviousMember(n) : 0;
    return previous > 0 ? previous : set.NextMember(n);
}

}  // namespace

qint32 BrowseSeek(const qlcContext& Context, qlcBrowse& Browse, QString& KeyVal, qint32 Flags,
                  const QString& DbName, qint32 Mode, bool Raw) {
    KxRegSvr::Registry* registry = SessionOf(Context, kBrowseSeek);
    if (registry == nullptr)
        return kFailed;
    const QString dbName = DbName.isEmpty() ? registry->CurrentDatabaseName() : DbName;
    KxRegSvr::Database* database = DatabaseOf(*registry, dbName, kBrowseSeek);
    if (database == nullptr)
        return kFailed;

    const bool remote = IsRemote(*registry, *database);
    // The comparison form comes from the list's own sort tables, served or not: a caller that
    // asks for it (the stem search walks on by it) gets it whichever reads the keys. The server
    // makes its own key of the text as typed.
    QString sought = KeyVal;
    if ((!remote || (Flags & SeekReturnKey)) && !(Flags & SeekNoTranslation) &&
        BrowseTranslDelimKey(Browse, sought)) {
        PassOn(kBrowseSeek);
        return kFailed;
    }
    qint32 found = 0;
    if (remote && remoteSeek(*registry, Browse, dbName, KeyVal, Flags, Mode, found))
        return kFailed;
    if (Flags & SeekReturnKey)
        KeyVal = sought;
    if (remote)
        return adjust(Browse, found, Flags, Mode);
    if (localSeek(Context, Browse, sought, Flags, DbName, Mode, found))
        return kFailed;
    return Raw ? found : adjust(Browse, found, Flags, Mode);
}

}  // namespace qlcModule
