/*
 * Writes a record as a temporary HTML page: the template's text before the record marker, the
 * record itself, a link to its images if it has some, and the rest of the template. RecordShow
 * runs these steps in that order on one open file number, choosing between the cooked writer and
 * the banner writer by the format. A format with frames also gets a second page from the loan
 * template and a frameset page naming both. File names end up in the record or with the caller,
 * depending on the arguments, and a step that fails returns true with its error recorded.
 */
#include "client/present/qlcModuleRecordPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUrl>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcRecord.h"
#include "client/present/qiUnimarc2.h"
#include "client/present/qlcModuleBanner.h"
#include "client/present/qlcModuleFormat.h"
#include "common/DvRtxExtra.h"
#include "common/DvRtxExtraFiles.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/Database.h"
#include "platform/session/Format.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace qlcModule {

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QByteArray kOpen = QByteArray(TemplateOpen);
const QByteArray kClose = QByteArray(TemplateClose);
const QByteArray kFontEnd = QByteArrayLiteral("</font>");
const QByteArray kBuiltInTail = QByteArrayLiteral("</font></BODY></HTML>");

// Any one of these flags gives a page without template text. RecordCreateHtml and RecordCloseHtml
// both ask this, so they must get the same flags, or a page would have a head without its tail.
bool noTemplate(qint32 flags) {
    return (flags & (PageBinary | PageText | PageNoTemplate)) != 0;
}

const QByteArray& templateOf(const qlcRecord& rec, bool isLoan) {
    return isLoan ? rec.HtmlLoan : rec.HtmlTemplate;
}

// Only the part before the marker is written from here. RecordCloseHtml writes kBuiltInTail
// directly when the record has no template, so both must go on ending with the same text.
QByteArray builtInTemplate(qint32 flags) {
    const QByteArray face = (flags & PageMonospace) != 0 ? QByteArrayLiteral("Courier New")
                                                         : QByteArrayLiteral("Verdana");
    return QByteArrayLiteral(
               "<HTML><HEAD><meta http-equiv=\"Content-Type\" "
               "content=\"text/html; charset=iso-8859-1\">\r\n"
               "</HEAD><BODY>\r\n"
               "<p><font size=\"2\" color=\"black\" face=\"") +
           face + QByteArrayLiteral("\"><DVQRECORD>$$DVQMARQUEE$$</DVQRECORD>\r\n") + kBuiltInTail;
}

// The page files are this writer's alone while it writes them, created empty; a page held by
// another opener is retried by the file table.
bool openPage(const QString& path, qint32 flags, qint32& fileNo) {
    // The mode follows PageBinary alone: a binary page is opened for reading and writing, any
    // other for sequential writing.
    const qint32 mode =
        DvRtxExtra::FileModeCreate | DvRtxExtra::FileModeEmpty |
        ((flags & PageBinary) != 0 ? DvRtxExtra::FileModeReadWrite | DvRtxExtra::FileModeBinary
                                   : DvRtxExtra::FileModeWrite | DvRtxExtra::FileModeSequential);
    const qint32 code = DvRtxExtra::FileOpen(path, mode, DvRtxExtra::FileLockReadWrite, 0, fileNo);
    if (code == 0)
        return false;
    // The error is only raised here, with the path in its text; each caller then records it under
    // its own name.
    Err::Raise(code, {}, DvRtxExtra::FileErrorText(code) + QStringLiteral(": ") + path);
    return true;
}

// A frame's source as the frameset page names it: a local path becomes a file URL, since the
// "#" of the temporary names would otherwise start a fragment.
QString frameSource(const QString& source) {
    if (QDir::isAbsolutePath(source) && !source.contains(QLatin1String("://")))
        return QUrl::fromLocalFile(QDir::fromNativeSeparators(source)).toString(QUrl::FullyEncoded);
    return source;
}

