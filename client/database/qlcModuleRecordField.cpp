/*
 * Turns a selector into a position in the current record's field array and hands out the bytes
 * stored there, raw or processed. An entry of that array carries just an internal code and a
 * value, so a name or a semantic code has to go through the table's field definitions first.
 * Processing works on Unicode text, so the Windows-1252 bytes are decoded before it and encoded
 * again after it. The caller's in/out arguments are written in the last steps, which is why an
 * earlier return leaves them as they were. RecordFormatCookTag supplies a code that can be passed
 * to the getter as its Tag.
 */
#include <algorithm>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleRecordInternal.h"
#include "client/database/qlcRecord.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Format.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

const QString kFieldLoad = QStringLiteral("qlcModule.RecordFieldLoad");
const QString kCookTag = QStringLiteral("qlcModule.RecordFormatCookTag");

// Gives back -1 so that the getter can record the error and return in one statement; the text
// comes from the session in its own wording.
qint32 failSelector(const qlcContext& context) {
    CatalogErrors::Fail(kFieldLoad, 20018, MessageText(context, 20018, QString()));
    return -1;
}

// The counterpart for a definition lookup that came back null: the reason is already pending and
// is recorded here under the getter's name.
qint32 failLibrary() {
    FailLibrary(kFieldLoad);
    return -1;
}

// Whether the configuration says that the values of field `code` are HTML. Only the field's
// definition can say so: flags that came with the record's own bytes never turn escaping off.
bool htmlByDefinition(const KxRegSvr::Database& database, const QString& tableName, qint32 code) {
    // A missing definition is an ordinary "no" here, so the block keeps these lookups from
    // disturbing the pending error.
    KxRtxOle::Utility::ExitBlock block;
    if (!database.Tables.Exists(tableName))
        return false;
    const KxRegSvr::FieldDefs* definitions = TableFieldDefs(database, tableName);
    const QString key = QString::number(code);
    if (definitions == nullptr || !definitions->Exists(key))
        return false;
    const auto* definition = definitions->Item(key);
    return definition != nullptr && *definition && ((*definition)->Flags & FieldDefHtml);
}

}  // namespace

