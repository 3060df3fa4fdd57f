#pragma once

#include <QString>

// What the shut-down dialog shows; the widget view implements it, tests record it.
class ShutdownPort {
public:
    virtual ~ShutdownPort() = default;
    // Shows the three count-down labels ("Selezione automatica fra", the number, "secondi").
    virtual void CountShow() = 0;
    // The number label's text, repainted at once.
    virtual void CountSet(const QString& text) = 0;
    virtual void TimerStart() = 0;
    virtual void TimerStop() = 0;
    // The selected option: 0 shut down, 1 restart, 2 neither.
    virtual qint32 OptionSelected() const = 0;
    // Ends the window's modal show.
    virtual void Hide() = 0;
};

// The shut-down dialog: offers to shut down, restart or do neither and, with a count-down,
// applies the selected choice by itself when it runs out, so an unattended terminal shuts down.
// It only answers the flags; the caller acts on them.
class frmShutdown final {
public:
    // The answers, numbered as the system's exit flags.
    static constexpr qint32 EWX_NONE = 0;
    static constexpr qint32 EWX_SHUTDOWN = 1;
    static constexpr qint32 EWX_REBOOT = 2;
    static constexpr qint32 kMaxCount = 30;

    explicit frmShutdown(ShutdownPort& view) : view_(view) {}

    static QString Caption();

    // Prepares a count-down of `shutCount` seconds (none at 0); the view then shows the window
    // modally until Hide, and ExitFlags is the answer.
    void Prepare(qint32 shutCount);
    void Command1_Click();
    void Timer1_Timer();

    qint32 SecondsLeft = 0;
    qint32 ExitFlags = EWX_NONE;

private:
    ShutdownPort& view_;
};
