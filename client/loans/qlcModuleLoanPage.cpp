/*
 * Writes the page that shows the loan state of a record's copies and sets it beside the record in
 * frames. The main entry point sends old-layout records to their own routine and hands newer
 * servers to RecordLoanShow2. Otherwise both routines follow one course: check that loans are
 * active and foreseen for the record, gather identifier and copies, ask the server, turn the lines
 * of its answer into HTML items, close the file and build the frameset. A scope object undoes
 * pointer, message hook and open file on the way out.
 */
#include "client/loans/qlcModuleLoanPage.h"

#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <vector>

#include "client/database/qlcContext.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleUnimarc.h"
#include "client/database/qlcRecord.h"
#include "client/loans/LoanContext.h"
#include "client/loans/qlcModuleLoanAction.h"
#include "client/loans/qlcModuleLoanFields.h"
#include "client/loans/qlcModuleLoanQueue.h"
#include "client/loans/qlcModuleLoans.h"
#include "client/present/qlcModuleRecordPage.h"
#include "common/DvRtxExtra.h"
#include "platform/browser/HtmlZoom.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace qlcModule {

namespace {

const QString kPageCrLf = QStringLiteral("\r\n");
// SortAndMark puts this in front of a line that may not be a link; LoanAnswerItems takes it off
// again.
const QString kNoLink = QStringLiteral("<NOLINK>");
const QString kShowSource = QStringLiteral("qlcModule.RecordLoanShow");
const QString kShowSourceV1 = QStringLiteral("qlcModule.RecordLoanShow_v1");

// A step failed with its error recorded: passed on under `source`, 1.
qint32 GaveUp(const QString& source) {
    DvRtxExtra::ErrorRecord(source, 4);
    return 1;
}

// Puts the pointer, the hook flags and the page file back on every way out.
class PageScope final {
public:
    explicit PageScope(const LoanContext& context) : context_(context) {}
    ~PageScope() {
        // Sent even when the flags were not changed; on the error paths after AskServer this is
        // what sets them back.
        if (context_.HookFlags)
            context_.HookFlags(0);
        if (pointerSet_ && context_.ScreenPointer)
            context_.ScreenPointer(pointer_);
        // fileNo_ is other than 0 just between a successful Open and the call of Close, so this
        // closes a page that an early return left unfinished. The result is dropped because the
        // way out already has its own.
        if (fileNo_ != 0 && record_ != nullptr) {
            const KxRtxOle::Utility::ExitBlock keep;
            (void)RecordCloseHtml(*record_, fileNo_, 0, true);
        }
    }
    PageScope(const PageScope&) = delete;
    PageScope& operator=(const PageScope&) = delete;

