/*
 * Collects the image names of a record from its fields, turns them into list output, and formats
 * coded publication dates. ImagesFromUM and ImagesFromTag share one field loop and differ in how a
 * field gives its name; the names go to a list file, a string or both. ImagesCollect evaluates the
 * table's image expression or, when there is none, first has one of those two write a temporary
 * list file; results then pass through ImageListBuild. It borrows the table's list state and gives
 * it back on return.
 */
#include "client/present/qiUnimarc2.h"

#include <QCoreApplication>
#include <QFile>
#include <functional>

#include "client/database/CatalogErrors.h"
#include "client/database/Uni2TagInc.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace Utility = KxRtxOle::Utility;

namespace qiUnimarc2 {

namespace {

const QByteArray kUnimarcCrLf = QByteArrayLiteral("\r\n");

// The loop both image sources share: every field of `code` found by the field search, its
// name given by `nameOf` (empty: none), written and collected. `source` names the caller.
bool imagesFrom(const QString& source, const QString& listFile, qint32 code,
                const QByteArray& fieldText, KxRegSvr::Registry& session,
                const KxRegSvr::TextItems& varTable, QString& nameList,
                const std::function<QString(qint32 index)>& nameOf) {
    // The list is written whole at the end, through the program's file writer.
    QByteArray list;
    auto fail = [&] {
        DvRtxExtra::ErrorRecord(source, 4);
        if (!listFile.isEmpty())
            (void)Utility::FileDelete(listFile);
        return true;
    };
    // A caller that wants the file alone passes NoCollection in nameList; any other content is
    // cleared and replaced by the names.
    const bool collect = nameList != NoCollection;
    if (collect)
        nameList.clear();
    const QByteArray codeBytes = Utility::IntegerToBytes(static_cast<qint16>(code));
    // Nothing else in the loop changes position, so it relies on FindField to move it on; zero
    // afterwards means nothing is left to search.
    qint32 position = 1;
    for (;;) {
        const qint32 found = Utility::FindField(fieldText, codeBytes, position);
        if (found < 0) {
            Utility::ErrorArgs e;
            e.number = 20000;
            e.source = QStringLiteral("KxRtxOle.Utility.FindField");
            e.description =
                QCoreApplication::translate("qiUnimarc2", "La ricerca del campo non è riuscita.");
            Utility::ErrorPush(e);
            return fail();
        }
        if (found == 0)
            break;
        QString name = nameOf(found);
        // Null means the field is no image; an empty name passes and still takes its place in the
        // list.
        if (name.isNull())
            continue;
        name = session.SubstituteVars(name, varTable);
        if (!listFile.isEmpty())
            list += Utility::ToCp1252(name) + kUnimarcCrLf;
        // Each name ends with a NUL, the last one included: a.jpg and b.jpg give a.jpg, NUL,
        // b.jpg, NUL.
        if (collect)
            nameList += name + QChar(0);
        if (position == 0)
            break;
    }
    if (!listFile.isEmpty() && Utility::FileWriteReplacing(listFile, [&list](QIODevice& file) {
            return file.write(list) != list.size();
        })) {
        Err::Raise(20000, source,
                   QCoreApplication::translate("qiUnimarc2",
                                               "Impossibile scrivere l'elenco delle immagini %1.")
                       .arg(listFile));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    return false;
}

QString normalised(const QString& date, bool markUnknown) {
    const QString blanks = QStringLiteral("    ");
    if (date == blanks)
        return date;
    if (date == QLatin1String("9999"))
        return blanks;
    if (markUnknown) {
        QString marked = date;
        return marked.replace(u' ', u'?');
    }
    return date;
}

}  // namespace

// Words are compared without case or outer blanks, and unknown ones are ignored: "hide && Image"
// sets both flags, an empty text gives 0.
qint32 ImageFlags(const QString& FlagText) {
    qint32 flags = 0;
    for (const QString& word : FlagText.split(QStringLiteral("&&"))) {
        const QString w = word.trimmed().toUpper();
        if (w == QLatin1String("HIDE"))
            flags |= ImageHide;
        else if (w == QLatin1String("IMAGE"))
            flags |= ImageShown;
    }
    return flags;
}

bool ImagesFromUM(const QString& ListFile, const QByteArray& FieldText,
                  const FieldArray& FieldArray, KxRegSvr::Registry& Session,
                  const KxRegSvr::TextItems& VarTable, QString& NameList) {
    // The subfield code carries on from one field to the next, as the entries are read in one
    // walk.
    QString subfield;
    const qint32 count = static_cast<qint32>(FieldArray.size()) - 1;
    return imagesFrom(
        QStringLiteral("qiUnimarc2.ImagesFromUM"), ListFile, ElectronicLocation, FieldText, Session,
        VarTable, NameList, [&](qint32 index) -> QString {
            QString name = QStringLiteral("");
            qint32 flags = 0;
            // The index found is the field's own place in FieldArray; its subfields are the
            // entries after it, and count is the last valid index.
            for (qint32 i = index + 1; i <= count; ++i) {
                const FieldEntry& entry = FieldArray[static_cast<size_t>(i)];
                if (entry.Tag == SubfieldCode) {
                    subfield = Utility::FromCp1252(entry.Value);
                } else if (entry.Tag == SubfieldValue) {
                    const QString value = Utility::FromCp1252(entry.Value);
                    // The d and u values go in front and the f value behind, so d pics/ and f
                    // a.jpg give pics/a.jpg in either order. Of several d or u values, the last
                    // one read comes first.
                    if (subfield == QLatin1String("d") || subfield == QLatin1String("u"))
                        name = value + name;
                    else if (subfield == QLatin1String("f"))
                        name += value;
                    else if (subfield == QLatin1String("h") &&
                             value.compare(QLatin1String("sorbela"), Qt::CaseInsensitive) == 0)
                        flags |= 1;
                    else if (subfield == QLatin1String("i") && (ImageFlags(value) & ImageShown))
                        flags |= 2;
                } else {
                    // An entry that is neither a subfield code nor a subfield value ends this
                    // field.
                    break;
                }
            }
            // Bit 1 needs an h subfield equal to sorbela, bit 2 an i subfield with the word IMAGE.
            // Without both, or without a name, the null text makes the shared loop skip the field.
            return flags == 3 && !name.isEmpty() ? name : QString();
        });
}

bool ImagesFromTag(const QString& ListFile, qint32 FieldCode, const QByteArray& FieldText,
                   const FieldArray& FieldArray, KxRegSvr::Registry& Session,
                   const KxRegSvr::TextItems& VarTable, QString& NameList) {
    return imagesFrom(QStringLiteral("qiUnimarc2.ImagesFromTag"), ListFile, FieldCode, FieldText,
                      Session, VarTable, NameList, [&](qint32 index) -> QString {
                          const QString value =
                              Utility::FromCp1252(FieldArray[static_cast<size_t>(index)].Value);
                          // Empty values are images too: never a null text.
                          return value.isNull() ? QStringLiteral("") : value;
                      });
}

bool ImagesCollect(KxRegSvr::TableDef& ImageTableDef, const QByteArray& FieldText,
                   const FieldArray& FieldArray, bool Thumbnails, qint32 PerPage, QString& NameList,
                   qint32& FirstImage, qint32& TotalImages, qint32 BuildExtra, bool ResetList,
                   KxRegSvr::Registry& Session, const KxRegSvr::TextItems& VarTable,
                   qint32 FieldCode, const QString& TempDir) {
    const QString source = QStringLiteral("qiUnimarc2.ImagesCollect");
    const QString savedFile = ImageTableDef.ImageListFile;
    const qint32 savedPos = ImageTableDef.ImageListPos;
    bool madeHere = false;
    // Whatever happens, the list file made here goes and the builder's state comes back.
    struct Restore {
        KxRegSvr::TableDef& table;
        const QString& file;
        qint32 pos;
        bool& made;
        // Deletes before restoring, because the name to delete is still in the table; the "!" put
        // before it after a successful write is taken off first.
        ~Restore() {
            if (made) {
                QString name = table.ImageListFile;
                if (name.startsWith(u'!'))
                    name.remove(0, 1);
                (void)Utility::FileDelete(name);
            }
            table.ImageListFile = file;
            table.ImageListPos = pos;
        }
    } restore{ImageTableDef, savedFile, savedPos, madeHere};
    // The guard already holds the old values, so this reset lasts only for this call.
    if (ResetList) {
        ImageTableDef.ImageListFile.clear();
        ImageTableDef.ImageListPos = 0;
    }
    NameList.clear();
    QString expr = ImageTableDef.ImageExpr;
    if (expr.isEmpty()) {
        const QString listFile = Utility::TempFileName(TempDir, QStringLiteral("LST"), {});
        if (listFile.isEmpty())
            return CatalogErrors::FailLibrary(source);
        // The name goes in before madeHere is set, so the guard deletes this file and not the one
        // the caller's table names.
        ImageTableDef.ImageListFile = listFile;
        madeHere = true;
        QString none = NoCollection;
        const bool failed =
            FieldCode > 0
                ? ImagesFromTag(listFile, FieldCode, FieldText, FieldArray, Session, VarTable, none)
                : ImagesFromUM(listFile, FieldText, FieldArray, Session, VarTable, none);
        if (failed) {
            DvRtxExtra::ErrorRecord(source, 4);
            return true;
        }
        ImageTableDef.ImageListFile = u'!' + listFile;
    }
    qint32 position = 1;
    // The loop ends normally only when FieldEvaluate leaves position at 0.
    while (position != 0) {
        QString value;
        QString text = expr;
        if (Uni2TagInc::FieldEvaluate(text, FieldText, FieldArray, value, position)) {
            DvRtxExtra::ErrorRecord(source, 4);
            return true;
        }
        // With an expression, an empty value is no image and is skipped. With the list file made
        // here the names are in the file, not in value, so the builder has to run regardless.
        if (!value.isEmpty() || madeHere) {
            QString output;
            bool error = false;
            ImageTableDef.ImageListBuild(value, output, Thumbnails, PerPage, FirstImage,
                                         TotalImages, BuildExtra, error);
            if (error) {
                DvRtxExtra::ErrorRecord(source, 4);
                return true;
            }
            NameList += output;
        }
    }
    return false;
}

// The first character picks the layout, the next four are the first date and the four after them
// the second. A DateText that is too short leaves a date empty, which the cases test for; four
// blanks are not empty and are printed. An empty DateText falls to the default and gives a lone
// hyphen.
QString PubDateFormat(const QString& DateText, bool MarkUnknown) {
    const QChar code = DateText.isEmpty() ? QChar() : DateText.at(0).toUpper();
    const QString d1 = normalised(DateText.mid(1, 4), MarkUnknown);
    const QString d2 = normalised(DateText.mid(5, 4), MarkUnknown);
    auto blankIf = [](const QString& text, const QString& joint) {
        return text.isEmpty() ? QString() : joint;
    };
    QString text;
    switch (code.unicode()) {
        case u'A':
            return d1 + QStringLiteral("-    ");
        case u'D':
            return d1;
        case u'E':
            text = d1;
            if (!d2.isEmpty())
                text += blankIf(text, QStringLiteral(" ")) + u'(' + d2 + u')';
            return text;
        case u'F':
            text = d1;
            // f19701975 gives 1970-1975, or ?(1970-1975) with MarkUnknown.
            if (MarkUnknown && !text.isEmpty())
                text = QStringLiteral("?(") + text;
            if (!d2.isEmpty())
                text += blankIf(text, QStringLiteral("-")) + d2;
            if (MarkUnknown && !text.isEmpty())
                text += u')';
            return text;
        case u'H':
            text = d1;
            if (!d2.isEmpty())
                text += blankIf(text, QStringLiteral(" ")) + QStringLiteral("©") + d2;
            return text;
        case u'I':
            text = d1.isEmpty() ? QString() : u'P' + d1;
            // i19851980 gives P1985 R1980.
            if (!d2.isEmpty())
                text += blankIf(text, QStringLiteral(" ")) + u'R' + d2;
            return text;
        case u'J':
            text = d1;
            // The second date is cut into two pairs: j19850412 gives 1985/04/12.
            if (!d2.isEmpty())
                text += u'/' + d2.left(2) + u'/' + d2.mid(2, 2);
            return text;
        default:
            // A second date of 9999 has become blanks by now, so g19809999 gives 1980-? with
            // MarkUnknown; without it the four blanks stay after the hyphen.
            return d1 + u'-' +
                   (MarkUnknown && d2 == QLatin1String("    ") ? QStringLiteral("?") : d2);
    }
}

}  // namespace qiUnimarc2
