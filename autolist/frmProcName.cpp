/*
 * Keeps the item dialog's two boxes exclusive: each setter stores the state, then runs its box's
 * rule, which may call the other setter.
 */
#include "autolist/frmProcName.h"

void frmProcName::SetWaitChecked(bool checked) {
    if (waitChecked_ == checked)
        return;
    waitChecked_ = checked;
    chkWaitable_Click();
}

void frmProcName::SetExplorerChecked(bool checked) {
    // Without this test, checking the wait box would run chkExplorer_Click even when nothing
    // changed here.
    if (explorerChecked_ == checked)
        return;
    explorerChecked_ = checked;
    chkExplorer_Click();
}

void frmProcName::chkWaitable_Click() {
    if (waitChecked_) {
        SetExplorerChecked(false);
        explorerEnabled_ = false;
    } else {
        explorerEnabled_ = true;
    }
}

void frmProcName::chkExplorer_Click() {
    if (explorerChecked_) {
        SetWaitChecked(false);
        waitEnabled_ = false;
    } else {
        waitEnabled_ = true;
    }
}

QString frmProcName::CommandLineOf(const QString& program) {
    if (!program.contains(u' '))
        return program;
    return u'"' + program + u'"';
}
