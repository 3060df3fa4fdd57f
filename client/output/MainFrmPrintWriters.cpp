// The writers of one item of an export run: a record as its own page in the export format, a
// key as one block of the run's key file.

#include <QCoreApplication>
#include <QFile>
#include <exception>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleBrowseOccs.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/ActionRecord.h"
#include "client/output/MainFrmPrint.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleShared.h"
#include "common/DvRtxExtra.h"
#include "common/DvRtxExtraFiles.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"
#include "platform/session/User.h"

namespace {

// Starts a two-character style code inside key text: this character, then the code that StyleTag
// reads. The same pair opens the style and closes it.
constexpr QChar kMarker(1);
const QString kBr = QStringLiteral("<br>");

// The opening tag of a style code; "" for a code that is no style.
QString StyleTag(QChar code) {
    // The code is compared as a whole, not bit by bit: 3 is not italic and bold together but no
    // style, and gives an empty tag.
    switch (code.unicode()) {
        case 1:
            return QStringLiteral("<i>");
        case 2:
            return QStringLiteral("<b>");
        case 4:
            return QStringLiteral("<s>");
        case 8:
            return QStringLiteral("<u>");
        default:
            return {};
    }
}

}  // namespace

// Turns one key into markup for the key file. Escaping must come first, or it would also escape
// the tags put in afterwards; the style markers pass through it unchanged. For example, "Rosa"
// between two pairs of 1 and 2 comes out in bold tags, followed by two line breaks.
QString MainFrmPrint::KeyBlock(QString Text) {
    // The key is catalogue data: its own characters are escaped before it becomes markup.
    Text = Text.toHtmlEscaped();
    Text.replace(u'\t', kBr);
    // Each pass replaces the first pair with its opening tag and the next equal pair with the
    // closing one, so markers grow fewer and the loop ends. The italic code equals the marker
    // itself, so its pair is two markers in a row; reading from the left keeps them together. A
    // lone marker at the end is removed.
    for (qsizetype at = Text.indexOf(kMarker); at >= 0; at = Text.indexOf(kMarker)) {
        const QString pair = Text.mid(at, 2);
        const QString open = pair.size() == 2 ? StyleTag(pair.at(1)) : QString();
        Text.replace(at, pair.size(), open);
        if (pair.size() < 2)
            continue;
        const qsizetype close = Text.indexOf(pair);
        if (close >= 0) {
            // The closing tag is the opening one with a slash after its first character. For an
            // unknown code both pairs vanish without a tag.
            const QString closing = open.isEmpty() ? QString() : open.left(1) + u'/' + open.mid(1);
            Text.replace(close, 2, closing);
        }
    }
    // A key that began with a tab would otherwise start with an empty line. The two tests after it
    // fill up the end to two breaks: a text with none gets two, with one gets one more, with two
    // stays as it is. An empty key becomes two breaks.
    if (Text.startsWith(kBr, Qt::CaseInsensitive))
        Text.remove(0, kBr.size());
    if (!Text.endsWith(kBr, Qt::CaseInsensitive))
        Text += kBr;
    if (!Text.endsWith(kBr + kBr, Qt::CaseInsensitive))
        Text += kBr;
    return Text;
}