    // A second call does nothing: saving the pointer again would store the hourglass as the one to
    // restore.
    void Hourglass() {
        if (context_.ScreenPointer && !pointerSet_) {
            pointer_ = context_.ScreenPointer(kPointerHourglass);
            pointerSet_ = true;
        }
    }
    // Opens the record set's availability page (a new one when it has none), which the way out
    // closes unless Close() did.
    bool Open(qlcRecord& record, qint32 flags, qint32& fileNo, QByteArray& recordPart) {
        // RecordCreateHtml works on a copy of the name, so a failure leaves the record's LoanFile
        // as it was.
        QString loanFile = record.LoanFile;
        if (RecordCreateHtml(record, flags, loanFile, fileNo, true, recordPart))
            return true;
        record.LoanFile = loanFile;
        record_ = &record;
        fileNo_ = fileNo;
        return false;
    }
    bool Close(qlcRecord& record, qint32& fileNo, qint32 flags) {
        // Cleared first, so that the destructor leaves the file alone even when this close fails.
        fileNo_ = 0;
        return RecordCloseHtml(record, fileNo, flags, true);
    }

private:
    // The context must outlive the scope, as the destructor still calls it.
    const LoanContext& context_;
    bool pointerSet_ = false;
    qint32 pointer_ = 0;
    qlcRecord* record_ = nullptr;
    qint32 fileNo_ = 0;
};

// One copy of the availability page: its library's heading when one begins there, the copy's
// text (a link to `href` unless that is empty), its state in bold and the rest of its columns.
QString CopyItem(const KxRegSvr::Registry& registry, const QString& font, const QString& head,
                 const QStringList& columns, const QString& href) {
    // Column 0, the library, is not read here: the caller has put it into `head`. Columns L, "INV.
    // 12", "free", x, y give the copy text "INV. 12", "free" in bold, then x and y with a TAB
    // between; missing columns come out empty. `href` is inserted as it stands, so the caller has
    // to escape it.
    QString text = head + font + QStringLiteral("<li>");
    const QString copyText = registry.HtmlEscape(columns.value(1));
    if (href.isEmpty())
        text += copyText + QStringLiteral("<br>");
    else
        text += QStringLiteral("<a href=\"") + href + QStringLiteral("\">") + copyText +
                QStringLiteral("</a><br>");
    return text + QStringLiteral("<b>") + registry.HtmlEscape(columns.value(2)) +
           QStringLiteral("</b> ") + registry.HtmlEscape(columns.mid(3).join(u'\t')) +
           QStringLiteral("</font></li>");
}

// The written page in the record's frame, unless only the page was asked for: 0 done, 1 failed.
qint32 PageFrameShow(qlcRecord& record, qint32 flags, const QString& dbName) {
    if ((flags & LoanPageOnly) != 0)
        return 0;
    return LoanFrameCreate(record, dbName) ? 1 : 0;
}

// The pointer is borrowed from the database, and null when the name is unknown there.
KxRegSvr::TableDef* TableOf(KxRegSvr::Database& database, const QString& name) {
    if (!database.Tables.Exists(name))
        return nullptr;
    const auto* table = database.Tables.Item(name);
    return table != nullptr ? table->get() : nullptr;
}

// A "|"-separated list of prefixes: outer "|" dropped, "||" made one; empty items never match.
QStringList PrefixList(QString list) {
    // "|A||B|" gives A and B. Three bars in a row still leave an empty item between two names,
    // which StartsWithAny passes over.
    while (list.startsWith(u'|'))
        list.remove(0, 1);
    while (list.endsWith(u'|'))
        list.chop(1);
    list.replace(QStringLiteral("||"), QStringLiteral("|"));
    return list.isEmpty() ? QStringList() : list.split(u'|');
}

bool StartsWithAny(const QString& inventory, const QStringList& prefixes) {
    // An empty prefix is passed over because any text starts with it. An empty list matches
    // nothing, so SortAndMark tests for that before it asks.
    for (const QString& p : prefixes)
        if (!p.isEmpty() && inventory.startsWith(p, Qt::CaseInsensitive))
            return true;
    return false;
}

// The inventory number in a line's copy text: what follows "INV.", leading blanks removed.
bool InventoryOf(const QString& line, QString& inventory) {
    const QStringList columns = line.split(u'\t');
    if (columns.size() < 2)
        return false;
    const qsizetype at = columns[1].indexOf(QLatin1String("INV."), 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    // 4 is the length of "INV.": the column "Room INV.  1234" gives "1234", and whatever follows
    // in the column counts as part of the number.
    qsizetype from = at + 4;
    while (from < columns[1].size() && columns[1][from] == u' ')
        ++from;
    inventory = columns[1].mid(from);
    return true;
}

// Lines that match the sort list first, in their order; lines outside the links-only list marked.
QString SortAndMark(const QString& answer, const QStringList& sortBy,
                    const QStringList& linksOnly) {
    // Splitting a text that ends with CRLF leaves an empty last item, which is dropped.
    QStringList lines = answer.split(kPageCrLf);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (QString& line : lines) {
        QString inventory;
        // A line without a TAB or without "INV." has no number to compare, so it is neither marked
        // nor moved.
        if (!line.contains(u'\t') || !InventoryOf(line, inventory))
            continue;
        // Marked before it is moved, so that the mark travels with the line.
        if (!linksOnly.isEmpty() && !StartsWithAny(inventory, linksOnly))
            line.prepend(kNoLink);
        if (!sortBy.isEmpty() && StartsWithAny(inventory, sortBy)) {
            out += line + kPageCrLf;
            // With sort prefix B, the numbers A1, B2, A3 come out as B2, A1, A3; the emptied line
            // tells the second loop that it has been written.
            line.clear();
        }
    }
    for (const QString& line : lines)
        if (!line.isEmpty())
            out += line + kPageCrLf;
    return out;
}

QByteArray FontTag(const LoanContext& context) {
    // The tag is left open: CopyItem and the library headings add the closing one.
    return "<font size=\"" +
           QByteArray::number(HtmlZoom::FontSizeToHtmlRange(context.HtmlFontSize)) + "\">";
}

bool Write(qint32 fileNo, const QString& text) {
    return RecordWrite(fileNo, KxRtxOle::Utility::ToCp1252(text), true);
}

QString MarqueeText(const LoanContext& context, const QString& nature) {
    // The comparison is exact, so the nature must arrive trimmed and in upper case.
    return context.MessageText(nature == QLatin1String("S")
                                   ? QStringLiteral("18435=LOA SERIAL MSG")
                                   : QStringLiteral("16690=LOA MONOGRAPH MSG"));
}

// Asks the record table whether a record of this nature and level may show availability:
// nothing to go on, else the page's result (-1 the reader was told, 1 pending error).
std::optional<qint32> TableRefuses(const LoanContext& context, KxRegSvr::Database& database,
                                   const qlcRecord& record, const QByteArray& nature,
                                   const QByteArray& level, const QString& source) {
    // A record whose table is not in the database is not held back.
    const KxRegSvr::TableDef* table = TableOf(database, record.Name);
    if (table == nullptr)
        return std::nullopt;
    QString message;
    // Three outcomes: no value is an error and gives 1, false shows the table's message and gives
    // -1, true gives nothing and lets the caller go on.
    const std::optional<bool> enabled = table->LoanTableEnabled(
        KxRtxOle::Utility::FromCp1252(nature), KxRtxOle::Utility::FromCp1252(level),
        context.Registry->User().LanguageCode, message);
    if (!enabled) {
        Err::Raise(20000, source,
                   QCoreApplication::translate("qlcModule",
                                               "La tabella non dice se il prestito è previsto."));
        DvRtxExtra::ErrorRecord(source);
        return 1;
    }
    if (!*enabled) {
        context.Show(message, kStyleExclamation);
        return -1;
    }
    return std::nullopt;
}

// The loan server's availability answer for the record's identifier and copies, asked in turn
// with the other requests while the hook lets every message through; nothing on failure.
std::optional<QVariant> AskServer(const LoanContext& context, const QString& dbName,
                                  const QByteArray& identifier, const QString& copies,
                                  const QString& source) {
    // Set before the wait in the queue and not taken back here: the page routines set 0 once the
    // answer is in, and PageScope does so on the error paths.
    if (context.HookFlags)
        context.HookFlags(3);
    const qint32 token = LoanSemaphoreSet();
    // A 0 from either call ends the request before the server is called.
    if (token == 0 || LoanSemaphoreGet(token, true) == 0) {
        DvRtxExtra::ErrorRecord(source, 4);
        return std::nullopt;
    }
    QVariantList values{KxRtxOle::Utility::FromCp1252(identifier), copies};
    const std::optional<QVariant> reply =
        LoanServerCall(context, dbName, QStringLiteral("VisNre"), values);
    if (!reply)
        DvRtxExtra::ErrorRecord(QStringLiteral("Loan Server"), 4);
    return reply;
}

// The database of an availability page: `DbName`, or the current one when that is empty, its
// name into `name`; null (recorded under `source`) when the session has no such database.
KxRegSvr::Database* LoanDatabase(const LoanContext& context, const QString& DbName,
                                 const QString& source, QString& name) {
    KxRegSvr::Registry* registry = context.Registry;
    // DatabaseOf gets the name as it came, possibly empty; `name` receives the resolved one, which
    // the later steps work with.
    KxRegSvr::Database* database =
        registry != nullptr ? DatabaseOf(*registry, DbName, source) : nullptr;
    if (database != nullptr)
        name = DbName.isEmpty() ? registry->CurrentDatabaseName() : DbName;
    return database;
}

// The loan server's answer for the record's copies into `reply`: 0 asked; -1 when the record
// has no identifier (`idAt` 0) or `collect` finds no copies, which the reader is told; 1 when
// the copies cannot be read (recorded under `source`) or the server does not answer.
qint32 CopiesAsk(const LoanContext& context, const QString& dbName, const QByteArray& identifier,
                 qint32 idAt, const std::function<bool(QString& copies)>& collect,
                 const QString& source, QVariant& reply) {
    const QString noInfo = context.MessageText(QStringLiteral("10000=LOA NOINFO"));
    if (idAt == 0) {
        context.Show(noInfo, kStyleExclamation);
        return -1;
    }
    // The copies are gathered after the identifier test, and an empty table is told to the reader
    // without a call to the server.
    QString copies;
    if (collect(copies))
        return GaveUp(source);
    if (copies.isEmpty()) {
        context.Show(noInfo, kStyleExclamation);
        return -1;
    }
    // AskServer has recorded the error already, so the 1 goes up without another entry.
    const std::optional<QVariant> answer = AskServer(context, dbName, identifier, copies, source);
    if (!answer)
        return 1;
    reply = *answer;
    return 0;
}

}  // namespace

// Compares the whole word without regard to case: "loanshow" is taken, "LOANSHOW2" is not.
bool LoanLinkKeywordAllowed(const QString& keyword) {
    for (const char* allowed : {"LOANIC", "LOANOOC", "LOANSHOW", "LOANACTION"})
        if (keyword.compare(QLatin1String(allowed), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool LoanFrameCreate(qlcRecord& Record, const QString& DbName) {
    const QString source = QStringLiteral("qlcModule.LoanFrameCreate");
    KxRegSvr::Registry* registry = Record.Context().Registry;
    KxRegSvr::Database* database =
        registry != nullptr ? DatabaseOf(*registry, DbName, source) : nullptr;
    if (database == nullptr)
        return true;
    const KxRegSvr::TableDef* table = TableOf(*database, Record.Name);
    // The loan page's share in percent: 40 gives "60%,40%", and a record without a table gets
    // "70%,30%".
    const qint32 size = table != nullptr ? table->LoanFrameSize : 30;
    const QString sizes = QStringLiteral("%1%,%2%").arg(100 - size).arg(size);
    const bool rows = table != nullptr && table->FrameLayout == 2;
    // Two frames in the form file|NAME, parted by ";". The record comes first, matching the first
    // of the two sizes.
    const QString frames =
        Record.RecordFile + QStringLiteral("|RECORD;") + Record.LoanFile + QStringLiteral("|LOAN");
    // A copy until the frameset is written, so a failure leaves the record's FrameFile as it was.
    QString frameFile = Record.FrameFile;
    if (FrameCreateTemp(Record.Context().TempDir, frameFile, frames, rows ? QString() : sizes,
                        rows ? sizes : QString(), QStringLiteral("YES;YES"))) {
        DvRtxExtra::ErrorRecord(source, 4);
        return true;
    }
    Record.FrameFile = frameFile;
    return false;
}

qint32 RecordLoanShow(const LoanContext& Context, qlcRecord& Record, qint32 Flags, QString& DbName,
                      bool NoLinks, const QString& SortBy, const QString& LinksOnly,
                      const QString& User) {
    // SortBy, LinksOnly and User have no part in the old layout's page and end here.
    if (Record.Version <= 256)
        return RecordLoanShow_v1(Context, Record, Flags, DbName, NoLinks);
    QString name;
    KxRegSvr::Database* database = LoanDatabase(Context, DbName, kShowSource, name);
    if (database == nullptr)
        return 1;
    // In place before the hook flags are changed or a page is opened, so that the returns below
    // are covered.
    PageScope scope(Context);

    qint32 loanFlags = 0;
    if (!LoanIsActive(Context, name, loanFlags)) {
        Context.Show(Context.MessageText(QStringLiteral("28652=LOA NOTENABLED MSG")) +
                         QStringLiteral(" (db:") + name + u'-' + database->FilePrefix + u')',
                     kStyleExclamation);
        return -1;
    }

    QByteArray raw;
    qint32 code = 3;
    if (RecordFieldLoad(Record, raw, nullptr, &code, nullptr, std::nullopt, std::nullopt, FieldRaw,
                        std::nullopt, std::nullopt, name) < 0)
        return GaveUp(kShowSource);
    // Trimming and upper case let "s " count as "S" when the message is chosen.
    QByteArray nature = raw.trimmed().toUpper();
    code = 4;
    QByteArray level;
    const qint32 levelAt =
        RecordFieldLoad(Record, level, nullptr, &code, nullptr, std::nullopt, std::nullopt,
                        FieldRaw, std::nullopt, std::nullopt, name);
    if (levelAt < 0)
        return GaveUp(kShowSource);
    // A record without a level field is not put to the table at all.
    if (levelAt > 0) {
        // Runs before the table is asked, since level and nature go from here into that question.
        if (RecordGetHierLevel(Record, name, level, nature))
            return GaveUp(kShowSource);
        if (const auto refused =
                TableRefuses(Context, *database, Record, nature, level, kShowSource))
            return *refused;
    }

    QVariantList none;
    // A server that gives no version, or one of 1 or less, is served by the steps below; a version
    // call without a reply does not end the routine.
    const std::optional<QVariant> version =
        LoanServerCall(Context, name, QStringLiteral("Version"), none);
    // DbName goes on as it came, because RecordLoanShow2 resolves an empty one itself and writes
    // it back.
    if (version && version->toInt() > 1)
        return RecordLoanShow2(Context, Record, Flags, DbName, NoLinks, SortBy, LinksOnly,
                               loanFlags, User);

    // Not set earlier, because RecordLoanShow2 changes and restores the pointer by itself.
    scope.Hourglass();
    const QStringList sortBy = PrefixList(SortBy);
    const QStringList linksOnly = PrefixList(LinksOnly);
    if ((loanFlags & LoanNoLinks) != 0)
        NoLinks = true;

    code = 1;
    QByteArray identifier;
    const qint32 idAt = RecordFieldLoad(Record, identifier, nullptr, &code, nullptr, std::nullopt,
                                        std::nullopt, FieldRaw, std::nullopt, std::nullopt, name);
    if (idAt < 0)
        return GaveUp(kShowSource);
    QVariant reply;
    // The results -1 and 1 mean the same here as in CopiesAsk and go out unchanged.
    if (const qint32 asked = CopiesAsk(
            Context, name, identifier, idAt,
            [&](QString& copies) {
                // Empty lists mean no filter and copy number 0 means no choice of group, so the
                // server is asked about the whole table.
                QString shelves, inventories, libraries;
                return LoanFieldsCollect(Record, copies, 0, shelves, inventories, libraries, name,
                                         0, {});
            },
            kShowSource, reply);
        asked != 0)
        return asked;
    QString answer = reply.toString();
    // An empty answer counts as a failure here, unlike in RecordLoanShow_v1, where it gives a page
    // without items.
    if (answer.isEmpty()) {
        LoanLastError(Context, name);
        return 1;
    }
    // The answer is in, so the hook goes back to 0 before the page is written rather than at the
    // end of the scope.
    if (Context.HookFlags)
        Context.HookFlags(0);

    qint32 fileNo = 0;
    QByteArray recordPart;
    if (scope.Open(Record, Flags, fileNo, recordPart))
        return GaveUp(kShowSource);

    const QString marker = QStringLiteral("$$DVQMARQUEE$$");
    const QString part = KxRtxOle::Utility::FromCp1252(recordPart);
    // The record part is written from here only when links are wanted, the marker is in it and
    // there is a message to put in its place.
    if (!NoLinks && part.contains(marker, Qt::CaseInsensitive)) {
        const QString text = MarqueeText(Context, QString::fromLatin1(nature));
        if (!text.isEmpty()) {
            QString written = part;
            written.replace(marker, text, Qt::CaseInsensitive);
            if (Write(fileNo, written))
                return GaveUp(kShowSource);
        }
    }

    if (Write(fileNo, LoanAnswerItems(*Context.Registry, QString::fromLatin1(FontTag(Context)),
                                      answer, NoLinks, sortBy, linksOnly)))
        return GaveUp(kShowSource);

    // Closed before the frameset is built, so that the frame refers to a finished page.
    if (scope.Close(Record, fileNo, Flags))
        return GaveUp(kShowSource);
    return PageFrameShow(Record, Flags, name);
}

QString LoanAnswerItems(KxRegSvr::Registry& Registry, const QString& Font, const QString& Answer,
                        bool NoLinks, const QStringList& SortBy, const QStringList& LinksOnly) {
    // Without either list the answer is used as it is. With one, SortAndMark also drops empty
    // lines, and `counter` below follows the new order.
    const QString answer =
        !SortBy.isEmpty() || !LinksOnly.isEmpty() ? SortAndMark(Answer, SortBy, LinksOnly) : Answer;
    KxRegSvr::Registry* registry = &Registry;
    const QString& font = Font;
    QString items;
    const QString defaultKeyword = QStringLiteral("LOANIC");
    QString library;
    qint32 counter = 0;
    QStringList lines = answer.split(kPageCrLf);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString line : lines) {
        bool marked = false;
        // Stripped before the columns are split, or the mark would be read as part of the
        // library's name.
        if (line.startsWith(kNoLink)) {
            line.remove(0, kNoLink.size());
            marked = true;
        }
        QString argument;
        QString keyword;
        // Link data follows the first NUL. A tail of "1", "55", "x", "LOANSHOW", parted by NULs,
        // gives the link DVQ:LOANSHOW=55; the third item is not read.
        const qsizetype nul = line.indexOf(QChar(0));
        if (nul >= 0) {
            QString extra = line.mid(nul + 1);
            line.truncate(nul);
            if (extra.endsWith(u'\t'))
                extra.chop(1);
            const QStringList fields = extra.split(QChar(0));
            bool isNumber = false;
            // A missing, zero or non-numeric switch takes the link away; a line with no NUL at all
            // keeps it.
            const qint32 linkSwitch = fields.value(0).trimmed().toInt(&isNumber);
            if (!isNumber || linkSwitch == 0)
                marked = true;
            argument = fields.value(1);
            keyword = fields.value(3).trimmed();
        }
        const QStringList columns = line.split(u'\t');
        QString head;
        // A heading comes with each change of library, not once per library: the sequence L1, L2,
        // L1 gives three. An empty library gives none, but lets the next named one start afresh.
        if (columns.value(0) != library) {
            library = columns.value(0);
            if (!library.isEmpty())
                head = QStringLiteral(
                           "<table border=\"0\" width=\"100%\" cellpadding=\"1\" "
                           "cellspacing=\"1\" bgcolor=\"#6495ED\"><tr><td>") +
                       font + QStringLiteral("<font color=\"#FFFFFF\"><b>") +
                       registry->HtmlEscape(library) +
                       QStringLiteral("</b></font></font></td></tr></table>");
        }
        // Lines without a link are counted too, so the number is the copy's place in the list.
        ++counter;
        // A server names the command of its link; only the loan commands are taken.
        if (keyword.isEmpty())
            keyword = defaultKeyword;
        else if (!LoanLinkKeywordAllowed(keyword))
            marked = true;
        if (argument.isEmpty())
            argument = QString::number(counter);
        // The argument can be the server's own text and goes into an attribute, so it is escaped.
        // The keyword needs no escaping: one outside the loan commands has set `marked` and gets
        // no link.
        const QString href = NoLinks || marked ? QString()
                                               : QStringLiteral("DVQ:") + keyword.toUpper() + u'=' +
                                                     registry->HtmlEscape(argument);
        // One line each, as the page has always been written.
        if (!items.isEmpty())
            items += QStringLiteral("\r\n");
        items += CopyItem(*registry, font, head, columns, href);
    }
    return items;
}

QString LoanAnswerItems_v1(KxRegSvr::Registry& Registry, const QString& Font, const QString& Answer,
                           bool NoLinks) {
    QString items;
    QString library;
    // Applies to the lines under the current heading, and starts as true for lines that come
    // before the first one.
    bool groupLinks = true;
    qint32 counter = 0;
    QStringList lines = Answer.split(kPageCrLf);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& line : lines) {
        const QStringList columns = line.split(u'\t');
        QString head;
        if (columns.value(0) != library) {
            library = columns.value(0);
            QString shown = library;
            groupLinks = true;
            // Without links the library is not looked up, so the heading shows the text from the
            // answer instead of the localized name.
            if (!NoLinks && Registry.Libraries().Exists(library)) {
                const auto* def = Registry.Libraries().Item(library);
                if (def != nullptr && *def) {
                    shown = Registry.LocalizedText((*def)->Names, Registry.User().LanguageCode);
                    if (shown.isEmpty())
                        shown = (*def)->Name;
                    // Flag 0x4 of a library takes the links from the copies under its heading; the
                    // next heading starts again from true.
                    groupLinks = ((*def)->Flags & 0x4) == 0;
                }
            }
            head = QStringLiteral(
                       "<table border=\"1\" width=\"100%\" cellpadding=\"1\" "
                       "cellspacing=\"1\"><tr><td>") +
                   Font + Registry.HtmlEscape(shown) + QStringLiteral("</font></td></tr></table>");
        }
        ++counter;
        // The link carries the line's number: the third line gives DVQ:LOANIC=3. Nothing is read
        // from the answer for it.
        const QString href = NoLinks || !groupLinks
                                 ? QString()
                                 : QStringLiteral("DVQ:LOANIC=") + QString::number(counter);
        items += CopyItem(Registry, Font, head, columns, href);
    }
    return items;
}

qint32 RecordLoanShow_v1(const LoanContext& Context, qlcRecord& Record, qint32 Flags,
                         const QString& DbName, bool NoLinks) {
    QString name;
    KxRegSvr::Database* database = LoanDatabase(Context, DbName, kShowSourceV1, name);
    if (database == nullptr)
        return 1;
    PageScope scope(Context);
    scope.Hourglass();
    qint32 loanFlags = 0;
    if (!LoanIsActive(Context, name, loanFlags)) {
        Context.Show(Context.MessageText(QStringLiteral("28652=LOA NOTENABLED MSG")),
                     kStyleExclamation);
        return -1;
    }
    if ((loanFlags & LoanNoLinks) != 0)
        NoLinks = true;

    auto bySemantic = [&](qint32 semantic, QByteArray& value) {
        // The internal code stays null and the semantic one is passed, as suits the old layout; no
        // position range is given.
        return RecordFieldLoad(Record, value, nullptr, nullptr, nullptr, semantic, std::nullopt,
                               FieldRaw, std::nullopt, std::nullopt, name);
    };
    QByteArray nature;
    if (bySemantic(16, nature) < 0)
        return GaveUp(kShowSourceV1);
    nature = nature.trimmed().toUpper();
    QByteArray level;
    const qint32 levelAt = bySemantic(28, level);
    if (levelAt < 0)
        return GaveUp(kShowSourceV1);
    if (levelAt > 0) {
        // The level is used as the field holds it, trimmed and in upper case; RecordGetHierLevel
        // has no part in this path.
        if (const auto refused = TableRefuses(Context, *database, Record, nature,
                                              level.trimmed().toUpper(), kShowSourceV1))
            return *refused;
    }
    QByteArray identifier;
    const qint32 idAt = bySemantic(14, identifier);
    if (idAt < 0)
        return GaveUp(kShowSourceV1);
    QVariant reply;
    if (const qint32 asked = CopiesAsk(
            Context, name, identifier, idAt,
            [&](QString& copies) {
                QString shelves, inventories, libraries;
                return LoanFieldsCollect_v1(Record, copies, 0, shelves, inventories, libraries,
                                            name);
            },
            kShowSourceV1, reply);
        asked != 0)
        return asked;
    if (Context.HookFlags)
        Context.HookFlags(0);

    qint32 fileNo = 0;
    QByteArray recordPart;
    if (scope.Open(Record, Flags, fileNo, recordPart))
        return GaveUp(kShowSourceV1);
    // Here the message gets a MARQUEE element of its own instead of replacing a marker in the
    // record part.
    if (!NoLinks) {
        const QString text = MarqueeText(Context, QString::fromLatin1(nature));
        if (!text.isEmpty() &&
            Write(fileNo, QStringLiteral("<MARQUEE>") + text + QStringLiteral("</MARQUEE>")))
            return GaveUp(kShowSourceV1);
    }
    // A failed write returns with the file still open, and the scope's destructor then closes it.
    if (Write(fileNo, LoanAnswerItems_v1(*Context.Registry, QString::fromLatin1(FontTag(Context)),
                                         reply.toString(), NoLinks)))
        return GaveUp(kShowSourceV1);
    if (scope.Close(Record, fileNo, Flags))
        return GaveUp(kShowSourceV1);
    return PageFrameShow(Record, Flags, name);
}

}  // namespace qlcModule
