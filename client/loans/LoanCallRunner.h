#pragma once

#include <functional>

class qlcLoan;
struct LoanContext;

// Runs the members of a loan server on a thread of their own, each bounded in time: a server
// that hangs keeps the reader waiting no longer than the limit, and the program stays usable.
// While a member runs, the main thread goes on painting and running its timers (the reader's keys
// and clicks wait for the answer); the wait is marked with a WaitScope.
//
// A member that does not answer in time is left to finish alone: its server is retired (no longer
// started, its object never freed, as its code may still be running), the reader is told that the
// loan service does not answer, in the session's language, and the call fails with
// kErrLoanNoAnswer, recorded.
namespace LoanCallRunner {

// Runs `member`, which returns its failure flag, for the server of `loan`. An error the member
// raised (Err::Raise) is carried back to the calling thread. True when the member failed or did
// not answer in time (`answered` false).
[[nodiscard]] bool Run(const LoanContext& context, qlcLoan& loan,
                       const std::function<bool()>& member, bool& answered);

// Runs `member` as Run does, for a server being let go: nothing is told and every failure is
// ignored, and the wait runs no events (it may come from a destructor).
void RunUnheard(qlcLoan& loan, const std::function<void()>& member);

// Whether the last loan call failed for want of an answer: its callers, which would show the
// error, leave it at what the reader has been told.
[[nodiscard]] bool NoAnswer();

// The time one member is given, in milliseconds (15 s unless set).
void SetTimeLimit(int milliseconds);
[[nodiscard]] int TimeLimit();

}  // namespace LoanCallRunner
