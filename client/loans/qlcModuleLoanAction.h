#pragma once

#include <QString>

struct LoanContext;
class qlcRecord;
namespace Components {
class ParamBag;
}

// Loan transactions: one call of the loan server's LoanAction with a transaction text and a
// ParamBag that the program fills and the server reads and changes.
namespace qlcModule {

// Appends "::ID=value" to a transaction text. True (nothing appended, error recorded) when the
// id or the value holds "::", which would add items of its own, or when a colon would join the
// separator (a value or the text so far ending with ":", an id beginning with one).
[[nodiscard]] bool LoanTransactionAppend(QString& Transaction, const QString& Id,
                                         const QString& Value);

// Runs a posted transaction on the database's server (`DbName` "" = the current one, written
// back). The server's answer: 0 show the answer, 1 go back, else failure; 0 when the database has
// no active server (the reader is told); -1 when the call itself failed (pending error).
[[nodiscard]] qint32 LoanAction(const LoanContext& Context, QString& Transaction,
                                Components::ParamBag& Bag, QString& DbName);

// The availability check "CHKAVA" of a version-2 server: the record's summary in XML goes in,
// the page the server wrote comes back as Record.LoanFile (a page outside the temp folder is
// copied into it first, so that only the program's own files are ever deleted), and the
// frameset unless LoanPageOnly. `User` is "NAME::LIBRARY". 0 done, 1 failed (pending error).
[[nodiscard]] qint32 RecordLoanShow2(const LoanContext& Context, qlcRecord& Record, qint32 Flags,
                                     QString& DbName, bool NoLinks, const QString& SortBy,
                                     const QString& LinksOnly, qint32 LoanFlags,
                                     const QString& User);

}  // namespace qlcModule