// Writes one page and queues it in FileList for the merge in Export. In a list run the same record
// set is loaded anew for each RecNo; a single record set is already loaded and goes straight to
// RecordShow.
qint16 MainFrmPrint::ExportRecord(qlcPrintParms& Parms) {
    const QString source = QStringLiteral("MainFrm.ExportRecord");
    try {
        if (!Parms.ThisRec)
            return CatalogErrors::Fail(source, RunTime::ErrObjectNotSet,
                                       QCoreApplication::translate(
                                           "MainFrm", "Non si esporta nessun insieme di notizie.")),
                   -1;
        qlcRecord& record = *Parms.ThisRec;
        QString dbName;
        if (Parms.IsBrw && qlcModule::RecordLoad(record, 0, Parms.RecNo, dbName))
            return CatalogErrors::PassOn(source), -1;
        // The wizard stores its answer in OutputFileOwn for printing as well as for files, so this
        // bit serves both.
        const qint32 flags = (Parms.OutputFileOwn & 1) != 0 ? 1 : 0;
        const qlcContext& context = record.Context();
        if (!context.RecordShow)
            return CatalogErrors::Fail(source, RunTime::ErrObjectNotSet,
                                       QCoreApplication::translate(
                                           "MainFrm", "Manca chi scrive la pagina della notizia.")),
                   -1;
        qint32 format = 0;
        QString frame;
        // Leaves the finished page in the file named by record.RecordFile, which is moved below.
        if (context.RecordShow(record, flags, nullptr, format, {}, frame))
            return CatalogErrors::PassOn(source), -1;
        const QString name = qlcModule::TempFileName(frm_.Globals(), {}, QStringLiteral("HTM"));
        if (name.isEmpty())
            return DvRtxExtra::ErrorRecord(source), -1;
        // QFile::rename does not replace an existing file, so anything already under the temporary
        // name has to go first.
        QFile::remove(name);
        if (!QFile::rename(record.RecordFile, name))
            return CatalogErrors::Fail(
                       source, 75,
                       QCoreApplication::translate("MainFrm", "Impossibile rinominare il file %1.")
                           .arg(record.RecordFile)),
                   -1;
        // The page now belongs to the run's queue, not to the record set.
        record.RecordFile.clear();
        if (Parms.FileListAdd(name) != 0) {
            // The queue did not take the name, so the clean-up would never find this file; it is
            // deleted here.
            QFile::remove(name);
            return CatalogErrors::PassOn(source), -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return CatalogErrors::Fail(source, 20000, QString::fromLocal8Bit(e.what())), -1;
    }
}

// Appends one key to the open key file, whose closing tags Export writes after the last item.
qint16 MainFrmPrint::ExportKey(qlcPrintParms& Parms) {
    const QString source = QStringLiteral("MainFrm.ExportKey");
    try {
        if (Parms.ThisBrw == nullptr)
            return CatalogErrors::Fail(
                       source, RunTime::ErrObjectNotSet,
                       QCoreApplication::translate("MainFrm", "Non si esporta nessuna lista.")),
                   -1;
        qlcBrowse& browse = *Parms.ThisBrw;
        QString text;
        qint32 occurrences = 0;
        // A copy is passed, so the loop's cursor in Parms.RecNo stays out of the call's reach.
        qint32 keyNo = Parms.RecNo;
        if (qlcModule::BrowseKeyLoad(frm_.CatalogContext(), browse, keyNo, 0, text, occurrences) !=
            0)
            return CatalogErrors::PassOn(source), -1;
        // The count is joined with a tab, which KeyBlock turns into a line break, so it stands on
        // its own line under the key. Without a registry it is made with no database and an empty
        // language code.
        if (browse.BrowseRef && browse.BrowseRef->ShowOccurrences != 0) {
            KxRegSvr::Registry* registry = frm_.Globals().Registry;
            const QString count = qlcModule::BrowseOccsText(
                registry != nullptr ? registry->CurrentDatabase() : nullptr,
                registry != nullptr ? registry->User().LanguageCode : QString(), occurrences);
            text += u'\t' + count;
        }
        // Styles and breaks are resolved on the Unicode text, and the result is then converted to
        // Windows-1252, the encoding of the lines in this file.
        if (DvRtxExtra::FileWriteLine(Parms.TempOutputHandle,
                                      KxRtxOle::Utility::ToCp1252(KeyBlock(text))))
            return DvRtxExtra::ErrorRecord(source), -1;
        return 0;
    } catch (const std::exception& e) {
        return CatalogErrors::Fail(source, 20000, QString::fromLocal8Bit(e.what())), -1;
    }
}
