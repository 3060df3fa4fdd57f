#pragma once

#include <QString>

struct LoanContext;
class qlcRecord;

// Loan requests: the current record's book summary and the number that the reader's link
// carries go to the loan server's LoanExecute; the server does the rest and answers with a text.
namespace qlcModule {

// Sends request `RequestNo` (sent as a 16-bit number) with the summary of copy `CopyNo` (0: all
// copies) of `Record`'s current record; `Summary` and `Answer` receive what was sent and what
// came back. The frame stands still while the server works. True on failure (pending error; a
// database without an active loan server is told to the reader).
[[nodiscard]] bool RecordLoanRequest(const LoanContext& Context, qlcRecord& Record,
                                     qint32 RequestNo, const QString& DbName, QString& Summary,
                                     qint32 CopyNo, QString& Answer);
// The same for a record of the old layout, whose summary is read by semantic codes and has no
// copies; neither summary nor answer is handed back.
[[nodiscard]] bool RecordLoanRequest_v1(const LoanContext& Context, qlcRecord& Record,
                                        qint32 RequestNo, const QString& DbName);

}  // namespace qlcModule
