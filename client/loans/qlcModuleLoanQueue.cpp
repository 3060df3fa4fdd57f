#include "client/loans/qlcModuleLoanQueue.h"

#include <QCoreApplication>

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/rtx/WaitScope.h"

namespace qlcModule {

namespace {

constexpr qint32 kWaitMs = 10000;
QString timeoutText() {
    return QCoreApplication::translate("qlcModule", "Timeout sulla richiesta disponibilità");
}

struct Queue {
    QList<qint32> tokens;   // oldest first
    bool busy = false;      // while a token is being appended
    QList<qint32> waiting;  // tokens of the waits on the call stack, outermost first
    std::function<qint32()> tick;
    std::function<void()> pump;
};

Queue& queue() {
    static Queue q;
    return q;
}

qint32 Tick() {
    Queue& q = queue();
    return q.tick ? q.tick() : KxRtxOle::Utility::TickCount();
}

void Pump() {
    Queue& q = queue();
    const KxRtxOle::WaitScope waiting;
    if (q.pump)
        q.pump();
    else
        QCoreApplication::processEvents();
}

// Milliseconds from `start` to now, right across the tick's wrap.
qint32 Elapsed(qint32 start) {
    return static_cast<qint32>(static_cast<quint32>(Tick()) - static_cast<quint32>(start));
}

// The queue as this wait sees it: without one token of each wait further down the call stack,
// which cannot go on before this one returns.
qsizetype HeadFor(const Queue& q, qsizetype outerWaits) {
    QList<bool> claimed(q.tokens.size(), false);
    for (qsizetype w = 0; w < outerWaits; ++w) {
        for (qsizetype i = 0; i < q.tokens.size(); ++i) {
            if (!claimed[i] && q.tokens[i] == q.waiting[w]) {
                claimed[i] = true;
                break;
            }
        }
    }
    for (qsizetype i = 0; i < q.tokens.size(); ++i)
        if (!claimed[i])
            return i;
    return -1;
}

// Takes one token of value `token` off, past those that outer waits hold.
void TakeOff(Queue& q, qint32 token, qsizetype outerWaits) {
    qsizetype skip = 0;
    for (qsizetype w = 0; w < outerWaits; ++w)
        if (q.waiting[w] == token)
            ++skip;
    for (qsizetype i = 0; i < q.tokens.size(); ++i) {
        if (q.tokens[i] != token)
            continue;
        if (skip-- > 0)
            continue;
        q.tokens.removeAt(i);
        return;
    }
}

}  // namespace

qint32 LoanSemaphoreSet() {
    const QString source = QStringLiteral("qlcModule.LoanSemaphoreSet");
    Queue& q = queue();
    const qint32 token = Tick();
    const qint32 start = Tick();
    while (q.busy) {
        Pump();
        if (Elapsed(start) > kWaitMs) {
            Err::Raise(20000, source, timeoutText());
            DvRtxExtra::ErrorRecord(source);
            return 0;
        }
    }
    q.busy = true;
    q.tokens.append(token);
    q.busy = false;
    return token;
}

qint32 LoanSemaphoreGet(qint32 Token, bool Remove) {
    const QString source = QStringLiteral("qlcModule.LoanSemaphoreGet");
    Queue& q = queue();
    if (q.tokens.isEmpty()) {
        Err::Raise(
            20000, source,
            QCoreApplication::translate("qlcModule", "Errore nello stack della disponibilità."));
        DvRtxExtra::ErrorRecord(source);
        return 0;
    }
    const qint32 start = Tick();
    const qsizetype outerWaits = q.waiting.size();
    q.waiting.append(Token);
    qint32 result = 0;
    for (;;) {
        Pump();
        if (Elapsed(start) > kWaitMs) {
            // A token left behind would stand ahead of every later request until its time-out.
            if (Remove)
                TakeOff(q, Token, outerWaits);
            Err::Raise(20000, source, timeoutText());
            break;
        }
        const qsizetype head = HeadFor(q, outerWaits);
        if (head < 0) {
            Err::Raise(20000, source,
                       QCoreApplication::translate("qlcModule",
                                                   "Errore nello stack della disponibilità."));
            break;
        }
        if (!Remove) {
            result = q.tokens[head];
            break;
        }
        if (q.tokens[head] == Token) {
            q.tokens.removeAt(head);
            result = Token;
            break;
        }
    }
    q.waiting.removeLast();
    if (result == 0)
        DvRtxExtra::ErrorRecord(source);
    return result;
}

void LoanQueueSetClock(std::function<qint32()> tick, std::function<void()> pump) {
    queue().tick = std::move(tick);
    queue().pump = std::move(pump);
}

QList<qint32> LoanQueueTokens() {
    return queue().tokens;
}

void LoanQueueClear() {
    queue().tokens.clear();
}

}  // namespace qlcModule
