/*
 * Orders one list key at a time against a sought text, by the cheaper of two roads. The
 * constructor folds the list's sort tables into one set of bytes that stand for themselves and
 * decides whether stored bytes may be used at all. Compare then probes the key, lets plain() judge
 * its bytes, and compares them directly or falls back on BrowseKeyLoad. The tables are read only
 * at construction, so a change to them later goes unnoticed.
 */
#include "client/database/KeyOrder.h"

#include <algorithm>

#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleBrowseInternal.h"
#include "platform/rtx/SortTable.h"
#include "platform/rtx/UtilityText.h"

namespace {

// Index flag: the keys were written in the DOS code page and are converted when read.
constexpr qint32 kDosKeys = 1;
// Windows-1252 bytes 0x80-0x9F stand for characters above 255; the others for themselves.
constexpr int kWindowsFirst = 0x80;
constexpr int kWindowsLast = 0x9F;

}  // namespace

KeyOrder::KeyOrder(const qlcContext& context, qlcBrowse& browse, const QString& dbName, bool local)
    : context_(context), browse_(browse), dbName_(dbName) {
    if (!local || (browse.BrowseFlags & kDosKeys))
        return;
    const KxRtxOle::SortTables& tables = browse.SortTables;
    if (tables.Count() == 0) {
        const KxRtxOle::SortTable& table = KxRtxOle::SortTable::Default();
        unchanged_ = table.Unchanged();
        blanksChanged_ = table.CollapseBlanks() || table.TrimBlanks();
    } else {
        // Starts from all bytes and keeps only those that every table leaves alone; one table that
        // changes a byte is enough to send keys with it down the loading road.
        unchanged_.set();
        for (const auto& table : tables) {
            // A missing table is an error that the loading road reports.
            if (!table)
                return;
            unchanged_ &= table->Unchanged();
            blanksChanged_ = blanksChanged_ || table->CollapseBlanks() || table->TrimBlanks();
        }
    }
    // Compare sets a stored byte against a UTF-16 unit by number, which fails here: byte 0x80 is
    // the euro sign, U+20AC.
    for (int c = kWindowsFirst; c <= kWindowsLast; ++c)
        unchanged_.reset(static_cast<size_t>(c));
    // A key with a non-filing part sorts without it, whatever the tables do to its marks.
    unchanged_.reset(KxRtxOle::Utility::NonFilingOpen);
    unchanged_.reset(KxRtxOle::Utility::NonFilingClose);
    // Set last, so that each early return above leaves the list on the loading road.
    direct_ = true;
}

bool KeyOrder::plain(const QByteArray& stored) const {
    const auto* p = reinterpret_cast<const uchar*>(stored.constData());
    const qsizetype n = stored.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!unchanged_[p[i]])
            return false;
    }
    if (!blanksChanged_ || n == 0)
        return true;
    if (p[0] == ' ' || p[n - 1] == ' ')
        return false;
    // Starts at 1 because each byte is checked against the one before it.
    for (qsizetype i = 1; i < n; ++i) {
        if (p[i] == ' ' && p[i - 1] == ' ')
            return false;
    }
    return true;
}

bool KeyOrder::Compare(qint32 keyNo, const QString& sought, bool prefix, int& order) {
    const bool inRange = keyNo >= 1 && keyNo <= browse_.BloSet.Size();
    if (direct_ && inRange) {
        qint32 k = keyNo;
        qint32 occs = 0;
        if (browse_.ProbeKey(k, stored_, occs))
            return qlcModule::BrowseDetail::PassOn(qlcModule::BrowseDetail::kBrowseKeyLoad);
        if (plain(stored_)) {
            // With `prefix`, stored "ABCD" against "ABC" is cut to length 3 and gives 0; without
            // it, length 4 gives 1.
            const qsizetype length =
                prefix ? std::min(stored_.size(), sought.size()) : stored_.size();
            const auto* p = reinterpret_cast<const uchar*>(stored_.constData());
            const auto* q = reinterpret_cast<const char16_t*>(sought.constData());
            const qsizetype common = std::min(length, sought.size());
            for (qsizetype i = 0; i < common; ++i) {
                if (p[i] != q[i]) {
                    order = p[i] < q[i] ? -1 : 1;
                    return false;
                }
            }
            order = length < sought.size() ? -1 : (length > sought.size() ? 1 : 0);
            return false;
        }
    }
    // Also takes key numbers outside the list, which are never probed.
    qint32 k = keyNo;
    qint32 occs = 0;
    if (qlcModule::BrowseKeyLoad(context_, browse_, k, qlcModule::KeyCompare, key_, occs, dbName_,
                                 nullptr) != 0) {
        return true;
    }
    if (prefix && key_.size() > sought.size())
        key_.truncate(sought.size());
    order = key_.compare(sought);
    return false;
}
