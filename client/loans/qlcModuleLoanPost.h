#pragma once

#include <QString>
#include <QVariant>

// The loan form of a loan page: the page a loan server wrote holds the book summary in the
// element "DVQLOAN" and the transaction's fields in the form "LOANPOST". The page is read in the
// pane by a script; what it gives back becomes the text of a posted transaction.
namespace qlcModule {

// The script that reads the loan page of a pane: the frame "LOAN" when the pane shows a frameset,
// else the page itself. Its value: "frames", the number of frames (missing when it cannot be
// counted); "summary", the inner HTML of "DVQLOAN" ("" without one); "fields", the pairs
// [id, value] of the form's elements in element order, leaving out elements without an id and
// values that cannot be read.
QString LoanPostScript();

// Appends "::id=value" for each field of `Page` (the script's value) to `Transaction` and gives
// the summary. True (error recorded) when the frames could not be counted or a field holds "::";
// the transaction text is then left as it was.
[[nodiscard]] bool LoanPostRead(const QVariant& Page, QString& Transaction, QString& Summary);

}  // namespace qlcModule
