#pragma once

#include <QList>
#include <functional>

// The availability request queue: a request takes a token, then waits until its token heads the
// queue, so that requests started while another one waits (waits let window events run) talk to
// their loan server in the order they came. One thread.
namespace qlcModule {

// Puts a new token (the millisecond tick) at the end of the queue and returns it; 0 on failure
// (recorded).
[[nodiscard]] qint32 LoanSemaphoreSet();
// Waits, letting events run, until `Token` heads the queue and, with `Remove`, takes it off;
// without `Remove` returns the head at once. Tokens of requests that are themselves waiting
// further down the call stack do not count: a request started inside another's wait does not
// wait for it. The head token; 0 on failure (recorded): an empty queue, or no turn within
// 10000 ms, in which case the token is taken off so that it blocks no later request.
[[nodiscard]] qint32 LoanSemaphoreGet(qint32 Token, bool Remove);

// The clock and the event pump the queue waits with: by default the utility library's tick and
// the application's event loop. Tests hand in their own; empty functions restore the defaults.
void LoanQueueSetClock(std::function<qint32()> tick, std::function<void()> pump);
// The tokens in the queue, oldest first.
QList<qint32> LoanQueueTokens();
// Empties the queue (tests).
void LoanQueueClear();

}  // namespace qlcModule
