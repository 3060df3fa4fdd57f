#pragma once

#include <QString>
#include <QStringList>

// The shell's windows as its start-up uses them; the widget layer implements them, tests fake
// them.
class ShellWindows {
public:
    virtual ~ShellWindows() = default;
    // Loads the runner window with the lines, runs it and returns when the run is over.
    virtual void AutoRunStart(const QStringList& lines) = 0;
    // The shut-down dialog with a count-down of `shutCount` seconds (0 to 30): the exit flags,
    // 1 shut down, 2 restart, 0 neither.
    virtual qint32 ShutDown(qint32 shutCount) = 0;
    // Shows the alert window with the text for three seconds; returns when it has closed.
    virtual void ShowAlert(const QString& text) = 0;
    virtual void AlertUnload() = 0;
};
