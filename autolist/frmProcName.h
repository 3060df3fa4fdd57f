#pragma once

#include <QString>

// The item dialog's state and its box rules, apart from any window: the name and command texts
// and the two check boxes. A box that becomes checked unchecks and disables the other; one that
// becomes unchecked enables the other. As with the dialog's own boxes, setting a box to the state
// it already has changes nothing else.
class frmProcName final {
public:
    QString txtName;
    QString txtCmdLine;

    bool WaitChecked() const { return waitChecked_; }
    bool WaitEnabled() const { return waitEnabled_; }
    bool ExplorerChecked() const { return explorerChecked_; }
    bool ExplorerEnabled() const { return explorerEnabled_; }

    void SetWaitChecked(bool checked);
    void SetExplorerChecked(bool checked);
    void SetWaitEnabled(bool enabled) { waitEnabled_ = enabled; }
    void SetExplorerEnabled(bool enabled) { explorerEnabled_ = enabled; }

    // The command-line text for a program chosen with "Sfoglia": a path with a blank in double
    // quotes, as the shell reads the program of a command line up to its first blank.
    static QString CommandLineOf(const QString& program);

    // The rules, run after a box changed (by the user or by the setters above).
    void chkWaitable_Click();
    void chkExplorer_Click();

private:
    bool waitChecked_ = false;
    bool waitEnabled_ = true;
    bool explorerChecked_ = false;
    bool explorerEnabled_ = true;
};
