#include "client/loans/LoanCallRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "client/loans/LoanContext.h"
#include "client/loans/qlcLoan.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/WaitScope.h"
#include "platform/session/Registry.h"
#include "platform/session/User.h"

namespace LoanCallRunner {
namespace {

constexpr int kDefaultLimitMs = 15000;
// How often the wait looks at the clock and lets the main thread paint.
constexpr int kPollMs = 20;

std::atomic<int>& limitMs() {
    static std::atomic<int> limit{kDefaultLimitMs};
    return limit;
}

// What the thread of one call and its caller share; the thread keeps it alive when the caller
// stops waiting.
struct CallState {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool failed = false;
    KxRtxOle::ErrorInfo error;
};

}  // namespace

void SetTimeLimit(int milliseconds) {
    limitMs() = milliseconds > 0 ? milliseconds : kDefaultLimitMs;
}

int TimeLimit() {
    return limitMs();
}

bool NoAnswer() {
    return KxRtxOle::Utility::LastErrorNumber() == kErrLoanNoAnswer;
}

namespace {

// Runs `member` on a thread of its own and waits for it, at most the limit; `answered` false when
// the time ran out. The wait lets the main thread paint and run its timers when `pump` is set.
bool runBounded(const std::function<bool()>& member, bool pump, bool& answered) {
    answered = true;
    auto state = std::make_shared<CallState>();
    try {
        std::thread([state, member] {
            bool failed = true;
            try {
                Err::Clear();
                failed = member();
            } catch (...) {
                Err::Raise(kErrGeneral, QStringLiteral("LoanServer"),
                           QCoreApplication::translate("LoanCallRunner",
                                                       "Il server del prestito non è riuscito."));
            }
            const std::lock_guard<std::mutex> hold(state->lock);
            state->failed = failed;
            state->error = Err::Current();
            state->done = true;
            state->ended.notify_all();
        }).detach();
    } catch (const std::exception&) {
        Err::Raise(kErrGeneral, QStringLiteral("LoanCallRunner.Run"),
                   QCoreApplication::translate("LoanCallRunner",
                                               "Impossibile chiamare il server del prestito."));
        return true;
    }

    const KxRtxOle::WaitScope waiting;
    QElapsedTimer clock;
    clock.start();
    pump = pump && QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
    std::unique_lock<std::mutex> hold(state->lock);
    while (!state->done && clock.elapsed() < limitMs()) {
        state->ended.wait_for(hold, std::chrono::milliseconds(kPollMs));
        if (state->done || !pump)
            continue;
        hold.unlock();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        hold.lock();
    }
    if (!state->done) {
        answered = false;
        return true;
    }
    if (state->failed && state->error.number != 0)
        Err::Raise(state->error);
    return state->failed;
}

// The server stays where it stands: its object is never freed, as the call may still be running
// in its code, and nothing calls it again.
void retire(qlcLoan& loan) {
    (void)loan.Server.release();
    loan.Interface = nullptr;
    loan.Started = false;
    loan.Handle.clear();
}

}  // namespace

bool Run(const LoanContext& context, qlcLoan& loan, const std::function<bool()>& member,
         bool& answered) {
    const bool failed = runBounded(member, true, answered);
    if (answered)
        return failed;
    retire(loan);
    QString text = context.MessageText(QStringLiteral("20040=LOA NOANSWER MSG"));
    if (text.isEmpty()) {
        // A configuration without the message still tells the reader, in the session's language.
        const bool english =
            context.Registry != nullptr && context.Registry->User().LanguageCode.compare(
                                               QLatin1String("EN"), Qt::CaseInsensitive) == 0;
        text = english ? QStringLiteral("The loan service does not answer.")
                       : QStringLiteral("Il servizio prestiti non risponde.");
    }
    context.Show(text, kStyleExclamation);
    Err::Raise(kErrLoanNoAnswer, QStringLiteral("LoanCallRunner.Run"), text);
    return true;
}

void RunUnheard(qlcLoan& loan, const std::function<void()>& member) {
    bool answered = true;
    (void)runBounded(
        [member] {
            member();
            return false;
        },
        false, answered);
    if (!answered)
        retire(loan);
}

}  // namespace LoanCallRunner
