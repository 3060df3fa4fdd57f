// Keys pressed as a person presses them: the display server's own key events (xdotool, through
// XTest), one step after another, each step waiting for the dialog it expects on the screen as the
// X server shows it and typing at once. The keys go wherever the program has put the keyboard,
// or, for a program that places none on a display without a window manager, to the dialog's
// window, given the input focus first. Needs a display server (the gui tests' own Xvfb) and
// xdotool.
#pragma once

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>

#include "XServerInput.h"

// One step: when `ready` holds for the modal window on top, its picture is kept, `look` reads
// it, and the display server presses `keys` there (xdotool words: "key Return", "type name").
struct KeyStep {
    const char* name;
    std::function<bool(QWidget* modal)> ready;
    QStringList keys;
    std::function<void(QWidget& modal)> look = {};
};

class KeyWalker final {
public:
    // Who gives the dialog on top the keyboard.
    enum class Keyboard { GivenByTheProgram, GivenToTheDialog };

    // The pictures go to `pictures` as NN-name.png.
    KeyWalker(QList<KeyStep> steps, QString pictures,
              Keyboard keyboard = Keyboard::GivenToTheDialog)
        : steps_(std::move(steps)), pictures_(std::move(pictures)), keyboard_(keyboard) {
        QDir().mkpath(pictures_);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(50);
    }
    ~KeyWalker() {
        timer_.stop();
        if (typist_.state() != QProcess::NotRunning) {
            typist_.kill();
            typist_.waitForFinished();
        }
    }
    KeyWalker(const KeyWalker&) = delete;
    KeyWalker& operator=(const KeyWalker&) = delete;

    bool Done() const {
        return next_ >= steps_.size() && pending_.isEmpty() &&
               typist_.state() == QProcess::NotRunning;
    }
    // The step waited for, for a failure's message.
    QString Waiting() const {
        return next_ < steps_.size() ? QLatin1String(steps_.at(next_).name) : QStringLiteral("-");
    }

private:
    void Tick() {
        if (busy_ || typist_.state() != QProcess::NotRunning)
            return;
        if (!pending_.isEmpty()) {
            typist_.start(QStringLiteral("xdotool"), pending_.takeFirst());
            return;
        }
        if (next_ >= steps_.size())
            return;
        QWidget* modal = QApplication::activeModalWidget();
        const KeyStep& step = steps_.at(next_);
        if (modal == nullptr || !modal->isVisible() || modal->internalWinId() == 0 ||
            !x_.OnScreen(modal->internalWinId()) || !step.ready(modal))
            return;
        busy_ = true;
        // The window drawn as the reader sees it before the keys.
        (void)modal->grab().save(pictures_ + QStringLiteral("/%1-%2.png")
                                                 .arg(next_ + 1, 2, 10, QChar(u'0'))
                                                 .arg(QLatin1String(step.name)),
                                 "PNG");
        if (step.look)
            step.look(*modal);
        // One command of xdotool for each group of words ("type" takes every word after it).
        const QStringList focus =
            keyboard_ == Keyboard::GivenToTheDialog
                ? QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                              QString::number(modal->winId())}
                : QStringList{};
        for (const QString& words : step.keys)
            pending_.append(focus + words.split(u' '));
        ++next_;
        busy_ = false;
    }

    QList<KeyStep> steps_;
    QString pictures_;
    Keyboard keyboard_;
    qsizetype next_ = 0;
    QList<QStringList> pending_;
    QProcess typist_;
    QTimer timer_;
    XServerInput x_;
    bool busy_ = false;
};
