/*
 * Gathers the bibliographic and copy data of one record for a loan server, either as a run of
 * #TAG#value pairs or as an XML document. BookLoadInfo walks a fixed sequence of fields through
 * Reader, which turns raw field bytes into text, and hands each value to SorbeAppendTag, which
 * writes it in the chosen form. Copy data follows from LoanFieldsCollect, as a tab-separated
 * table. Reads report a position, 0 for nothing found and a negative number for failure, while the
 * append and load functions return true on failure.
 */
#include "client/loans/qlcModuleBookInfo.h"

#include <QCoreApplication>
#include <QXmlStreamWriter>
#include <functional>

#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleUnimarc.h"
#include "client/database/qlcRecord.h"
#include "client/loans/qlcModuleLoanFields.h"
#include "client/present/qiUnimarc2.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityText.h"

namespace qlcModule {

namespace {

const QString kSource = QStringLiteral("QRove.qlcModule.BookLoadInfo");

// The text of an element as XML 1.0 allows it: other control characters, lone surrogates and
// U+FFFE/U+FFFF are left out.
QString XmlText(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        // A valid pair is copied whole and its low half skipped. A lone half falls through to the
        // range test, which leaves out D800 to DFFF.
        if (QChar::isHighSurrogate(c) && i + 1 < value.size() &&
            QChar::isLowSurrogate(value[i + 1].unicode())) {
            out += value[i];
            out += value[++i];
            continue;
        }
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD);
        if (allowed)
            out += value[i];
    }
    return out;
}

// Reads the record's fields raw by internal code.
struct Reader {
    qlcRecord& record;
    const QString& dbName;

    // The first field `code` from `from` on: its position (0 none, negative failure).
    qint32 byCode(qint32 code, qint32 from, QString& value) const {
        QByteArray raw;
        qint32 tag = code;
        const qint32 found = RecordFieldLoad(record, raw, nullptr, &tag, nullptr, std::nullopt,
                                             std::nullopt, FieldRaw, from, std::nullopt, dbName);
        // A field that is absent or fails to load leaves the value empty, so callers can append it
        // without testing for 0.
        value = found > 0 ? KxRtxOle::Utility::FromCp1252(raw) : QString();
        return found;
    }
    qint32 byIndex(qint32 index, QString& value) const {
        QByteArray raw;
        qint32 ordinal = index;
        const qint32 found =
            RecordFieldLoad(record, raw, &ordinal, nullptr, nullptr, std::nullopt, std::nullopt,
                            FieldRaw, std::nullopt, std::nullopt, dbName);
        value = found > 0 ? KxRtxOle::Utility::FromCp1252(raw) : QString();
        return found;
    }
    // The field after the first `code` whose value passes `wanted`, searched from `from` on.
    qint32 after(qint32 code, qint32 from, const std::function<bool(const QString&)>& wanted,
                 QString& value) const {
        value.clear();
        // Each round resumes one past the last hit, so the search moves forward until a value
        // passes or byCode reports 0 or a failure.
        for (qint32 at = from;;) {
            QString found;
            const qint32 position = byCode(code, at, found);
            if (position <= 0)
                return position;
            // With a match at position 12 the value comes from field 13 and 13 is returned. If
            // nothing is at 13, the value is empty and the result still positive; only a failed
            // read gives -1.
            if (wanted(found))
                return byIndex(position + 1, value) < 0 ? -1 : position + 1;
            at = position + 1;
        }
    }
    // The field after the first `inner` with value `letter` that follows the first `outer`.
    qint32 afterIn(qint32 outer, qint32 inner, const QString& letter, QString& value) const {
        value.clear();
        QString ignored;
        // The outer field only fixes where the search starts: found at 20, the inner code is
        // looked for from 21 on.
        const qint32 start = byCode(outer, 1, ignored);
        if (start <= 0)
            return start;
        return after(
            inner, start + 1, [&](const QString& v) { return v == letter; }, value);
    }
};

}  // namespace

// Appends one value in either form and returns true on failure. The text form ignores Writer and
// XmlName; the XML form leaves Summary alone and falls back to Tag when XmlName is empty.
bool SorbeAppendTag(QString& Summary, const QString& Tag, const QString& Value, bool Xml,
                    QXmlStreamWriter* Writer, const QString& XmlName) {
    if (!Xml) {
        QString value = Value;
        // The number sign delimits tags, so one inside a value must be replaced or it would read
        // as a new tag: BID with A#1 becomes #BID#A‡1.
        value.replace(u'#', QChar(0x2021));
        Summary += u'#' + Tag + u'#' + value;
        return false;
    }
    if (Writer == nullptr) {
        Err::Raise(
            20000, QStringLiteral("qlcModule.SorbeAppendTag"),
            QCoreApplication::translate("qlcModule", "Manca il documento XML a cui aggiungere."));
        DvRtxExtra::ErrorRecord(QStringLiteral("qlcModule.SorbeAppendTag"));
        return true;
    }
    // A reader of XML takes a bare CR for a line end (LF): the value's CRs travel as references
    // so that the loan server reads the value the record holds.
    Writer->writeStartElement(XmlName.isEmpty() ? Tag : XmlName);
    // A value of A, CR, B gives two pieces with one reference between them. An empty value gives a
    // single empty piece, hence an empty element.
    const QStringList pieces = XmlText(Value).split(u'\r');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            Writer->writeEntityReference(QStringLiteral("#13"));
        Writer->writeCharacters(pieces[i]);
    }
    Writer->writeEndElement();
    return false;
}

