// The query server's members over the current record (its buffer, fields, copies, format and
// page) and its helpers for sort keys and record-number set files.

#include <QCoreApplication>
#include <QFile>
#include <cmath>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleUnimarc.h"
#include "client/database/qlcRecord.h"
#include "client/query/qSrv.h"
#include "client/query/qSrvInternal.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"

using CatalogErrors::Fail;
using CatalogErrors::PassOn;
using qSrvInternal::member;

namespace {

constexpr qint32 kAliasDates = 17;
constexpr qint32 kAliasResponsibility = 19;
constexpr qint32 kAliasPhysical = 30;
constexpr qint32 kPhysicalArea = 215;
constexpr quint8 kAccompanyingMaterial = 'e';
// FieldValue reformats the dates field just for records whose Version is above this number.
constexpr qint32 kPackedVersion = 256;

// Invalid and null variants both count as an argument left out, which is not the same as a given
// 0.
bool given(const QVariant& value) {
    return value.isValid() && !value.isNull();
}

// A value that is given but isn't a number comes back as 0, as toInt has it, and not as nullopt.
std::optional<qint32> optionalNumber(const QVariant& value) {
    if (!given(value))
        return std::nullopt;
    return value.toInt();
}

// The filter text of OwnFields: the flags and the last value of each list keyword.
struct CopiesFilter {
    qint32 flags = 0;
    QString inventories;
    QString shelfMarks;
    QString libraries;
};

// Line one holds the flags and later lines hold keywords, parted by a bare CR. "5\rinv= A1\rSEG=B"
// gives flags 5, inventories "A1" and shelfMarks "B". Unknown keywords are skipped, and a repeated
// one replaces the earlier value.
CopiesFilter copiesFilter(const QString& text) {
    CopiesFilter filter;
    const QStringList lines = text.split(u'\r');
    bool ok = false;
    const double number = lines.value(0).trimmed().toDouble(&ok);
    if (ok && std::isfinite(number) && std::abs(number) < 2147483647.0)
        filter.flags = static_cast<qint32>(std::lround(number));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Just the keyword is put in upper case; the value keeps its letters and its trailing
        // blanks.
        const QString keyword = lines[i].left(4).toUpper();
        QString value = lines[i].mid(4);
        while (value.startsWith(u' '))
            value.remove(0, 1);
        if (keyword == QLatin1String("INV="))
            filter.inventories = value;
        else if (keyword == QLatin1String("SEG="))
            filter.shelfMarks = value;
        else if (keyword == QLatin1String("LIB="))
            filter.libraries = value;
    }
    return filter;
}

}  // namespace

// Standing before the first or after the last record is enough to have none. The error is recorded
// here under the caller's source, so callers return their own failure value and add nothing.
bool qSrv::noCurrentRecord(const QString& source) const {
    if (!recBOF_ && !recEOF_)
        return false;
    return Fail(source, qSrvInternal::ErrGeneral,
                QCoreApplication::translate("qSrvFields", "Nessun record corrente."));
}

QByteArray qSrv::RecordBuffer() {
    const QString source = qSrvInternal::Source(QStringLiteral("RecordBuffer"));
    return member(source, QByteArray(), [&]() -> QByteArray {
        if (noCurrentRecord(source))
            return {};
        qlcRecord& record = CurrentRecord();
        QString dbName = record.DatabaseName();
        QByteArray buffer;
        // The bytes come from a load at recPos_ in the record's own database. A true result is a
        // failure that RecordLoad met, so it is passed on under this member's name without a new
        // text.
        if (qlcModule::RecordLoad(record, 0, recPos_, dbName, &buffer)) {
            PassOn(source);
            return {};
        }
        return buffer;
    });
}

qint32 qSrv::FieldsCount() {
    const QString source = qSrvInternal::Source(QStringLiteral("FieldsCount"));
    return member(source, -1, [&]() -> qint32 {
        // The failure value is -1 because 0 would read as a record without fields.
        if (noCurrentRecord(source))
            return -1;
        return CurrentRecord().FieldsCount();
    });
}

