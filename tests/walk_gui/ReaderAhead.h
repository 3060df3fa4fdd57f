// The reader's hands apart from the program: a thread of their own, with a connection of their
// own to the X server, so that they click and type at a reader's pace (ten keys a second)
// whatever the program is doing, as a reader who types ahead does: the action first (a click or
// a key), then the keys, each a tenth of a second after the one before, never waiting for what
// the program shows. Meanwhile they watch the screen for the program's next window and note when
// the server first showed it, counted from the action.
#pragma once

#include <QCoreApplication>
#include <QPoint>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "KeyboardWalk.h"
#include "XServerInput.h"

class ReaderAhead final {
public:
    // The action, on the hands' own connection.
    using Action = std::function<bool(XServerInput& x)>;

    // A click of the left button at `global` (screen pixels).
    static Action ClickAt(QPoint global) {
        return [global](XServerInput& x) {
            x.ClickAt(global);
            return true;
        };
    }

    // The first key `firstKeyMs` after the action, the next each a tenth of a second later.
    ReaderAhead(Action action, QStringList keys, int firstKeyMs = kKeyPaceMs)
        : action_(std::move(action)), keys_(std::move(keys)), firstKeyMs_(firstKeyMs) {
        const qint64 pid = QCoreApplication::applicationPid();
        if (!x_.Available()) {
            failed_ = true;
            done_ = true;
            return;
        }
        for (const XServerInput::Shown& shown : x_.ShownWindowsOf(pid))
            before_.insert(shown.id);
        thread_ = std::thread([this, pid] { Run(pid); });
    }
    ~ReaderAhead() {
        if (thread_.joinable())
            thread_.join();
    }
    ReaderAhead(const ReaderAhead&) = delete;
    ReaderAhead& operator=(const ReaderAhead&) = delete;

    // Every key pressed.
    bool Done() const { return done_; }
    bool Failed() const { return failed_; }
    // From the action to the program's next window on the screen; -1 while none has come.
    qint64 WindowShownMs() const { return shownMs_; }
    // The hands look for the window no more once their keys are typed (it came and went).
    void StopLooking() { stopLooking_ = true; }

private:
    void Run(qint64 pid) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const auto since = [&start] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                .count();
        };
        if (!action_(x_))
            failed_ = true;
        // A few seconds past the last key for the window, at most.
        const qint64 end = static_cast<qint64>(keys_.size() + 1) * kKeyPaceMs + 5000;
        qsizetype next = 0;
        while (next < keys_.size() || (shownMs_ < 0 && since() < end && !stopLooking_)) {
            if (shownMs_ < 0) {
                for (const XServerInput::Shown& shown : x_.ShownWindowsOf(pid)) {
                    if (!before_.contains(shown.id) && !shown.popup) {
                        shownMs_ = since();
                        break;
                    }
                }
            }
            if (next < keys_.size() && since() >= firstKeyMs_ + next * kKeyPaceMs) {
                if (!PressNamed(x_, keys_.at(next)))
                    failed_ = true;
                if (++next == keys_.size())
                    done_ = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        done_ = true;
    }

    XServerInput x_;
    Action action_;
    QStringList keys_;
    int firstKeyMs_;
    QSet<unsigned long> before_;
    std::atomic<bool> done_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> stopLooking_{false};
    std::atomic<qint64> shownMs_{-1};
    std::thread thread_;
};
