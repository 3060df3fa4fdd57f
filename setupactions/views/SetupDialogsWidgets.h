/*
 * Declares the Qt implementation of SetupDialogs, which holds at most one wait dialog.
 */
#pragma once

#include <QPointer>

#include "setupactions/SetupDialogs.h"

class frmDialogView;

// The setup actions' windows as Qt widgets.
class SetupDialogsWidgets final : public SetupDialogs {
public:
    SetupDialogsWidgets() = default;
    ~SetupDialogsWidgets() override;

    void WaitShow(const QString& caption, qint64 ownerHwnd) override;
    void WaitUnload() override;
    void IeShowModal(frmIE& form) override;

private:
    // Turns null by itself when the dialog is deleted on closing.
    QPointer<frmDialogView> wait_;
};
