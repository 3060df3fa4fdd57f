// A reader's hands over another program's windows, at a terminal with no window manager: the
// program runs as a process of its own, a window is ready when the X server shows it mapped, and
// the keys go at once, at a quick reader's pace (ten a second), through the X server to wherever
// the program has put the keyboard. Nothing here gives a window the focus.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <csignal>
#include <functional>
#include <optional>

#include <sys/types.h>

#include "XServerInput.h"

class ProgramWalk final {
public:
    static constexpr int kStepWaitMs = 60000;
    static constexpr int kKeyPaceMs = 100;

    // The pictures go to `pictures` as NN-step.png.
    ProgramWalk(XServerInput& x, qint64 pid, QString pictures)
        : x_(x), pid_(pid), pictures_(std::move(pictures)) {
        QDir old(pictures_);
        if (old.exists())
            for (const QString& picture : old.entryList({QStringLiteral("*.png")}, QDir::Files))
                old.remove(picture);
        QDir().mkpath(pictures_);
    }

    // The program's window on top, as the server shows it; none when it shows no window.
    std::optional<XServerInput::Shown> Top() {
        const QList<XServerInput::Shown> shown = x_.ShownWindowsOf(pid_);
        if (shown.isEmpty())
            return std::nullopt;
        return shown.last();
    }

    // Waits for a window on top of the program's that no step has had yet and that `ready`
    // takes. Nothing, with a failure added, when none comes in a minute.
    std::optional<XServerInput::Shown> New(
        const char* step, const std::function<bool(const XServerInput::Shown&)>& ready = {}) {
        return Wait(step, [&](const XServerInput::Shown& top) {
            return !had_.contains(top.id) && (!ready || ready(top));
        });
    }

    // Waits until the window `window` is on top of the program's again (the one over it gone).
    std::optional<XServerInput::Shown> Back(const char* step, unsigned long window) {
        return Wait(step, [window](const XServerInput::Shown& top) { return top.id == window; });
    }

    // The steps whose window the server showed before it had the keyboard.
    const QStringList& Early() const { return early_; }

    // Waits until the program shows no window; false, with a failure added, after a minute.
    bool Gone(const char* step) {
        QElapsedTimer clock;
        clock.start();
        while (!x_.ShownWindowsOf(pid_).isEmpty()) {
            if (clock.elapsed() > kStepWaitMs) {
                ADD_FAILURE() << "the program's windows stayed at step " << step;
                return false;
            }
            QTest::qWait(5);
        }
        return true;
    }

    // Presses `keys` (X key names; "a+b" holds a while pressing b; "type:text" types the text
    // key by key), the first at once, then ten a second. The picture of `window` as it then
    // stands is kept under `step`: just before the last key (what was typed shows), or after the
    // only one, so that the first key is never late for it. With QR_WALK_LOOK set (a person
    // looking at the windows, not a test) the keys wait until the window is drawn, and its
    // picture comes first.
    bool Keys(const XServerInput::Shown& window, const char* step, const QStringList& keys) {
        if (qEnvironmentVariableIsSet("QR_WALK_LOOK")) {
            QTest::qWait(700);
            (void)Picture(window, step);
        }
        QStringList strokes;
        for (const QString& key : keys) {
            if (key.startsWith(QLatin1String("type:"))) {
                for (const QChar c : key.mid(5))
                    strokes.append(QStringLiteral("type:") + c);
            } else {
                strokes.append(key);
            }
        }
        for (qsizetype i = 0; i < strokes.size(); ++i) {
            if (i > 0)
                QTest::qWait(kKeyPaceMs);
            if (i > 0 && i == strokes.size() - 1)
                (void)Picture(window, step);
            if (!Press(strokes[i])) {
                ADD_FAILURE() << "the X server's keyboard has no key " << strokes[i].toStdString();
                return false;
            }
        }
        if (strokes.size() <= 1)
            (void)Picture(window, step);
        return true;
    }

    // The same keys typed while the program reads nothing: it is stopped from before the first
    // until after the last, as a loaded machine may leave it, and goes on to find them all
    // waiting.
    bool KeysAhead(const XServerInput::Shown& window, const char* step, const QStringList& keys) {
        if (::kill(static_cast<pid_t>(pid_), SIGSTOP) != 0) {
            ADD_FAILURE() << "the program could not be stopped at step " << step;
            return false;
        }
        const bool typed = Keys(window, step, keys);
        // A question to the server, answered once it has taken every key before: the program
        // reads the first only after that.
        (void)x_.KeyboardWindow();
        if (::kill(static_cast<pid_t>(pid_), SIGCONT) != 0) {
            ADD_FAILURE() << "the program could not go on at step " << step;
            return false;
        }
        return typed;
    }

    // The window's picture as the screen shows it, kept as the next NN-name.png.
    QString Picture(const XServerInput::Shown& window, const char* name) {
        const QString file =
            pictures_ +
            QStringLiteral("/%1-%2.png").arg(++shots_, 2, 10, QChar(u'0')).arg(QLatin1String(name));
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen != nullptr)
            (void)screen
                ->grabWindow(0, window.rect.x(), window.rect.y(), window.rect.width(),
                             window.rect.height())
                .save(file, "PNG");
        return file;
    }

private:
    std::optional<XServerInput::Shown> Wait(
        const char* step, const std::function<bool(const XServerInput::Shown&)>& ready) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const std::optional<XServerInput::Shown> top = Top();
            if (top && ready(*top)) {
                had_.insert(top->id);
                // Noted, not failed: the program may still take the keys typed meanwhile.
                if (x_.KeyboardWindow() != top->id && !top->popup)
                    early_.append(QLatin1String(step));
                return top;
            }
            if (clock.elapsed() > kStepWaitMs) {
                std::string windows;
                for (const XServerInput::Shown& shown : x_.ShownWindowsOf(pid_))
                    windows +=
                        " " + std::to_string(shown.id) + " \"" + shown.title.toStdString() + "\"";
                ADD_FAILURE() << "no step " << step << " came; the program's windows, the lowest "
                              << "first:" << windows << "; the server's keys go to window "
                              << x_.KeyboardWindow();
                return std::nullopt;
            }
            QTest::qWait(2);
        }
    }

    bool Press(const QString& stroke) {
        if (stroke.startsWith(QLatin1String("type:")))
            return x_.Type(stroke.mid(5));
        const QStringList held = stroke.split(u'+');
        if (held.size() == 2)
            return x_.KeyWith(qPrintable(held[0]), qPrintable(held[1]));
        return x_.Key(qPrintable(stroke));
    }

    XServerInput& x_;
    qint64 pid_;
    QString pictures_;
    QSet<unsigned long> had_;
    QStringList early_;
    int shots_ = 0;
};