// Fills Summary and returns true on failure. CopyNo counts in the text form only, where 0 leaves
// the copy data out; the XML form lists the rows of the whole table. After a failure the text form
// may hold the tags appended so far, while the XML form leaves Summary empty.
bool BookLoadInfo(qlcRecord& Record, QString& Summary, const QString& DbName, qint32 CopyNo,
                  bool Xml) {
    const Reader read{Record, DbName};
    Summary.clear();
    QString xmlText;
    QXmlStreamWriter writer(&xmlText);
    if (Xml) {
        writer.writeStartDocument();
        writer.writeStartElement(QStringLiteral("Table"));
    }
    auto failed = [] {
        DvRtxExtra::ErrorRecord(kSource, 4);
        return true;
    };
    auto append = [&](const char* tag, const char* xmlName, const QString& value) {
        return SorbeAppendTag(Summary, QLatin1String(tag), value, Xml, &writer,
                              QLatin1String(xmlName));
    };
    auto clean = [](const QString& v) { return KxRtxOle::Utility::TextClean(v); };

    QString value;
    // Only a negative result stops the load, and it does so before anything is appended. A missing
    // field gives 0 and still gets its tag, with an empty value.
    if (read.byCode(1, 1, value) < 0 || append("BID", "BID", value))
        return failed();
    QString nature;
    if (read.byCode(3, 1, nature) < 0 || append("NAT", "NAT", nature.trimmed().toUpper()))
        return failed();
    if (read.byCode(108, 1, value) < 0 || append("TIT", "TIT", clean(value)))
        return failed();
    {
        QByteArray raw;
        if (RecordRespLoad(Record, raw, nullptr, nullptr, nullptr, std::nullopt, std::nullopt,
                           FieldRaw, std::nullopt, std::nullopt, DbName) < 0 ||
            append("AUT", "AUT", clean(KxRtxOle::Utility::FromCp1252(raw))))
            return failed();
    }
    {
        // The first coded data whose dates are not blank, else the first.
        QString date;
        QString first;
        bool any = false;
        for (qint32 at = 1;;) {
            const qint32 found = read.byCode(38, at, value);
            if (found < 0)
                return failed();
            if (found == 0)
                break;
            if (!any) {
                first = value;
                any = true;
            }
            // The dates start after the first eight characters. If the first field 38 is blank
            // from there on and the second is not, the second replaces it and the search ends.
            if (!value.mid(8).trimmed().isEmpty()) {
                first = value;
                break;
            }
            at = found + 1;
        }
        // Without any field 38 the date is empty, but its tag is still written.
        date = any ? qiUnimarc2::PubDateFormat(first.mid(8), false) : QString();
        if (append("ANNO", "DAT", date))
            return failed();
    }
    if (read.byCode(124, 1, value) < 0 || append("EDIT", "PBL", clean(value)))
        return failed();
    {
        qint32 found = 0;
        // The codes are tried in order of preference. A failure also ends the loop, being nonzero,
        // so that the test below sees it instead of a later code's result.
        for (const qint32 code : {166, 162, 174}) {
            found = read.byCode(code, 1, value);
            if (found != 0)
                break;
        }
        if (found < 0 || append("DEW", "DEW", clean(value)))
            return failed();
    }
    if (read.after(
            145, 1, [](const QString& v) { return v.trimmed().toInt() == 461; }, value) < 0 ||
        append("TITP", "SET", clean(value)))
        return failed();
    if (read.afterIn(182, 184, QStringLiteral("b"), value) < 0 ||
        append("PROVEN", "SRC", clean(value)))
        return failed();
    if (read.afterIn(130, 132, QStringLiteral("e"), value) < 0 || append("ALLEGATO", "ACM", value))
        return failed();

    // The rows follow the column order of the table LoanFieldsCollect fills. The first name is the
    // tag of the text form, the second the XML element.
    static const char* const kCopyTags[7][2] = {
        {"BIB", "BIB"},  {"COLL", "SHF"},    {"INV", "INV"}, {"NOTE", "NOT"},
        {"DISP", "RUL"}, {"CONSERV", "MNT"}, {"BAR", "BAR"}};
    if (!Xml) {
        if (CopyNo != 0) {
            QString table;
            QString shelves, inventories, libraries;
            QString kind;
            if (read.byCode(3, 1, kind) < 0 ||
                LoanFieldsCollect(Record, table, 0, shelves, inventories, libraries, DbName, CopyNo,
                                  kind))
                return failed();
            // An empty table is no failure: the summary then simply ends without copy tags.
            if (!table.isEmpty()) {
                const QStringList columns = table.split(u'\t');
                for (qint32 c = 0; c < 7; ++c)
                    if (append(kCopyTags[c][0], kCopyTags[c][1], columns.value(c)))
                        return failed();
            }
        }
        return false;
    }

    QString table;
    QString shelves, inventories, libraries;
    if (LoanFieldsCollect(Record, table, 0, shelves, inventories, libraries, DbName, 0, {}))
        return failed();
    const QStringList lines = table.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList columns = lines[i].split(u'\t');
        // Short rows are skipped, including the empty piece that splitting an empty table or a
        // closing line end leaves.
        if (columns.size() < 7)
            continue;
        writer.writeStartElement(QStringLiteral("OWN"));
        // The number is the row's place in the table, counting skipped rows: if the second of
        // three is skipped, the others are numbered 1 and 3.
        writer.writeCharacters(QString::number(i + 1));
        for (qint32 c = 0; c < 7; ++c)
            writer.writeTextElement(QLatin1String(kCopyTags[c][1]), XmlText(columns[c]));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    // The document reaches Summary only once its root element is closed, so a caller never
    // receives a partial one.
    Summary = xmlText;
    return false;
}

}  // namespace qlcModule
