/*
 * Turns what a cursor delivers into export files, either records in two MARC formats or index
 * entries as plain text. Export checks the arguments and the folder, then goes to exportKeys or,
 * record by record, through ReadRecord and Load into one YAZ handle, from which both formats are
 * appended to memory buffers. Files are written through the cursor only after the last record has
 * been converted, so a record that fails leaves no partial export. Failures go through fail(),
 * which keeps the text for LastError().
 */
#include "client/output/marcexport/MarcExportServer.h"

#include <yaz/marcdisp.h>
#include <yaz/wrbuf.h>
#include <QDir>
#include <exception>
#include <memory>

#include "platform/components/RecordCursor.h"
#include "client/marclayout/FieldLayout.h"

namespace {

const QString kDefaultName = QStringLiteral("esportazione");
constexpr qint32 kRawValue = 1;

// The YAZ handles of one export, released on every path.
struct Yaz {
    Yaz() : marc(yaz_marc_create()), iso(wrbuf_alloc()), xml(wrbuf_alloc()) {
        // The trailer written at the end of the export goes by this output mode.
        yaz_marc_xml(marc, YAZ_MARC_MARCXML);
        // Makes the first MARCXML record open a collection element around all the records; the
        // trailer closes it.
        yaz_marc_enable_collection(marc);
    }
    ~Yaz() {
        wrbuf_destroy(xml);
        wrbuf_destroy(iso);
        yaz_marc_destroy(marc);
    }
    // A copy would free the same handles a second time.
    Yaz(const Yaz&) = delete;
    Yaz& operator=(const Yaz&) = delete;

    yaz_marc_t marc;
    WRBUF iso;
    WRBUF xml;
};

// The current record of the cursor as it was catalogued, its texts in UTF-8. False when a field
// cannot be read or the fields do not follow the catalogue's layout.
bool ReadRecord(Components::RecordCursor& cursor, MkCatalog::MarcRecord& record) {
    const qint32 count = cursor.FieldsCount();
    if (count <= 0)
        return false;
    // Element 0 is an empty filler, so the cursor's field i, counted from 1, lies at index i. A
    // record of two fields gives an array of three.
    FieldArray fields(1);
    fields.reserve(static_cast<size_t>(count) + 1);
    for (qint32 i = 1; i <= count; ++i) {
        QVariant value;
        // Fresh variables for each field: FieldValue takes their addresses, so whatever it writes
        // there cannot disturb the loop counter or the next call.
        qint32 ordinal = i;
        qint32 code = 0;
        qint32 flags = kRawValue;
        if (cursor.FieldValue(value, &ordinal, &code, nullptr, nullptr, nullptr, &flags))
            return false;
        FieldEntry entry;
        entry.Tag = code;
        entry.Value = value.toString().toUtf8();
        fields.push_back(std::move(entry));
    }
    return MkCatalog::RecordFromFields(fields, record);
}

// Puts `record` into the handle: its leader, then its fields in their order.
bool Load(yaz_marc_t marc, const MkCatalog::MarcRecord& record) {
    // A MARC leader has exactly 24 characters, and YAZ reads that many from the pointer without
    // being told a length.
    if (record.Leader.size() != 24)
        return false;
    // The handle is reused for each record; without the reset the fields of earlier records would
    // stay in it.
    yaz_marc_reset(marc);
    // YAZ fills these from the leader and requires their addresses; the values are not used here.
    int indicatorLength = 0, identifierLength = 0, baseAddress = 0, dataEntry = 0, starting = 0,
        implementation = 0;
    yaz_marc_set_leader(marc, record.Leader.constData(), &indicatorLength, &identifierLength,
                        &baseAddress, &dataEntry, &starting, &implementation);
    for (const MkCatalog::MarcField& field : record.Fields) {
        // Control fields have data but neither indicators nor subfields, so the rest of the loop
        // does not apply to them.
        if (field.IsControl()) {
            yaz_marc_add_controlfield(marc, field.Tag.constData(), field.Data.constData(),
                                      field.Data.size());
            continue;
        }
        yaz_marc_add_datafield(marc, field.Tag.constData(), field.Indicators.constData(),
                               field.Indicators.size());
        // YAZ attaches a subfield to the data field added last, so these calls must follow their
        // own field directly.
        for (const MkCatalog::MarcSubfield& subfield : field.Subfields) {
            // Code and value go in as one string: code "a" with value "Roma" becomes "aRoma".
            const QByteArray codeData = subfield.Code + subfield.Value;
            yaz_marc_add_subfield(marc, codeData.constData(), codeData.size());
        }
    }
    return true;
}

}  // namespace

