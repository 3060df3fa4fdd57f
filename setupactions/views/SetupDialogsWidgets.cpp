/*
 * Puts the setup actions' dialogs on screen as Qt widgets. The wait dialog outlives the call that
 * shows it and is closed by WaitUnload, by the next WaitShow or by the destructor, whereas the
 * browser dialog lives only for its modal call.
 */
#include "setupactions/views/SetupDialogsWidgets.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/ui/widgets/AnsweredDialog.h"
#include "setupactions/frmIE.h"
#include "setupactions/views/frmDialogView.h"
#include "setupactions/views/frmIEView.h"

SetupDialogsWidgets::~SetupDialogsWidgets() {
    WaitUnload();
}

void SetupDialogsWidgets::WaitShow(const QString& caption, qint64 ownerHwnd) {
    WaitUnload();
    wait_ = new frmDialogView(ownerHwnd);
    wait_->setAttribute(Qt::WA_DeleteOnClose);
    wait_->setWindowTitle(caption);
    wait_->show();
    // The work that follows runs without the event loop: the dialog is drawn now or never.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SetupDialogsWidgets::WaitUnload() {
    if (wait_ == nullptr)
        return;
    // The member is cleared before closing, so a call to WaitUnload made during close() finds
    // nothing to do.
    frmDialogView* dialog = wait_;
    wait_ = nullptr;
    dialog->close();  // deletes it
}

void SetupDialogsWidgets::IeShowModal(frmIE& form) {
    frmIEView view(form);
    (void)AnsweredDialog::Exec(view);
}