// Looks up one field of the current record by whichever of ordinal, tag, name and alias are given.
// Success fills FValue with tag, ordinal and text parted by TABs: tag 200 at ordinal 3 with text
// "abc" gives "200\t3\tabc".
bool qSrv::FieldValue(QVariant& FValue, const QVariant& Ordinal, const QVariant& Tag,
                      const QVariant& Name, const QVariant& Alias, const QVariant& OccNum,
                      const QVariant& Flags, const QVariant& StartWith, const QVariant& EndWith) {
    const QString source = qSrvInternal::Source(QStringLiteral("FieldValue"));
    return member(source, true, [&] {
        if (noCurrentRecord(source))
            return true;
        qlcRecord& record = CurrentRecord();
        const std::optional<qint32> alias = optionalNumber(Alias);
        // The caller's flags count only beside an alias, and never escape the value.
        std::optional<qint32> flags = 0;
        if (alias)
            flags = optionalNumber(Flags).value_or(0) | qlcModule::FieldNoEscape;
        qint32 ordinal = Ordinal.toInt();
        qint32 tag = Tag.toInt();
        QString name = Name.toString();
        // A null pointer tells the loaders that the argument was left out, so a given 0 still
        // reaches them as 0. The pointers lead to local copies, which leaves the caller's variants
        // untouched.
        qint32* ordinalArg = given(Ordinal) ? &ordinal : nullptr;
        qint32* tagArg = given(Tag) ? &tag : nullptr;
        QString* nameArg = given(Name) ? &name : nullptr;
        const std::optional<qint32> occNum = optionalNumber(OccNum);
        const std::optional<qint32> startWith = optionalNumber(StartWith);
        const std::optional<qint32> endWith = optionalNumber(EndWith);

        QByteArray text;
        qint32 found = 0;
        // An empty optional equals no number, so a call without an alias falls through to the
        // general loader at the end.
        if (alias == kAliasResponsibility) {
            found = qlcModule::RecordRespLoad(record, text, ordinalArg, tagArg, nameArg, alias,
                                              occNum, flags, startWith, endWith);
        } else if (alias == kAliasPhysical) {
            // This alias reads one fixed subfield of one fixed area, so ordinal, tag, name, flags
            // and the start and end arguments play no part; OccNum alone is used.
            qint32 area = kPhysicalArea;
            quint8 subfield = kAccompanyingMaterial;
            qint32 format = 0;
            // Here 0 means success, unlike the other two loaders, whose positive result is the
            // ordinal of the field found.
            if (qlcModule::RecordIsbdFieldLoad(record, text, area, subfield, occNum, format) != 0)
                return true;
            // Zeros fill the tag and ordinal places so that callers can split the text at TABs in
            // the same way as for other fields.
            FValue = QStringLiteral("0\t0\t") + BytesToText(text);
            return false;
        } else {
            found = qlcModule::RecordFieldLoad(record, text, ordinalArg, tagArg, nameArg, alias,
                                               occNum, flags, startWith, endWith);
            // The formatter gets the nine bytes from offset 8: "20240101d2021    ita" yields
            // "d2021    ". Without a formatter the text stays as loaded.
            if (found > 0 && record.Version > kPackedVersion && alias == kAliasDates &&
                !text.isEmpty() && context_.PubDateFormat)
                text = TextToBytes(context_.PubDateFormat(BytesToText(text.mid(8, 9)), false));
        }
        if (found < 0)
            return true;
        if (found == 0) {
            // A null variant lets the caller tell a missing field from one whose text is empty.
            FValue = QVariant::fromValue(nullptr);
            return false;
        }
        FValue = QString::number(record.FieldTag(found)) + u'\t' + QString::number(found) + u'\t' +
                 BytesToText(text);
        return false;
    });
}

bool qSrv::OwnFields(QString& buff, const QVariant& Flags) {
    const QString source = qSrvInternal::Source(QStringLiteral("OwnFields"));
    return member(source, true, [&] {
        const CopiesFilter filter = given(Flags) ? copiesFilter(Flags.toString()) : CopiesFilter{};
        if (noCurrentRecord(source))
            return true;
        // The collecting function is supplied by the context and may be unset, so it is tested
        // before the call.
        if (!context_.LoanFieldsCollect)
            return Fail(source, qSrvInternal::ErrGeneral,
                        QCoreApplication::translate("qSrvFields",
                                                    "Le copie dei record non sono disponibili."));
        // Shelf marks go before inventories, the reverse of their order in CopiesFilter. All are
        // strings, so a swap would compile and filter by the wrong list. A nonzero answer is a
        // failure.
        return context_.LoanFieldsCollect(CurrentRecord(), buff, filter.flags, filter.shelfMarks,
                                          filter.inventories, filter.libraries, {}, 0, {}) != 0;
    });
}

bool qSrv::RecordFormatSet(qint32 RecFormat, qint32 OutputType, const QString&) {
    const QString source = qSrvInternal::Source(QStringLiteral("RecordFormatSet"));
    return member(source, true, [&] {
        if (noCurrentRecord(source))
            return true;
        // The catalogue's function may be unset too; when present, it gets the catalogue it
        // belongs to along with the current record.
        if (!context_.Catalog.RecordFormatSet)
            return Fail(source, qSrvInternal::ErrGeneral,
                        QCoreApplication::translate("qSrvFields",
                                                    "I formati dei record non sono disponibili."));
        return context_.Catalog.RecordFormatSet(context_.Catalog, CurrentRecord(), RecFormat,
                                                OutputType, {});
    });
}

