#pragma once

#include <QString>
#include <QStringList>

struct LoanContext;
class qlcRecord;
namespace KxRegSvr {
class Registry;
}

// The availability page: the copies of the current record with what the loan server says of
// each, written as an HTML list grouped by library with a loan-request link on each copy, and
// the frameset that shows it beside the record page. Results: 0 the page (and frameset) was
// written; -1 not made, the reader was told why; 1 not made, the reason is the pending error.
namespace qlcModule {

// Record flag: write the page only, no frameset.
inline constexpr qint32 LoanPageOnly = 0x40000;

// The link keywords a server may give a copy's link: the main window's loan commands.
bool LoanLinkKeywordAllowed(const QString& keyword);

// The page of `Record`'s current record into Record.LoanFile, and unless LoanPageOnly the
// frameset into Record.FrameFile. `SortBy` and `LinksOnly` are the table's inventory prefixes
// separated by "|". A server of interface version 2 or later makes its own page
// (RecordLoanShow2, given `User`). Old-layout records go to RecordLoanShow_v1.
[[nodiscard]] qint32 RecordLoanShow(const LoanContext& Context, qlcRecord& Record, qint32 Flags,
                                    QString& DbName, bool NoLinks, const QString& SortBy,
                                    const QString& LinksOnly, const QString& User = {});
[[nodiscard]] qint32 RecordLoanShow_v1(const LoanContext& Context, qlcRecord& Record, qint32 Flags,
                                       const QString& DbName, bool NoLinks);

// The items of the availability page from a version-1 server's answer: lines of library, copy,
// state and further columns separated by tabs, each a copy under its library's heading (the
// name `Registry`'s libraries give it). A copy links to its loan request ("DVQ:LOANIC=n", n its
// line) unless `NoLinks` or its library's flags say otherwise; every text of the answer is
// escaped.
QString LoanAnswerItems_v1(KxRegSvr::Registry& Registry, const QString& Font, const QString& Answer,
                           bool NoLinks);

// The items of the availability page from a version-1 server's answer to a record of the newer
// layout: lines of library, copy, state and further columns separated by tabs, each maybe
// marked as a copy without link and carrying after a NUL the server's link switch, argument and
// command. Lines whose inventory begins with one of `SortBy` come first; with `LinksOnly`, only
// those copies link. A copy links to its loan command (only the loan commands are taken) unless
// `NoLinks`; every text of the answer is escaped.
QString LoanAnswerItems(KxRegSvr::Registry& Registry, const QString& Font, const QString& Answer,
                        bool NoLinks, const QStringList& SortBy, const QStringList& LinksOnly);

// The frameset of the record page and its loan page (LOAN beside or below RECORD, as the record
// table's definition says) into Record.FrameFile. True on failure.
[[nodiscard]] bool LoanFrameCreate(qlcRecord& Record, const QString& DbName);

}  // namespace qlcModule
