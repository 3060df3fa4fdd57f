/*
 * Builds the wait dialog and ties it to its owner window while it is up. The first showing hands
 * ownerHwnd_ to SetOwnerWindow, which leaves the previous owner's handle in it, and closing hands
 * that value back.
 */
#include "setupactions/views/frmDialogView.h"

#include <QCloseEvent>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include "setupactions/views/modPelRun.h"

frmDialogView::frmDialogView(qint64 ownerHwnd, QWidget* parent)
    : QDialog(parent), ownerHwnd_(ownerHwnd) {
    setObjectName(QStringLiteral("frmDialog"));
    setModal(false);
    // No close box: the action closes it when its work is done.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    label1_ = new QLabel(QStringLiteral("Copia dei file in corso..."), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setAlignment(Qt::AlignCenter);
    layout->addWidget(label1_);
    layout->setContentsMargins(24, 20, 24, 20);
    setMinimumWidth(320);
}

QString frmDialogView::LabelText() const {
    return label1_->text();
}

void frmDialogView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A second swap on a later showing would undo the first, as ownerHwnd_ may hold the previous
    // owner by then.
    if (activated_)
        return;
    activated_ = true;
    modPelRun::SetOwnerWindow(*this, ownerHwnd_);
}

void frmDialogView::closeEvent(QCloseEvent* event) {
    modPelRun::SetOwnerWindow(*this, ownerHwnd_);
    event->accept();
}
