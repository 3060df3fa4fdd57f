/*
 * Works out where a record stands in a hierarchy from its link fields, following some links to the
 * records they name. LinkBid goes from a link's type field to its identifier; RecordGetHierLevel
 * seeks that identifier in an index, takes a record number from the occurrences and reads the
 * linked record's nature. The index and the second record set are opened at the first link that
 * needs them, serve the later links too, and are closed by one guard. Level is input as well as
 * output: a blank one ends the work early.
 */
#include <algorithm>
#include <memory>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleUnimarc.h"
#include "client/database/qlcRecord.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"

namespace qlcModule {

namespace {

const QString kHierLevel = QStringLiteral("qlcModule.RecordGetHierLevel");

// Internal codes of the newer records (docs/fields.md).
constexpr qint32 kNature = 3;
// This field opens a link and its value says which kind. A second one before any identifier means
// that the first link has none.
constexpr qint32 kLinkType = 144;
constexpr qint32 kLinkIdentifier = 147;
// One of these is enough for the record to count as part of a hierarchy.
constexpr qint32 kHierarchyFields[] = {194, 193, 195};

// Level bits: the record has a lower level (1), it lies below a higher one (2).
constexpr qint32 kHasLower = 1;
constexpr qint32 kHasHigher = 2;

// Seek of a linked record's identifier: the exact key, in the whole index.
constexpr qint32 kIdentifierSeekFlags = 0x204;

// Bounded by both the array and the count, since the array can be the shorter one after a failed
// unpack.
bool hasField(const qlcRecord& record, qint32 code) {
    const FieldArray& fields = record.Fields();
    for (size_t p = 1; p < fields.size() && static_cast<qint32>(p) <= record.FieldsCount(); ++p) {
        if (fields[p].Tag == code)
            return true;
    }
    return false;
}

}  // namespace

// Position is that of the link's type field. With the codes 144, 145, 147 a call with 1 returns 3;
// with 144, 144, 147 it returns 0, because the next link begins first. Identifier is emptied when
// another field ends the link, but keeps its content when the record itself ends.
qint32 LinkBid(qlcRecord& Record, qint32 Position, QByteArray& Identifier) {
    const FieldArray& fields = Record.Fields();
    const qint32 last =
        std::min<qint32>(Record.FieldsCount(), static_cast<qint32>(fields.size()) - 1);
    for (qint32 p = std::max(Position, 0) + 1; p <= last; ++p) {
        const FieldEntry& field = fields[static_cast<size_t>(p)];
        switch (field.Tag) {
            case kLinkIdentifier:
                Identifier = field.Value;
                return p;
            case kLinkType:
            case 148:
            case 149:
            case 150:
                Identifier.clear();
                return 0;
            default:
                break;
        }
    }
    return 0;
}

bool RecordGetHierLevel(qlcRecord& Record, const QString& DbName, QByteArray& Level,
                        QByteArray& Nature) {
    bool hierarchy = false;
    for (const qint32 code : kHierarchyFields)
        hierarchy = hierarchy || hasField(Record, code);
    // Answered from the record alone, before Level is looked at and without opening anything.
    if (!hierarchy) {
        Level = "0";
        Nature = "#";
        return false;
    }
    Level = Level.trimmed().toUpper();
    if (Level.isEmpty())
        return false;
    // Without a browse name to seek in, the call succeeds and Level goes back trimmed and in upper
    // case, but not worked out.
    const qlcContext& context = Record.Context();
    const std::optional<QString> browseName =
        context.Patch ? context.Patch(QStringLiteral("464")) : std::nullopt;
    if (!browseName)
        return false;

    // What the walk opens is closed whatever happens, the pending error kept.
    std::shared_ptr<qlcBrowse> browse;
    std::shared_ptr<qlcRecord> linked;
    // Declared after the two pointers it refers to, so it is destroyed before them and still finds
    // what they hold.
    struct Closer {
        std::shared_ptr<qlcBrowse>& browse;
        std::shared_ptr<qlcRecord>& linked;
        ~Closer() {
            KxRtxOle::Utility::ExitBlock block;
            if (browse)
                (void)BrowseClose(*browse);
            if (linked)
                (void)RecordClose(*linked);
        }
    } closer{browse, linked};

    qint32 bits = 0;
    bool natureA = false;
    const FieldArray& fields = Record.Fields();
    const qint32 last =
        std::min<qint32>(Record.FieldsCount(), static_cast<qint32>(fields.size()) - 1);
    for (qint32 position = 1; position <= last; ++position) {
        if (fields[static_cast<size_t>(position)].Tag != kLinkType)
            continue;
        const QByteArray type = fields[static_cast<size_t>(position)].Value.trimmed();
        QByteArray identifier;
        auto linkIdentifier = [&] {
            // A link whose identifier cannot be read is passed over.
            KxRtxOle::Utility::ExitBlock block;
            return LinkBid(Record, position, identifier) > 0;
        };
        // A readable link of this type settles the matter: it replaces the bits gathered so far
        // and ends the walk, so the result is "2" whatever came before.
        if (type == "461") {
            if (linkIdentifier()) {
                bits = kHasHigher;
                break;
            }
        } else if (type == "463") {
            // Once a linked record of nature "A" has been met, further links of this type are
            // neither counted nor looked up.
            if (natureA)
                continue;
            // Set before the identifier is read, so a link that leads nowhere still counts as a
            // lower level.
            bits |= kHasLower;
            if (!linkIdentifier())
                continue;
            if (!browse) {
                browse = std::make_shared<qlcBrowse>();
                if (BrowseOpen(context, *browseName, 0, browse, {}, DbName) != 0)
                    return CatalogErrors::PassOn(kHierLevel);
            }
            QString key = KxRtxOle::Utility::FromCp1252(identifier);
            qint32 keyNo =
                BrowseSeek(context, *browse, key, kIdentifierSeekFlags, DbName, SeekEqual);
            if (keyNo < 0)
                return CatalogErrors::PassOn(kHierLevel);
            // The identifier is not in the index; unlike a negative result this is no failure.
            if (keyNo == 0)
                continue;
            QByteArray keyText;
            qint32 occs = 0;
            QString db = DbName;
            if (browse->LoadKey(keyNo, keyText, occs, &db))
                return CatalogErrors::PassOn(kHierLevel);
            QByteArray block;
            if (browse->LoadOccs(block, occs, &db))
                return CatalogErrors::PassOn(kHierLevel);
            // A key without occurrences points nowhere: that link is passed over.
            qint32 recNo = 0;
            if (occs <= 0 || !KxRtxOle::Utility::BytesToLong(block, 1, recNo) || recNo <= 0)
                continue;
            // The record number comes from the index and not from a set, so no pair file is
            // needed. A format of 0 takes the table's default.
            if (!linked) {
                qint32 format = 0;
                if (RecordOpen(context, Record.Name, RecordOpenNoSets, linked, {}, format, DbName))
                    return CatalogErrors::PassOn(kHierLevel);
            }
            QString readDb = DbName;
            // Read directly, because RecordLoad would refuse the number: it checks it against
            // BloSet, which is not filled here.
            if (linked->Read(recNo, 0, &readDb))
                return CatalogErrors::PassOn(kHierLevel);
            QByteArray nature;
            qint32 natureCode = kNature;
            if (RecordFieldLoad(*linked, nature, nullptr, &natureCode, nullptr, std::nullopt,
                                std::nullopt, FieldRaw, std::nullopt, std::nullopt, DbName) < 0)
                return CatalogErrors::PassOn(kHierLevel);
            // The bit was set above, so the toggle clears it: 1 becomes 0. A later "464" link can
            // set it again.
            if (nature.toUpper() == "A") {
                bits ^= kHasLower;
                natureA = true;
            }
        } else if (type == "464") {
            bits |= kHasLower;
        }
    }
    // The two bits do not occur together, because the higher one is assigned alone and ends the
    // walk.
    Level = bits == 0 ? "0" : bits == kHasLower ? "1" : "2";
    return false;
}

}  // namespace qlcModule
