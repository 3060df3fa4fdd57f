#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// What the runner window shows; the widget view implements it, tests record it.
class AutoRunPort {
public:
    virtual ~AutoRunPort() = default;
    // The count-down label's text, repainted at once; hidden when the run begins.
    virtual void CounterShow(const QString& text) = 0;
    virtual void CounterHide() = 0;
    virtual void TimerStop() = 0;
    // Selects a line of the list and shows its check mark.
    virtual void LineSelect(qsizetype line, bool ticked) = 0;
    virtual void AskCaptionSet(const QString& caption) = 0;
    // Lets waiting window events run, so that button presses take effect between entries.
    virtual void EventsPump() = 0;
    // Ends the window's modal show.
    virtual void Hide() = 0;
};

// The autorun runner: shows the list, counts five seconds down during which the reader may ask
// to be asked before each program or interrupt, then starts the entries in order, waiting for
// those of type "KXW". Lines that are not entries of a known type are ticked and skipped; an
// entry that cannot be started is reported and the run goes on.
class AutoRunFrm final {
public:
    static constexpr qint32 kCountDown = 5;

    explicit AutoRunFrm(AutoRunPort& view) : view_(view) {}

    static QString Caption();
    static QString Prompt();
    static QString AskCaption(bool askEach);
    static QString InterruptCaption();

    void AddLine(const QString& line);
    // Prepares the count-down; the view then shows the window modally until Hide.
    void Start();
    void Timer1_Timer();
    // 0: ask before each program (toggles); 1: interrupt, after the reader confirms.
    void Command1_Click(qint32 index);

    QStringList Lines;     // List1, one line per entry
    QVector<bool> Ticked;  // the check marks of List1
    qint32 SecondsLeft = 0;
    bool Running = false;
    bool AskEach = false;

private:
    void Execute();

    AutoRunPort& view_;
};