// Has the page written to a temporary file, renames it if the caller gave a name, then returns the
// bytes, the file or both. The file survives the call only when everything worked and FileName is
// not null.
bool qSrv::RecordExport(qint32 Flags, QString* FileName, qint32 RecFormat, const QString&,
                        QByteArray* RetBuffer) {
    const QString source = qSrvInternal::Source(QStringLiteral("RecordExport"));
    QString page;
    bool keep = false;
    // The page goes unless the caller takes it: a failure half-way leaves nothing behind.
    struct PageEnd {
        // References, so the destructor sees the final values: the new name after a rename, and
        // keep as last set. The guard is declared after both variables and is therefore destroyed
        // before them.
        QString& page;
        bool& keep;
        ~PageEnd() {
            // An empty page means that no file was named yet, so there is nothing to delete.
            if (!keep && !page.isEmpty())
                (void)KxRtxOle::Utility::FileDelete(page);
        }
    } const end{page, keep};

    return member(source, true, [&] {
        if (noCurrentRecord(source))
            return true;
        const QString& tempDir = context_.Catalog.TempDir;
        // Null and empty are treated alike at this point; they differ at the end, where just a
        // non-null pointer receives the name.
        const QString wanted = FileName != nullptr ? *FileName : QString();
        // A named page is written anew in the temp folder: never an existing file, which the
        // record set would take for its own and delete when it ends.
        if (!wanted.isEmpty() &&
            (!KxRtxOle::Utility::InsideFolder(wanted, tempDir) || QFile::exists(wanted)))
            return Fail(source, qSrvInternal::ErrGeneral,
                        QCoreApplication::translate(
                            "qSrvFields",
                            "La pagina deve essere un file nuovo della cartella temporanea: %1")
                            .arg(wanted));
        if (!context_.Catalog.RecordShow)
            return Fail(source, qSrvInternal::ErrGeneral,
                        QCoreApplication::translate("qSrvFields",
                                                    "Le pagine dei record non sono disponibili."));
        QString frameFile;
        qint32 format = RecFormat;
        if (context_.Catalog.RecordShow(CurrentRecord(), Flags, &page, format, {}, frameFile))
            return PassOn(source);
        if (!wanted.isEmpty()) {
            // QFile::rename doesn't overwrite, so a file that appeared since the check above makes
            // this fail. page still holds the temporary name then, and that file is the one
            // deleted.
            if (!QFile::rename(page, wanted))
                return Fail(
                    source, qSrvInternal::ErrGeneral,
                    QCoreApplication::translate("qSrvFields", "Impossibile scrivere la pagina %1")
                        .arg(wanted));
            // Set after the rename has worked, so that a later read failure deletes the file under
            // its new name.
            page = wanted;
        }
        if (RetBuffer != nullptr) {
            QFile file(page);
            if (!file.open(QIODevice::ReadOnly))
                return Fail(source, qSrvInternal::ErrGeneral,
                            QCoreApplication::translate("qSrvFields",
                                                        "Impossibile leggere la pagina %1: %2")
                                .arg(page, file.errorString()));
            *RetBuffer = file.readAll();
            // readAll returns whatever it could read and gives no sign of a failure, so the error
            // state has to be asked for. The buffer may already hold part of the page.
            if (file.error() != QFileDevice::NoError)
                return Fail(source, qSrvInternal::ErrGeneral,
                            QCoreApplication::translate("qSrvFields",
                                                        "Impossibile leggere la pagina %1: %2")
                                .arg(page, file.errorString()));
        }
        if (FileName != nullptr) {
            *FileName = page;
            // Must stay the last step: each failure return above relies on keep still being false
            // to have the page removed.
            keep = true;
        }
        return false;
    });
}

