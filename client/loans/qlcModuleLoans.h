#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/components/LoanServer.h"

struct LoanContext;
class qlcLoan;

// The loan servers of the session: attaching them to the databases, asking whether a database
// has one, and the one gate through which the program calls them. Boolean results are failure
// flags (true = failed) with the reason as the pending error; a database name "" stands for the
// session's current database.
namespace qlcModule {

// ProgID of a loan-server entry that names none.
inline constexpr char kDefaultLoanServer[] = "TALVORIS.LOANS";

// Loan flags of a database.
inline constexpr qint32 LoanOn = 0x1;            // loans are on
inline constexpr qint32 LoanStartAtLogon = 0x2;  // started when all servers load together
inline constexpr qint32 LoanNoLinks = 0x8;       // availability pages without links
inline constexpr qint32 LoanMultiServer = 0x10;  // several servers may be attached at once
inline constexpr qint32 LoanOwnFlags = 0x20;     // the database's flags replace the profile's

// Splits a server entry "PROGID;path" (no ";": all path, kDefaultLoanServer).
void LoanSpecSplit(const QString& spec, QString& progId, QString& path);
// The interface version a path asks for: the first "::" item named VERSION (without case,
// blanks around the name ignored) gives it; 1 without one.
qint32 LoanPathVersion(const QString& path);

// Attaches a server to database `DbName` unless it needs none or has one. `AtLogon` applies the
// logon's rules (start flag, single server); one code per decision is appended to `LoadLog`
// ("DBN=…;", "ENB=NO;", "SMS=…;", "ADD=PROGID:DB;" …); `MultiOverride` -1 clears flag 0x10, 1
// sets it. False when the database has its server afterwards or needs none.
[[nodiscard]] bool LoanServerAdd(const LoanContext& context, const QString& DbName, bool AtLogon,
                                 QString& LoadLog, qint32 MultiOverride = 0);
// Empties the collection and adds a server for every loan database in order. Each failure adds
// its error text and CRLF to `Errors` and the others are still tried; each success adds a line
// "Loan Svr added N: DB\KEY" to `Added`. True when one failed.
[[nodiscard]] bool LoanServerLoadAll(const LoanContext& context, QString& Errors, QString& Added,
                                     QString& LoadLog, qint32 MultiOverride = 0);
// Detaches the database's server (a server no other database holds is shut down).
[[nodiscard]] bool LoanServerRemove(const LoanContext& context, const QString& DbName = {});
// True when the database has a started server whose flags for it have bit 1. `Flags` receives
// those flags, and is left alone when the database has no server.
bool LoanIsActive(const LoanContext& context, const QString& DbName, qint32& Flags);
// Makes the server's last error the pending error.
void LoanServerLastError(qlcLoan& Loan);
// `failed`, what a member of `server` returned. A failure the member left with Fail (as a
// plug-in does) is raised as the pending error; any failure left before is dropped.
bool LoanServerFailed(Components::LoanServer& server, bool failed);
void LoanLastError(const LoanContext& context, const QString& DbName = {});

// The session as a loan server may know it (Components::LoanSession).
Components::LoanSession LoanSessionOf(const LoanContext& context);

// Runs `member` of the server of `loan` bounded in time (LoanCallRunner), the session handed to
// a server that takes it first. True when the member failed or did not answer (`answered` false).
bool LoanMemberRunShared(const LoanContext& context, qlcLoan& loan,
                         std::function<bool(Components::LoanServer&)> member, bool& answered);
// The same for a member that reads and writes `data`: it works on a copy of its own, which comes
// back into `data` when it has answered, so that a member that never returns writes into nothing
// of the caller's.
template <typename Data, typename Member>
bool LoanMemberRun(const LoanContext& context, qlcLoan& loan, Data& data, Member member) {
    auto copy = std::make_shared<Data>(data);
    bool answered = true;
    const bool failed = LoanMemberRunShared(
        context, loan,
        [copy, member](Components::LoanServer& server) { return member(server, *copy); }, answered);
    if (answered)
        data = *copy;
    return failed;
}

// Sends command `Command` (without case: LOANDIRECT, LOANEXECUTE, LOANSHOW, USERDATA, USERINFO,
// VERSION, VISNRE) with `Values` to the database's server. The answer; null on failure, the
// reason pending. The query server's query is closed afterwards, whatever happened.
std::optional<QVariant> LoanServerCall(const LoanContext& context, const QString& DbName,
                                       const QString& Command, QVariantList& Values);

}  // namespace qlcModule
