/*
 * Asks which stacked connection to go back to, by filling a modal list and turning the pressed
 * button into a number. SelectKxr resets the answer to -1, shows the window and waits;
 * Command1_Click, called while it is up, stores the answer and hides the window, which lets
 * SelectKxr return it.
 */
#include "client/startup/KxrSelect.h"

#include <QCoreApplication>

#include "client/startup/KXRCONNECTION.h"
#include "client/startup/qlcModuleHook.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"

namespace {}

qint32 KxrSelect::SelectKxr(const KxRtxOle::Collection<std::shared_ptr<KXRCONNECTION>>& nestedKxr) {
    const QString source = QStringLiteral("KxrSelect.SelectKxr");
    selectedConnection_ = -1;
    port_.Clear();
    // The running session's record, the last, is not offered.
    const qint32 rows = nestedKxr.Count() - 1;
    // A stack of 3 gives 2 rows, for positions 1 and 2; a stack of 1 or 0 gives none, and then no
    // row is selected below either.
    for (qint32 i = 1; i <= rows; ++i) {
        const std::shared_ptr<KXRCONNECTION>* conn = nestedKxr.Item(i);
        if (conn == nullptr || *conn == nullptr) {
            Err::Raise(
                RunTime::ErrObjectNotSet, source,
                QCoreApplication::translate("KxrSelect", "Manca la connessione %1 della pila.")
                    .arg(i));
            DvRtxExtra::ErrorRecord(source);
            qlcModule::HookFlagsSet(globals_, 0);
            return -1;
        }
        port_.AddRow(i, (*conn)->Caption, (*conn)->Icon);
    }
    if (rows > 0)
        port_.SelectRow(1);
    qlcModule::HookFlagsSet(globals_, 3);
    port_.ShowModal();
    qlcModule::HookFlagsSet(globals_, 0);
    return selectedConnection_;
}

void KxrSelect::Command1_Click(qint32 index) {
    if (index == kButtonCloseAll)
        selectedConnection_ = 0;
    else if (index == kButtonOpen)
        // With no row selected the dialog has no answer yet: leave it as it is.
        selectedConnection_ =
            port_.SelectedPosition() > 0 ? port_.SelectedPosition() : selectedConnection_;
    port_.Hide();
}
