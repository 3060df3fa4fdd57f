/*
 * Draws the browser set-up dialog over a frmIE, which takes the decisions. A button press copies
 * the path box into the form and asks the form whether to hide; only then is the owner given back
 * and the dialog ended with a result. Esc takes the same route as "Non installare". The form is
 * held by reference and must outlive the view.
 */
#include "setupactions/views/frmIEView.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/rtx/UtilityFiles.h"
#include "platform/ui/widgets/ConfinedFileDialog.h"
#include "setupactions/frmIE.h"
#include "setupactions/views/modPelRun.h"

frmIEView::frmIEView(frmIE& form, QWidget* parent) : HiddenOnAnswer<QDialog>(parent), form_(form) {
    setObjectName(QStringLiteral("frmIE"));
    setWindowTitle(form_.Caption);
    setModal(true);

    lblMsg_ = new QLabel(
        QStringLiteral("Per eseguire l'installazione di Internet Explorer selezionare il percorso "
                       "per la procedura di setup e quindi premere il pulsante 'Installa'."),
        this);
    lblMsg_->setWordWrap(true);
    txtPath_ = new QLineEdit(form_.Path, this);
    txtPath_->setObjectName(QStringLiteral("txtPath"));
    cmdPath_ = new QPushButton(QStringLiteral("Sfoglia"), this);
    cmdPath_->setObjectName(QStringLiteral("cmdPath"));
    command1_[0] = new QPushButton(QStringLiteral("Installa"), this);
    command1_[1] = new QPushButton(QStringLiteral("Non installare"), this);
    // Enter in the path box therefore presses "Installa".
    command1_[0]->setDefault(true);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(txtPath_, 1);
    pathRow->addWidget(cmdPath_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(command1_[0]);
    buttons->addWidget(command1_[1]);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMsg_);
    layout->addLayout(pathRow);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    connect(cmdPath_, &QPushButton::clicked, this, &frmIEView::cmdPath_Click);
    connect(command1_[0], &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(command1_[1], &QPushButton::clicked, this, [this] { Command1_Click(1); });
}

void frmIEView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (activated_)
        return;
    activated_ = true;
    // From here on form_.OwnerHwnd may hold the previous owner's handle, no longer the one the
    // caller set; activated_ keeps a later showing from swapping them again.
    modPelRun::SetOwnerWindow(*this, form_.OwnerHwnd);
}

void frmIEView::closeEvent(QCloseEvent* event) {
    // The close box counts as "Non installare".
    modPelRun::SetOwnerWindow(*this, form_.OwnerHwnd);
    event->accept();
}

// QDialog calls this on Esc. Going through Command1_Click clears the answer and gives the owner
// back before the dialog ends, which the base version would not do.
void frmIEView::reject() {
    Command1_Click(1);
}

void frmIEView::cmdPath_Click() {
    // The setup is looked for where it was offered and among the installed programs.
    const QString chosen =
        ConfinedFileDialog::Choose(
            this, QStringLiteral("Ricerca setup"), ConfinedFileDialog::Purpose::Open,
            {QFileInfo(txtPath_->text()).absolutePath(), KxRtxOle::Utility::ProgramsDir()}, {},
            QStringLiteral("Programmi (*);;Tutti i file (*)"))
            .value_or(QString());
    // A cancelled choice comes back empty and leaves the typed path alone.
    if (!chosen.isEmpty())
        txtPath_->setText(chosen);
}

void frmIEView::Command1_Click(qint32 index) {
    // Copied first because the form checks its own Path, not the box. The text stays in the form
    // even when the start fails.
    form_.Path = txtPath_->text();
    if (form_.Command1_Click(index)) {
        modPelRun::SetOwnerWindow(*this, form_.OwnerHwnd);
        hide();
        // Reached only when the form agrees to hide; after a failed start the dialog stays up with
        // its owner unchanged.
        done(index == 0 ? Accepted : Rejected);
    }
}