// Works down from browse to sort definition to sort tables, where a name found at one level
// replaces what the caller gave for the next. The key is then built with the resulting tables. An
// empty string is returned on failure.
QString qSrv::KeySort(QString KeyValue, const QString& Database, QString* BrowseName,
                      QString* TableName, QString* SortTables) {
    const QString source = qSrvInternal::Source(QStringLiteral("KeySort"));
    return member(source, QString(), [&]() -> QString {
        KxRegSvr::Registry* registry = Registry();
        if (registry == nullptr) {
            Fail(source, qSrvInternal::ErrGeneral,
                 QCoreApplication::translate("qSrvFields", "Nessuna sessione è aperta."));
            return {};
        }
        KxRegSvr::Database* database = qlcModule::DatabaseOf(*registry, Database, source);
        if (database == nullptr)
            return {};
        QString browseName = BrowseName != nullptr ? *BrowseName : QString();
        QString tableName = TableName != nullptr ? *TableName : QString();
        QString sortTables = SortTables != nullptr ? *SortTables : QString();
        // Returns the empty failure value, so that one return statement both records the unknown
        // name and leaves.
        const auto missing = [&](const QString& name) {
            Fail(source, 20016, registry->MessageText(20016, name));
            return QString();
        };

        if (!browseName.isEmpty()) {
            // A name starting with "#" stands for a setting: it is looked up, "#" included, in the
            // logon's section of the ini file, and the value found is the browse name used from
            // here on.
            if (browseName.startsWith(u'#')) {
                const KxRegSvr::Logon& logon = registry->Logon();
                const KxRtxOle::IniStore ini(logon.IniFile);
                browseName = KxRtxOle::Utility::GetSetting(logon.IniSection, browseName, {}, ini);
            }
            if (!database->Browses.Exists(browseName))
                return missing(browseName);
            // This replaces the caller's TableName even when SortName is empty; in that case the
            // caller's SortTables remain in force.
            tableName = (*database->Browses.Item(browseName))->SortName;
        }
        if (!tableName.isEmpty()) {
            if (!database->SortDefs.Exists(tableName))
                return missing(tableName);
            QString names;
            const KxRegSvr::RefList& list = (*database->SortDefs.Item(tableName))->Sort;
            // The list counts from 1. Entries "A" and "B" build "A;B;", which is trimmed to "A;B"
            // below.
            for (qint32 i = 1; i <= list.Count(); ++i)
                names += (*list.Item(i))->Text + u';';
            sortTables = KxRtxOle::Utility::TrimTrailing(names, QStringLiteral(";"));
        }
        KxRegSvr::SortTables tables;
        if (!sortTables.isEmpty()) {
            // Empty parts are skipped, so "A;;B" names two tables.
            for (const QString& name : sortTables.split(u';', Qt::SkipEmptyParts)) {
                if (!database->SortTables.Exists(name))
                    return missing(name);
                if (tables.Add(*database->SortTables.Item(name))) {
                    PassOn(source);
                    return {};
                }
            }
        }
        // Written back after all names have been resolved: an unknown name leaves the caller's
        // strings as they were, though a failure in SortKey comes too late for that.
        if (BrowseName != nullptr)
            *BrowseName = browseName;
        if (TableName != nullptr)
            *TableName = tableName;
        if (SortTables != nullptr)
            *SortTables = sortTables;
        // The key is put in its stored form before SortKey rewrites it in place. KeyValue is a
        // copy, so the caller's string doesn't change.
        KeyValue = KxRtxOle::Utility::StoredForm(KeyValue);
        if (KxRtxOle::Utility::SortKey(KeyValue, tables)) {
            CatalogErrors::FailLibrary(source);
            return {};
        }
        return KeyValue;
    });
}

bool qSrv::BloomLoad(QString& Filter, const QString& FileName) {
    const QString source = qSrvInternal::Source(QStringLiteral("BloomLoad"));
    return member(source, true, [&] {
        // The name is checked before the file is touched, and Refused gets the source so that the
        // error bears this member's name.
        if (SetFiles().Refused(FileName, source))
            return true;
        KxRtxOle::Bloom set;
        QByteArray text;
        // The conversion runs only if the load succeeded, and a negative result is its failure.
        // Filter is assigned after both, so a failure leaves it unchanged.
        if (set.LoadFile(FileName) || KxRtxOle::Utility::BloomToText(set, text) < 0)
            return CatalogErrors::FailLibrary(source);
        Filter = BytesToText(text);
        return false;
    });
}

bool qSrv::BloomSave(const QString& Filter, QString& FileName) {
    const QString source = qSrvInternal::Source(QStringLiteral("BloomSave"));
    return member(source, true, [&] {
        // An empty name is let through because it asks for a new temporary file further down.
        if (!FileName.isEmpty() && SetFiles().Refused(FileName, source))
            return true;
        KxRtxOle::Bloom set;
        bool failed = false;
        // Failure is reported through the flag. Reading the text first means that bad text creates
        // neither a name nor a file.
        KxRtxOle::Utility::BloomFromText(set, TextToBytes(Filter), failed);
        if (failed)
            return CatalogErrors::FailLibrary(source);
        if (FileName.isEmpty()) {
            // The new name goes straight into the caller's string and stays there even if SaveFile
            // then fails.
            FileName = qlcModule::NewTempName(context_.Catalog, source);
            if (FileName.isEmpty())
                return true;
        }
        if (set.SaveFile(FileName))
            return CatalogErrors::FailLibrary(source);
        return false;
    });
}