// The link from a record page to the record's images, written under the record when its table
// has an image list and the record has at least one image: a link to an empty list would only
// tell the reader that there is none. Its text is the image list page's caption. A record
// whose images cannot be listed is shown without the link (the reason is recorded).
bool imagesLinkWrite(qlcRecord& rec, KxRegSvr::TableDef& table, const QString& dbName,
                     qint32 fileNo, qint32 flags) {
    // Leaving with false is not a failure here: the page simply goes on without the link. True
    // comes only from the final write.
    if (noTemplate(flags) || (flags & (PagePlain | PageNoLinks)) != 0 ||
        table.ImageListPage.isEmpty())
        return false;
    const qlcContext& context = rec.Context();
    KxRegSvr::Registry* registry = context.Registry;
    if (registry == nullptr)
        return false;
    QString names;
    qint32 first = 1;
    qint32 total = 0;
    // A failure to collect the images and a count of 0 both end without a link, so a problem with
    // the images never stops the record from being shown.
    if (qiUnimarc2::ImagesCollect(table, rec.RawRecordText(), rec.FieldArrayCopy(), true, 1, names,
                                  first, total, 0, true, *registry, registry->Variables().Items, 0,
                                  context.TempDir) ||
        total < 1)
        return false;
    QString caption;
    if (KxRegSvr::Database* database =
            DatabaseOf(*registry, dbName, QStringLiteral("qlcModule.RecordShow"))) {
        if (const auto* page = database->Menus.Item(table.ImageListPage); page && *page)
            caption = registry->LocalizedText((*page)->Captions, registry->User().LanguageCode);
    }
    // When the database, the page or its caption is not found, the link shows the name of the
    // image list page instead, so it always has a text to click.
    if (caption.isEmpty())
        caption = table.ImageListPage;
    const QString link = QStringLiteral("<p class=\"images\"><a href=\"DVQ:IMAGELIST=0\">") +
                         registry->HtmlEscape(caption) + QStringLiteral("</a></p>");
    return RecordWrite(fileNo, KxRtxOle::Utility::ToCp1252(link), true);
}

}  // namespace

bool FormatIsCooked(const KxRegSvr::Format& Fmt) {
    // The layout is one value spread over several bits of Flags, so it is masked out and compared;
    // testing a single bit could also match another layout.
    return (Fmt.Flags & FormatLayoutMask) == FormatLayoutCooked;
}

bool RecordWrite(qint32 FileNo, const QByteArray& Text, bool NewLine) {
    // The text must already be in the page's encoding, since the bytes are written as they are.
    // With NewLine, an empty text still writes a line end.
    if (DvRtxExtra::FileWrite(FileNo, NewLine ? Text + kCrLf : Text)) {
        DvRtxExtra::ErrorRecord(QStringLiteral("qlcModule.RecordWrite"));
        return true;
    }
    return false;
}

bool RecordCreateHtml(qlcRecord& Rec, qint32 Flags, QString& FileName, qint32& FileNo, bool IsLoan,
                      QByteArray& RecordPart) {
    const QString where = QStringLiteral("qlcModule.RecordCreateHtml");
    RecordPart.clear();
    FileNo = 0;
    // An empty name asks for a new temporary file, and the name chosen goes back through FileName.
    // A name that is given is used again, after the old file is removed.
    if (FileName.isEmpty()) {
        FileName =
            KxRtxOle::Utility::TempFileName(Rec.Context().TempDir, {}, QStringLiteral("HTM"));
        if (FileName.isEmpty())
            return CatalogErrors::FailLibrary(where);
    } else {
        QFile::remove(FileName);
    }
    if (openPage(FileName, Flags, FileNo)) {
        DvRtxExtra::ErrorRecord(where);
        return true;
    }
    // On success the file stays open and the caller must close it; a page without template is
    // still empty at this point.
    if (noTemplate(Flags))
        return false;

    QByteArray text = templateOf(Rec, IsLoan);
    if (text.isEmpty())
        text = builtInTemplate(Flags);
    // Cuts the template in three. For A, opening marker, B, closing marker, C: A is written now, B
    // is returned in RecordPart, and C is left for RecordCloseHtml. Without an opening marker the
    // whole template is the head. With only the opening one, RecordPart stays empty and the text
    // after it becomes the tail.
    const qsizetype open = text.indexOf(kOpen);
    QByteArray head = text;
    if (open >= 0) {
        head = text.left(open);
        const qsizetype after = open + kOpen.size();
        const qsizetype close = text.indexOf(kClose, after);
        if (close >= 0)
            RecordPart = text.mid(after, close - after);
    }
    // The file is closed before the failure is passed on, because a caller that gets true has no
    // page to go on writing.
    if (RecordWrite(FileNo, head, true)) {
        DvRtxExtra::FileClose(FileNo);
        return CatalogErrors::PassOn(where);
    }
    return false;
}