qint32 MarcExportServer::exportKeys(Components::RecordCursor& cursor, const QString& name) {
    if (cursor.SingleRecord())
        return fail(tr("Una notizia non ha voci da esportare."));
    // The checked entries, or every one when none is checked.
    bool selected = true;
    if (cursor.MoveFirst(true))
        return fail(tr("L'elenco non può essere letto."));
    // Being at the end right after the first move means that no entry is checked, so the walk
    // starts again over the whole list.
    if (cursor.EOF_()) {
        selected = false;
        if (cursor.MoveFirst(false))
            return fail(tr("L'elenco non può essere letto."));
    }
    QByteArray text;
    while (!cursor.EOF_()) {
        QString key;
        if (cursor.Key(key))
            return fail(tr("Una voce non può essere letta."));
        // One entry a line: the breaks and marks of the list's display become blanks.
        for (QChar& c : key) {
            if (c.category() == QChar::Other_Control)
                c = u' ';
        }
        // simplified() also trims the ends and folds runs of blanks, so "Rossi,", a tab, a space
        // and "Mario" come out as "Rossi, Mario".
        text += key.simplified().toUtf8() + '\n';
        // Takes the same flag as the first move, otherwise the walk would change between checked
        // entries and all of them.
        if (cursor.MoveNext(selected))
            return fail(tr("L'elenco non può essere letto."));
    }
    // Even a blank entry adds its line break, so an empty text means that no entry was visited.
    if (text.isEmpty())
        return fail(tr("Nessuna voce da esportare."));
    if (cursor.WriteExportFiles({name + QStringLiteral(".txt")}, {text})) {
        QVariant reason;
        cursor.LastError(nullptr, nullptr, &reason);
        return fail(tr("Impossibile scrivere il file %1.txt: %2").arg(name, reason.toString()));
    }
    return Done;
}

// The one place that sets error_; returning Failed lets callers report and leave in a single
// statement.
qint32 MarcExportServer::fail(const QString& text) {
    error_ = text;
    return Failed;
}

qint32 MarcExportServer::Export(QObject* CurrSet, QString& Args) {
    try {
        // The cast gives null for a null object as well as for one that is not a cursor.
        auto* cursor = qobject_cast<Components::RecordCursor*>(CurrSet);
        if (cursor == nullptr)
            return fail(tr("Nessun insieme di notizie da esportare."));
        // "roma,CHIAVI" gives the name "roma" and the mode "CHIAVI". Missing parts come back empty
        // from value(), so an empty argument text leads to the default name.
        const QStringList args = Args.split(u',');
        const QString name =
            args.value(0).trimmed().isEmpty() ? kDefaultName : args.value(0).trimmed();
        const QString what = args.value(1).trimmed();
        // The leading dot rules out names such as "..", which contain no separator.
        if (name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
            return fail(tr("Il nome \"%1\" non è un nome di file.").arg(name));
        const QString folder = cursor->ExportFolder();
        if (folder.isEmpty() || !QDir(folder).exists())
            return fail(tr("Nessuna cartella di esportazione."));

        // Any other second argument is ignored and the records are exported as MARC.
        if (what.compare(QLatin1String("CHIAVI"), Qt::CaseInsensitive) == 0 ||
            what.compare(QLatin1String("KEYS"), Qt::CaseInsensitive) == 0)
            return exportKeys(*cursor, name);

        Yaz yaz;
        qint32 written = 0;
        // Converts the record the cursor stands on and appends it to both buffers. YAZ returns 0
        // for success, and the record is counted only when both formats were written.
        const auto one = [&]() -> bool {
            MkCatalog::MarcRecord record;
            if (!ReadRecord(*cursor, record) || !Load(yaz.marc, record))
                return false;
            if (yaz_marc_write_iso2709(yaz.marc, yaz.iso) != 0 ||
                yaz_marc_write_marcxml(yaz.marc, yaz.xml) != 0)
                return false;
            ++written;
            return true;
        };
        // A cursor on a single record is not moved; it already stands on the one to export.
        if (cursor->SingleRecord()) {
            if (!one())
                return fail(tr("La notizia non può essere esportata."));
        } else {
            // The selected records, or every one when none is selected.
            bool selected = true;
            if (cursor->MoveFirst(true))
                return fail(tr("L'elenco non può essere letto."));
            if (cursor->EOF_()) {
                selected = false;
                if (cursor->MoveFirst(false))
                    return fail(tr("L'elenco non può essere letto."));
            }
            while (!cursor->EOF_()) {
                // One bad record ends the whole export, and nothing has been written to the folder
                // yet.
                if (!one())
                    return fail(tr("Una notizia non può essere esportata."));
                if (cursor->MoveNext(selected))
                    return fail(tr("L'elenco non può essere letto."));
            }
        }
        if (written == 0)
            return fail(tr("Nessuna notizia da esportare."));
        // Must follow the last record and come before the buffers are copied, or the XML file
        // would lack its closing element.
        yaz_marc_write_trailer(yaz.marc, yaz.xml);
        // The two files go through the program's writer, as a pair: never one new beside an old
        // one, never through a link, never over an earlier export.
        const QList<QByteArray> contents{
            QByteArray(wrbuf_buf(yaz.iso), static_cast<qsizetype>(wrbuf_len(yaz.iso))),
            QByteArray(wrbuf_buf(yaz.xml), static_cast<qsizetype>(wrbuf_len(yaz.xml)))};
        if (cursor->WriteExportFiles({name + QStringLiteral(".mrc"), name + QStringLiteral(".xml")},
                                     contents)) {
            QVariant reason;
            cursor->LastError(nullptr, nullptr, &reason);
            return fail(tr("Impossibile scrivere i file %1: %2")
                            .arg(QDir(folder).filePath(name), reason.toString()));
        }
        return Done;
    } catch (const std::exception& e) {
        // Exceptions derived from std::exception end as an ordinary failure with their text, and
        // the destructor of Yaz has already released the handles.
        return fail(QString::fromLocal8Bit(e.what()));
    }
}
