/*
 * Talks to a database's loan server through its LoanAction call: one path posts a transaction for
 * the caller, the other runs the availability check and turns the page the server writes into the
 * record's loan page. Both find the server by database name, fill a ParamBag, hand copies of their
 * arguments to the call through LoanMemberRun and take the server's changes back from those
 * copies. Transaction texts are built item by item by a helper that refuses text able to shift the
 * item borders.
 */
#include "client/loans/qlcModuleLoanAction.h"

#include <QCoreApplication>

#include "client/database/qlcRecord.h"
#include "client/loans/LoanContext.h"
#include "client/loans/qlcLoan.h"
#include "client/loans/qlcModuleBookInfo.h"
#include "client/loans/qlcModuleLoanPage.h"
#include "client/loans/qlcModuleLoans.h"
#include "common/DvRtxExtra.h"
#include "platform/components/LoanServer.h"
#include "platform/components/ParamBag.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

// Null both when the registry holds no server under this name and when the entry is not a qlcLoan.
// The registry keeps the object; the caller borrows it.
qlcLoan* LoanOfName(const LoanContext& context, const QString& name) {
    KxRegSvr::LoanServerItems& servers = context.Registry->LoanServers();
    if (!servers.Exists(name))
        return nullptr;
    return dynamic_cast<qlcLoan*>(servers.Item(name)->get());
}

// Restores the mouse pointer on every way out.
class PointerScope final {
public:
    PointerScope(const LoanContext& context, qint32 pointer) : context_(context) {
        // A context without a ScreenPointer callback leaves the pointer alone, here and in the
        // destructor.
        if (context_.ScreenPointer)
            previous_ = context_.ScreenPointer(pointer);
    }
    ~PointerScope() {
        if (context_.ScreenPointer)
            context_.ScreenPointer(previous_);
    }
    PointerScope(const PointerScope&) = delete;
    PointerScope& operator=(const PointerScope&) = delete;

private:
    const LoanContext& context_;
    qint32 previous_ = 0;
};

}  // namespace

bool LoanTransactionAppend(QString& Transaction, const QString& Id, const QString& Value) {
    // With the value "A:" the text would go on as "A:::B=1": the first "::" ends the value at "A"
    // and leaves ":B" as the next name.
    const QString separator = QStringLiteral("::");
    // The server cuts the text at the first "::" of each run of colons: a colon at the end of
    // a value (or of the text so far), or at the start of an id, would join the separator and
    // move the next item's name.
    const bool joins = Value.endsWith(u':') || Transaction.endsWith(u':') || Id.startsWith(u':');
    if (Id.contains(separator) || Value.contains(separator) || joins) {
        // The text is the reader's: it is named, never shown or logged.
        Err::Raise(
            20018, QStringLiteral("qlcModule.LoanTransactionAppend"),
            joins ? QCoreApplication::translate("qlcModule", "Il valore di %1 finisce con \":\".")
                        .arg(Id)
                  : QCoreApplication::translate("qlcModule", "Il valore di %1 contiene \"::\".")
                        .arg(Id));
        DvRtxExtra::ErrorRecord(QStringLiteral("qlcModule.LoanTransactionAppend"));
        return true;
    }
    // Id "X" with value "5" adds "::X=5"; the separator leads, so the text so far stays the first
    // item.
    Transaction += separator + Id + u'=' + Value;
    return false;
}