bool RecordCloseHtml(qlcRecord& Rec, qint32& FileNo, qint32 Flags, bool IsLoan) {
    bool failed = false;
    if (!noTemplate(Flags)) {
        const QByteArray& text = templateOf(Rec, IsLoan);
        QByteArray tail;
        if (text.isEmpty()) {
            // The built-in tail already holds the closing font tag that the other two cases put in
            // front of the template's text.
            tail = kBuiltInTail;
        } else if (const qsizetype close = text.indexOf(kClose); close >= 0) {
            tail = kFontEnd + text.mid(close + kClose.size());
        } else if (const qsizetype open = text.indexOf(kOpen); open >= 0) {
            tail = kFontEnd + text.mid(open + kOpen.size());
        }
        // A template without markers was written whole as the head: its tail is empty.
        failed = RecordWrite(FileNo, tail, true);
    }
    // The file is closed whether or not the tail was written, and the write's failure is reported
    // afterwards.
    DvRtxExtra::FileClose(FileNo);
    return failed && CatalogErrors::PassOn(QStringLiteral("qlcModule.RecordCloseHtml"));
}

bool RecordShow(const PresentContext& Present, qlcRecord& Rec, qint32 Flags, QString* FileName,
                qint32& RecFormat, const QString& DbName, QString& FrameFile) {
    const QString where = QStringLiteral("qlcModule.RecordShow");
    const qlcContext& context = Rec.Context();
    const ScreenPointerScope busy(context.ScreenPointer, RunTime::PointerHourglass);
    qint32 pageNo = 0;
    qint32 loanNo = 0;
    // Whatever way the call ends, no page stays open.
    struct Closer {
        // References, because both numbers are still 0 when this object is built and are filled in
        // only when the pages are opened. Copies would leave those pages open after an early
        // return.
        qint32& page;
        qint32& loan;
        ~Closer() {
            DvRtxExtra::FileClose(page);
            DvRtxExtra::FileClose(loan);
        }
    } closer{pageNo, loanNo};

    if (RecFormat == 0) {
        // A RecFormat of 0 means the record's present format, which is handed back to the caller.
        // Any other value is first set on the record, and that needs the format servers.
        RecFormat = Rec.Format;
    } else {
        if (Present.FormatServers == nullptr)
            return CatalogErrors::Fail(
                where, RunTime::ErrObjectNotSet,
                QCoreApplication::translate("qlcModule", "Non ci sono server di formato."));
        if (RecordFormatSet(context, *Present.FormatServers, Present.Factory, Rec, RecFormat, 1,
                            DbName))
            return CatalogErrors::PassOn(where);
    }
    KxRegSvr::TableDef* table = nullptr;
    KxRegSvr::Format* format = nullptr;
    if (FormatFind(context, where, Rec.Name, RecFormat, DbName, table, format))
        return true;
    Rec.HasFrame = (format->Flags & FormatFrameset) != 0;

    const bool ownPage = FileName == nullptr;
    // A name that is not empty means the page already exists: the record takes over the names and
    // nothing is written. The earlier files are dropped only when their names differ, otherwise
    // the pages just handed over would be deleted.
    if (!ownPage && !FileName->isEmpty()) {
        // Only the pages are registered: the caller wrote them.
        if (*FileName != Rec.RecordFile)
            Rec.DropTempFile(Rec.RecordFile);
        Rec.RecordFile = *FileName;
        if (!Rec.LoanFile.isEmpty() && Rec.LoanFile != FrameFile)
            Rec.DropTempFile(Rec.LoanFile);
        Rec.LoanFile = FrameFile;
        return false;
    }
    if (!Rec.RecordFile.isEmpty()) {
        QString old = Rec.RecordFile;
        Rec.DropTempFile(old);
    }
    // The old loan page is dropped only when this call will put a new one in Rec.LoanFile; if
    // FrameFile has a text, the new name goes to the caller and the record keeps its own.
    if (Rec.HasFrame && FrameFile.isEmpty() && !Rec.LoanFile.isEmpty())
        Rec.DropTempFile(Rec.LoanFile);
    if (Rec.LoanVisible) {
        Rec.LoanVisible = false;
        Rec.DropTempFile(Rec.FrameFile);
    }
    // These flags come from the format and must be set before the pages are created: PageMonospace
    // picks the typeface of the built-in template, while PageBinary changes the open mode and
    // leaves the template out.
    if (FormatIsCooked(*format))
        Flags |= PageMonospace;
    if ((format->Flags & FormatBinaryPage) != 0)
        Flags |= PageBinary;

    QString pageName;
    QByteArray unused;
    if (RecordCreateHtml(Rec, Flags, pageName, pageNo, false, unused))
        return CatalogErrors::PassOn(where);
    // With a null FileName the record keeps the page's name; with an empty string the caller
    // receives it and the record is not told. The local copy is kept for the frameset below.
    if (ownPage)
        Rec.RecordFile = pageName;
    else
        *FileName = pageName;
    QString loanName;
    if (Rec.HasFrame) {
        if (RecordCreateHtml(Rec, Flags, loanName, loanNo, true, unused))
            return CatalogErrors::PassOn(where);
        // The text in FrameFile only says who keeps the name. The loan page is always a new
        // temporary file, and its name replaces whatever text was there.
        if (FrameFile.isEmpty())
            Rec.LoanFile = loanName;
        else
            FrameFile = loanName;
    }

    // Only the banner writer receives the loan page's number. In a cooked format with frames, that
    // page holds just its template's head and tail.
    if (FormatIsCooked(*format)) {
        if (RecordShowCooked(Present, Rec, pageNo, Flags, DbName))
            return CatalogErrors::PassOn(where);
    } else {
        if (RecordShowBanner(Present, Rec, pageNo, Flags, RecFormat, DbName, loanNo))
            return CatalogErrors::PassOn(where);
    }
    // Must come after the record and before the page is closed, since the tail written there ends
    // the HTML body.
    if (imagesLinkWrite(Rec, *table, DbName, pageNo, Flags))
        return CatalogErrors::PassOn(where);

    if (RecordCloseHtml(Rec, pageNo, Flags, false))
        return CatalogErrors::PassOn(where);
    if (Rec.HasFrame) {
        if (RecordCloseHtml(Rec, loanNo, Flags, true))
            return CatalogErrors::PassOn(where);
        // The frames are the pages just written, whoever keeps their names.
        const qint32 size = table->FrameSize;
        // FrameSize is the share of the second frame, the loan page: a value of 30 gives
        // "70%,30%".
        const QString sizes = QStringLiteral("%1%,%2%").arg(100 - size).arg(size);
        const QString frames =
            pageName + QStringLiteral("|RECORD;") + loanName + QStringLiteral("|IMAGE");
        // The old name goes in so that FrameCreateTemp deletes that file, and the new name comes
        // back in the same variable. A FrameLayout of 2 stacks the frames as rows and any other
        // value sets them side by side, so exactly one of the two size arguments has a text.
        QString frameset = Rec.FrameFile;
        const bool rows = table->FrameLayout == 2;
        if (FrameCreateTemp(context.TempDir, frameset, frames, rows ? QString() : sizes,
                            rows ? sizes : QString(), QStringLiteral("YES;YES")))
            return CatalogErrors::PassOn(where);
        Rec.FrameFile = frameset;
    }
    return false;
}