qint32 RecordFieldLoad(qlcRecord& Record, QByteArray& Value, qint32* Ordinal, qint32* Tag,
                       QString* Name, std::optional<qint32> Alias, std::optional<qint32> OccNum,
                       std::optional<qint32> Flags, std::optional<qint32> StartWith,
                       std::optional<qint32> EndWith, const QString& DbName) {
    const qlcContext& context = Record.Context();
    KxRegSvr::Database* database = nullptr;
    if (ResolveDatabase(context, kFieldLoad, DbName, database))
        return -1;
    KxRegSvr::Registry& registry = *context.Registry;
    // Cleared once the database is known, so a selector that matches nothing leaves an empty value
    // and not the one of an earlier call.
    Value.clear();

    const FieldArray& fields = Record.Fields();
    const qint32 count = Record.FieldsCount();
    // An occurrence or a start below 1 counts as 1, since positions begin at 1 and element 0 of
    // the array is not used.
    const qint32 occurrence = std::max(OccNum.value_or(1), 1);
    const qint32 start = std::max(StartWith.value_or(1), 1);
    // With 12 fields, an EndWith of 20 or none gives 12, and one of 5 stays 5. An EndWith of 0 or
    // less is kept, which makes the range empty.
    qint32 end = !EndWith || *EndWith > count ? count : *EndWith;
    // The array may be shorter than the count says only after a failed unpack; read none of it.
    end = std::min<qint32>(end, static_cast<qint32>(fields.size()) - 1);
    const qint32 ordinal = Ordinal != nullptr ? *Ordinal : 0;
    const qint32 tag = Tag != nullptr ? *Tag : 0;
    // A name of blanks only becomes empty here and so counts as not given.
    const QString name = Name != nullptr ? Name->trimmed() : QString();
    const qint32 alias = Alias.value_or(0);
    const qint32 flags = Flags.value_or(0);

    const KxRegSvr::FieldDefs* definitions = nullptr;
    // The definitions are looked up at most once when found, and not at all for a selection by
    // position or code without a Name argument.
    auto loadDefinitions = [&] {
        if (definitions == nullptr)
            definitions = TableFieldDefs(*database, Record.Name);
        return definitions != nullptr;
    };
    // Position of the wanted occurrence of a code within the range, or 0. With the codes 5, 7, 5
    // and occurrence 2, scan(5) gives 3.
    auto scan = [&](qint32 code) {
        qint32 matches = 0;
        for (qint32 p = start; p <= end; ++p) {
            if (fields[static_cast<size_t>(p)].Tag == code && ++matches == occurrence)
                return p;
        }
        return 0;
    };

    qint32 found = 0;
    // Starts as the requested code, so a Tag that is not in the record is still handed back, and
    // its configured name can still be found.
    qint32 codeFound = tag;
    QString nameFound;
    if (ordinal != 0) {
        if (ordinal < 0)
            return failSelector(context);
        // A position past the end is a miss, not a failure. StartWith, EndWith and OccNum play no
        // part in this branch.
        if (ordinal <= count && static_cast<size_t>(ordinal) < fields.size()) {
            found = ordinal;
            codeFound = fields[static_cast<size_t>(ordinal)].Tag;
        }
    } else if (tag != 0) {
        if (tag < 0)
            return failSelector(context);
        found = scan(tag);
    } else if (!name.isEmpty()) {
        if (!loadDefinitions())
            return failLibrary();
        const bool prefix = flags & FieldNamePrefix;
        qint32 matches = 0;
        for (qint32 p = start; p <= end; ++p) {
            const qint32 code = fields[static_cast<size_t>(p)].Tag;
            // A scanned position whose code has no definition ends the call with a failure, even
            // if a later position would have matched.
            const auto* definition = definitions->Item(QString::number(code));
            if (definition == nullptr || !*definition)
                return failLibrary();
            const QString& configured = (*definition)->Name;
            // With FieldNamePrefix, "tit" is compared with the first three characters of "Title"
            // and matches, case aside. The full configured name is what goes back to the caller.
            const QString compared = prefix ? configured.left(name.size()) : configured;
            if (compared.compare(name, Qt::CaseInsensitive) == 0 && ++matches == occurrence) {
                found = p;
                codeFound = code;
                nameFound = configured;
                break;
            }
        }
    } else if (alias != 0) {
        if (alias < 0)
            return failSelector(context);
        if (!loadDefinitions())
            return failLibrary();
        // The first definition with this semantic code decides; others with the same one are not
        // tried. Its internal code is reported even when the record has no such field.
        for (const auto& definition : *definitions) {
            if (definition && definition->Semantic == alias) {
                codeFound = definition->Tag;
                found = scan(codeFound);
                break;
            }
        }
    } else {
        return failSelector(context);
    }

    if (found > 0) {
        QByteArray value = fields[static_cast<size_t>(found)].Value;
        if (!(flags & FieldRaw)) {
            QString text = KxRtxOle::Utility::FromCp1252(value);
            if (flags & FieldCooked) {
                // The cook operation may hand another object back in place of the record set;
                // the getter has nothing left to read from it, so the caller's set stays.
                QObject* object = &Record;
                QObject* user = nullptr;
                // A nonzero answer means that the operation declined: the text it left still goes
                // into Value, but no position is reported.
                if (registry.CookRecord(object, text, flags, user) != 0) {
                    Value = KxRtxOle::Utility::ToCp1252(text);
                    return 0;
                }
            } else {
                // Escaping has to come before the post-processing; after it, whatever that step
                // put into the text would be escaped too.
                if (!(flags & FieldNoEscape) &&
                    !htmlByDefinition(*database, Record.Name, codeFound))
                    text = registry.HtmlEscape(text);
                registry.PostProcessText(text, flags);
                KxRtxOle::Utility::NormalizeText(text);
            }
            value = KxRtxOle::Utility::ToCp1252(text);
        }
        Value = value;
    }

    // A selection by position, code or semantic code has not met the name yet, so it is looked up
    // from the code. This can fail after Value has been filled.
    if (Name != nullptr && nameFound.isEmpty()) {
        if (!loadDefinitions())
            return failLibrary();
        for (const auto& definition : *definitions) {
            if (definition && definition->Tag == codeFound) {
                nameFound = definition->Name;
                break;
            }
        }
    }
    if (Ordinal != nullptr)
        *Ordinal = found;
    if (Tag != nullptr)
        *Tag = codeFound;
    if (Name != nullptr)
        *Name = nameFound;
    return found;
}

// A 0 does not tell a missing code from a missing session; passed on to the getter as Tag, it
// selects nothing.
qint32 RecordFormatCookTag(const qlcContext& Context, const KxRegSvr::Format& Format) {
    if (Context.Registry == nullptr) {
        NoSession(kCookTag);
        return 0;
    }
    return Context.Registry->FormatCookTag(Format.CookTags, Context.Registry->User().LanguageCode);
}

}  // namespace qlcModule