qint32 LoanAction(const LoanContext& Context, QString& Transaction, Components::ParamBag& Bag,
                  QString& DbName) {
    const QString source = QStringLiteral("qlcModule.LoanAction");
    if (Context.Registry == nullptr) {
        Err::Raise(20000, source,
                   QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(source);
        return -1;
    }
    if (DbName.isEmpty())
        DbName = Context.Registry->CurrentDatabaseName();
    const PointerScope pointer(Context, 0);
    qint32 flags = 0;
    if (!LoanIsActive(Context, DbName, flags)) {
        Context.Show(Context.MessageText(QStringLiteral("28652=LOA NOTENABLED MSG")),
                     kStyleExclamation);
        return 0;
    }
    qlcLoan* loan = LoanOfName(Context, DbName);
    // Set before the bag is copied into `action`, so that the server receives it.
    Bag.Set(QStringLiteral("DBNAME"), DbName);
    struct Action {
        Components::LoanServer::Answer answer;
        QString transaction;
        Components::ParamBag bag;
    } action{{}, Transaction, Bag};
    const bool raised =
        LoanMemberRun(Context, *loan, action, [](Components::LoanServer& server, Action& a) {
            return LoanServerFailed(server, server.LoanAction(a.answer, a.transaction, a.bag));
        });
    // Taken back before the failure test, so the caller sees what the server changed even when the
    // result is -1.
    Transaction = action.transaction;
    Bag = action.bag;
    const Components::LoanServer::Answer& answer = action.answer;
    if (raised) {
        DvRtxExtra::ErrorRecord(source);
        return -1;
    }
    bool ok = false;
    // No answer, or one that toInt cannot convert, leaves `ok` false and ends as -1, so it cannot
    // be mistaken for the answer 0.
    const qint32 result = answer ? answer->toInt(&ok) : 0;
    if (!ok) {
        Err::Raise(13, source,
                   QCoreApplication::translate(
                       "qlcModule", "La risposta del server del prestito non è un numero."));
        DvRtxExtra::ErrorRecord(source);
        return -1;
    }
    return result;
}

qint32 RecordLoanShow2(const LoanContext& Context, qlcRecord& Record, qint32 Flags, QString& DbName,
                       bool NoLinks, const QString& SortBy, const QString& LinksOnly,
                       qint32 LoanFlags, const QString& User) {
    const QString source = QStringLiteral("QRove.qlcModule.RecordLoanShow2");
    const PointerScope pointer(Context, kPointerHourglass);
    auto failed = [&] {
        DvRtxExtra::ErrorRecord(source, 4);
        return 1;
    };
    if (Context.Registry == nullptr)
        return failed();
    if (DbName.isEmpty())
        DbName = Context.Registry->CurrentDatabaseName();
    qlcLoan* loan = LoanOfName(Context, DbName);
    if (loan == nullptr || loan->Interface == nullptr) {
        Err::Raise(20000, source, Context.MessageText(QStringLiteral("28652=LOA NOTENABLED MSG")));
        DvRtxExtra::ErrorRecord(source);
        return 1;
    }
    Components::ParamBag bag;
    bag.Set(QStringLiteral("WEBMODE"), false);
    bag.Set(QStringLiteral("SORTBY"), SortBy);
    bag.Set(QStringLiteral("LINKSONLY"), LinksOnly);
    // The flag can take links away but not bring them back: a NoLinks of true from the caller
    // stays true.
    if ((LoanFlags & LoanNoLinks) != 0)
        NoLinks = true;
    bag.Set(QStringLiteral("NOLINKS"), NoLinks);
    QString summary;
    if (BookLoadInfo(Record, summary, DbName, 0, true))
        return failed();
    bag.Set(QStringLiteral("BOOKINFO"), summary);
    const QString tempDir = Record.Context().TempDir;
    // A record that already has a loan page offers the server the same file again; otherwise a
    // temporary name is made and kept in the record.
    if (Record.LoanFile.isEmpty()) {
        Record.LoanFile = KxRtxOle::Utility::TempFileName(tempDir, {}, QStringLiteral("HTM"));
        if (Record.LoanFile.isEmpty())
            return failed();
    }
    bag.Set(QStringLiteral("HTMLFILE"), Record.LoanFile);
    bag.Set(QStringLiteral("DBNAME"), DbName);
    bag.Set(QStringLiteral("RECID"), Record.RecordNum);
    // A user "A1::B2" gives USERNAME "A1" and USERLIBRARY "B2"; without "::" the library is empty,
    // and anything after a second "::" is dropped.
    bag.Set(QStringLiteral("USERNAME"), User.section(QStringLiteral("::"), 0, 0));
    bag.Set(QStringLiteral("USERLIBRARY"), User.section(QStringLiteral("::"), 1, 1));

    struct Check {
        Components::LoanServer::Answer answer;
        QString transaction = QStringLiteral("CHKAVA");
        Components::ParamBag bag;
    } check{{}, QStringLiteral("CHKAVA"), bag};
    const bool raised =
        LoanMemberRun(Context, *loan, check, [](Components::LoanServer& server, Check& c) {
            return LoanServerFailed(server, server.LoanAction(c.answer, c.transaction, c.bag));
        });
    // HTMLFILE is read below from the bag the server worked on, since the server may have put
    // another path there.
    bag = check.bag;
    const Components::LoanServer::Answer& answer = check.answer;
    if (raised) {
        DvRtxExtra::ErrorRecord(source);
        return 1;
    }
    // In this check an answer that converts to true means failure; no answer at all counts as
    // success.
    if (answer && answer->toBool()) {
        LoanServerLastError(*loan);
        return failed();
    }
    const QString page = bag.Get(QStringLiteral("HTMLFILE"), QString()).toString();
    if (page.isEmpty()) {
        Err::Raise(20000, source, QCoreApplication::translate("qlcModule", "manca la pagina html"));
        DvRtxExtra::ErrorRecord(source);
        return 1;
    }
    if (!KxRtxOle::Utility::InsideFolder(page, tempDir)) {
        // The record set deletes its loan page later: a page the server put elsewhere is copied
        // into the program's own file instead of being taken over.
        if (KxRtxOle::Utility::FileCopyReplacing(page, Record.LoanFile)) {
            Err::Raise(75, source,
                       QCoreApplication::translate(
                           "qlcModule", "Impossibile copiare la pagina del server del prestito."));
            DvRtxExtra::ErrorRecord(source);
            return 1;
        }
    } else {
        // A page inside the temp folder is taken over under the server's name; if the server left
        // HTMLFILE alone, this assigns the same path again.
        Record.LoanFile = page;
    }
    if ((Flags & LoanPageOnly) != 0)
        return 0;
    return LoanFrameCreate(Record, DbName) ? 1 : 0;
}

}  // namespace qlcModule