bool RecordShowCooked(const PresentContext& Present, qlcRecord& Rec, qint32 FileNo, qint32 Flags,
                      const QString& DbName) {
    const QString where = QStringLiteral("qlcModule.RecordShowCooked");
    // The field is looked up only when it is not known yet. If the lookup succeeds but still
    // leaves 0, the page shows a fixed sentence and the call does not fail.
    if (Rec.CookField == 0 && Rec.CookFieldSet(DbName))
        return CatalogErrors::PassOn(where);
    QByteArray text;
    if (Rec.CookField == 0) {
        text = QByteArrayLiteral("Formato non disponibile.");
    } else {
        KxRegSvr::Registry* registry = Rec.Context().Registry;
        KxRegSvr::TableDef* table = nullptr;
        KxRegSvr::Format* format = nullptr;
        if (FormatFind(Rec.Context(), where, Rec.Name, Rec.Format, DbName, table, format))
            return true;
        QString value;
        // A format with a server specification gets its text from that server; otherwise the
        // stored field is used. Both arrive as CP1252 bytes and are turned into a QString for the
        // cooking step.
        if (!format->ServerSpec.isEmpty()) {
            QStringList params;
            QByteArray buffer;
            QString serverName;
            if (RecordServerPrepare(Present, Rec, *format, Flags, params, buffer, serverName,
                                    false) ||
                RecordServerCall(Present, registry, serverName, params, buffer))
                return CatalogErrors::PassOn(where);
            value = KxRtxOle::Utility::FromCp1252(buffer);
        } else {
            value = KxRtxOle::Utility::FromCp1252(Rec.FieldValue(Rec.CookField));
            // The stored value is catalogue data, not markup.
            if ((Flags & (PageText | PageBinary)) == 0)
                value = registry->HtmlEscape(value);
        }
        // The session may not hand back another record set: the one cooked stays the caller's.
        QObject* record = &Rec;
        QObject* user = nullptr;
        // `value` goes in as the raw text and is read back as the cooked one. Here 0 is success,
        // unlike the bool helpers, where true is failure.
        if (registry->CookRecord(record, value, Flags, user) != 0)
            return CatalogErrors::FailLibrary(where);
        text = KxRtxOle::Utility::ToCp1252(value);
    }
    return RecordWrite(FileNo, text, true) && CatalogErrors::PassOn(where);
}

