// The reader's hands over the windows the program shows, at a terminal with no window manager:
// a window is ready when the X server shows it mapped, whatever the program has heard of it yet,
// and the keys go at once, at a quick reader's pace, through the X server to wherever the program
// has put the keyboard. Nothing here gives a window or a widget the focus.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "KeyboardWalk.h"
#include "XServerInput.h"

// The window over the frame, once the X server shows it: the reader acts as soon as they see
// it, whether or not the program has heard yet that it is on the screen. Null when none is.
inline QWidget* ModalOnScreen(XServerInput& x) {
    QWidget* shown = QApplication::activeModalWidget();
    return shown != nullptr && shown->isVisible() && shown->internalWinId() != 0 &&
                   x.OnScreen(shown->internalWinId())
               ? shown
               : nullptr;
}

// A command link on the first page just before its search box, as a registry's page may have
// it; whether the page has the box.
inline bool LinkBeforeBox(MainFrmView& main, const char* href) {
    return PageCall(main,
                    QStringLiteral("var q=document.getElementById('QUICK');if(!q)return false;"
                                   "var l=document.createElement('a');l.setAttribute('href',a);"
                                   "l.textContent=a;q.parentNode.insertBefore(l,q);return true;"),
                    QLatin1String(href))
        .toBool();
}

// One step of the reader's over the windows: once the window on top, as the X server shows it,
// is `ready`, its picture is kept, `look` reads it, and `keys` are pressed (X key names; "a+b"
// holds a while pressing b; `keysOf`, when given, gives them from the window). A step whose
// `last` says no comes again once `ready` holds anew: a window's own steps, each told from the
// one before by what the window shows.
struct WindowStep {
    const char* name;
    std::function<bool(QWidget& shown)> ready;
    QStringList keys;
    std::function<void(QWidget& shown)> look = {};
    std::function<QStringList(QWidget& shown)> keysOf = {};
    std::function<bool(QWidget& shown)> last = {};
};

// The steps in turn, from a timer of their own, so that they go on while the program waits in a
// window's loop. A step that never comes within a minute is a failure: the window on top is
// closed, so that the walk goes on to fail.
class WindowSteps final {
public:
    static constexpr int kStepWaitMs = 60000;

    WindowSteps(XServerInput& x, QList<WindowStep> steps, QString pictures)
        : x_(x), steps_(std::move(steps)), pictures_(std::move(pictures)) {
        QDir().mkpath(pictures_);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(20);
        clock_.start();
    }
    WindowSteps(const WindowSteps&) = delete;
    WindowSteps& operator=(const WindowSteps&) = delete;

    bool Done() const { return next_ >= steps_.size() && pending_.isEmpty(); }
    // The step waited for, for a failure's message.
    QString Waiting() const {
        return next_ < steps_.size() ? QLatin1String(steps_.at(next_).name) : QStringLiteral("-");
    }
    bool Failed() const { return failed_; }

private:
    void Tick() {
        if (!pending_.isEmpty()) {
            // Ten keys a second, whatever the program does meanwhile.
            if (paced_.isValid() && paced_.elapsed() < kKeyPaceMs)
                return;
            paced_.start();
            Press(pending_.takeFirst());
            return;
        }
        if (next_ >= steps_.size())
            return;
        QWidget* shown = ModalOnScreen(x_);
        const WindowStep& step = steps_.at(next_);
        if (shown == nullptr || !step.ready(*shown)) {
            if (clock_.elapsed() > kStepWaitMs) {
                ADD_FAILURE() << "no step " << step.name << " came; on the screen: "
                              << (shown != nullptr ? shown->metaObject()->className() : "none")
                              << "; " << WindowWithKeyboard() << "; the server's keys go to "
                              << x_.KeyboardWindow();
                failed_ = true;
                next_ = steps_.size();
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
            }
            return;
        }
        // Drawn as it shows (no wait: the keys go as soon as the reader sees the window).
        (void)shown->grab().save(pictures_ + QStringLiteral("/%1-%2.png")
                                                 .arg(++shots_, 2, 10, QChar(u'0'))
                                                 .arg(QLatin1String(step.name)),
                                 "PNG");
        if (step.look)
            step.look(*shown);
        pending_ = step.keysOf ? step.keysOf(*shown) : step.keys;
        if (!step.last || step.last(*shown))
            ++next_;
        clock_.restart();
        paced_.invalidate();
        Tick();
    }
    void Press(const QString& keys) {
        if (!PressNamed(x_, keys)) {
            ADD_FAILURE() << "the X server's keyboard has no key " << keys.toStdString();
            failed_ = true;
        }
    }

    XServerInput& x_;
    QList<WindowStep> steps_;
    QString pictures_;
    qsizetype next_ = 0;
    QStringList pending_;
    QTimer timer_;
    QElapsedTimer clock_;
    QElapsedTimer paced_;
    int shots_ = 0;
    bool failed_ = false;
};