bool FrameCreateTemp(const QString& TempDir, QString& FileName, const QString& Frames,
                     const QString& Cols, const QString& Rows, const QString& Scrolling) {
    const QString where = QStringLiteral("qlcModule.FrameCreateTemp");
    // Frames are listed as "source|name" and separated by ";". All of them are checked before any
    // file is touched, so a wrong call leaves the earlier frameset page in place.
    const QStringList items = Frames.split(u';');
    for (const QString& item : items) {
        if (!item.contains(u'|'))
            return CatalogErrors::Fail(
                where, CatalogErrors::ErrInvalidCall,
                QCoreApplication::translate(
                    "qlcModule", "Chiamata di routine non valida: il riquadro \"%1\" non ha nome.")
                    .arg(item));
    }
    // The name is cleared after the delete, so a failure to get a new temporary name leaves
    // FileName empty and not pointing at a removed file.
    if (!FileName.isEmpty()) {
        QFile::remove(FileName);
        FileName.clear();
    }
    FileName = KxRtxOle::Utility::TempFileName(TempDir, {}, QStringLiteral("HTM"));
    if (FileName.isEmpty())
        return CatalogErrors::FailLibrary(where);
    qint32 fileNo = 0;
    if (openPage(FileName, 0, fileNo)) {
        DvRtxExtra::ErrorRecord(where);
        return true;
    }
    const QStringList scrolling = Scrolling.split(u';');
    QString page = QStringLiteral("<HTML><HEAD></HEAD>\r\n<FRAMESET ");
    // Columns win when both texts are given.
    page += !Cols.isEmpty() ? QStringLiteral("COLS=") + Cols : QStringLiteral("ROWS=") + Rows;
    page += QStringLiteral(">\r\n");
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The cut is at the first bar, so any later bar belongs to the frame's name.
        const qsizetype bar = items[i].indexOf(u'|');
        const QString source = frameSource(items[i].left(bar));
        const QString name = items[i].mid(bar + 1);
        // One arg call with three values replaces them in a single pass. Chained calls would
        // search the inserted source again and could take an escape such as "%23" for a
        // placeholder. Scrolling values match the frames by position, and a frame beyond their end
        // gets an empty one.
        page += QStringLiteral("<FRAME NAME=\"%1\" SRC=\"%2\" SCROLLING=%3>\r\n")
                    .arg(name.toHtmlEscaped(), source.toHtmlEscaped(),
                         i < scrolling.size() ? scrolling[i] : QString());
    }
    page += QStringLiteral("</FRAMESET>\r\n</HTML>");
    // The result is kept until the file is closed, so a failed write does not leave it open.
    const bool failed = RecordWrite(fileNo, KxRtxOle::Utility::ToCp1252(page), true);
    DvRtxExtra::FileClose(fileNo);
    return failed && CatalogErrors::PassOn(where);
}

void InstallRecordShow(qlcContext& Context, const PresentContext& Present) {
    // Present is captured by value, so the function stays usable after the caller's object is
    // gone. The format servers it points to are not copied and must live as long as the context
    // may call this.
    Context.RecordShow = [Present](qlcRecord& Record, qint32 Flags, QString* FileName,
                                   qint32& RecFormat, const QString& DbName, QString& FrameFile) {
        return RecordShow(Present, Record, Flags, FileName, RecFormat, DbName, FrameFile);
    };
}

}  // namespace qlcModule
