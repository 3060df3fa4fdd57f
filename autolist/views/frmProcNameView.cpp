/*
 * Presents a frmProcName as a modal dialog and carries the user's input back into it. The two
 * texts are copied into the edit fields once, when the dialog is built, and copied back when OK or
 * Annulla is pressed. The check boxes take another path: each click goes straight to the state,
 * and both boxes are then redrawn from what the state answers. The state is held by reference, so
 * it must outlive the dialog.
 */
#include "autolist/views/frmProcNameView.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "autolist/frmProcName.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/ui/widgets/ConfinedFileDialog.h"

frmProcNameView::frmProcNameView(frmProcName& state, QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state) {
    setObjectName(QStringLiteral("frmProcName"));
    setWindowTitle(QStringLiteral("Programma"));
    setModal(true);

    auto* grid = new QGridLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("Nome:"), this);
    txtName_ = new QLineEdit(state_.txtName, this);
    txtName_->setObjectName(QStringLiteral("txtName"));
    auto* cmdLabel = new QLabel(QStringLiteral("Programma:"), this);
    txtCmdLine_ = new QLineEdit(state_.txtCmdLine, this);
    txtCmdLine_->setObjectName(QStringLiteral("txtCmdLine"));
    txtCmdLine_->setMinimumWidth(320);
    auto* browse = new QPushButton(QStringLiteral("S&foglia"), this);
    browse->setObjectName(QStringLiteral("cmdBrowse"));
    // Push buttons in a QDialog are auto-default, so a focused one would take over Enter; with
    // this off, Enter stays with OK.
    browse->setAutoDefault(false);
    chkWaitable_ = new QCheckBox(QStringLiteral("Attendi fine esecuzione"), this);
    chkWaitable_->setObjectName(QStringLiteral("chkWaitable"));
    chkExplorer_ = new QCheckBox(QStringLiteral("Eseguibile da Explorer"), this);
    chkExplorer_->setObjectName(QStringLiteral("chkExplorer"));
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("Command1_0"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command1_1"));
    cancel->setAutoDefault(false);

    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(txtName_, 0, 1, 1, 2);
    grid->addWidget(cmdLabel, 1, 0);
    grid->addWidget(txtCmdLine_, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->addWidget(chkWaitable_, 2, 1, 1, 2);
    grid->addWidget(chkExplorer_, 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 3);
    // Ties the dialog to the layout's size hint, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The signal is clicked, not toggled: setChecked in ShowState does not emit it, so redrawing
    // the boxes never calls back into the state.
    connect(chkWaitable_, &QCheckBox::clicked, this, [this](bool checked) {
        state_.SetWaitChecked(checked);
        ShowState();
    });
    connect(chkExplorer_, &QCheckBox::clicked, this, [this](bool checked) {
        state_.SetExplorerChecked(checked);
        ShowState();
    });
    connect(browse, &QPushButton::clicked, this, &frmProcNameView::cmdBrowse_Click);
    connect(ok, &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { Command1_Click(1); });
    ShowState();
}

// Redraws both boxes whichever was clicked, because the state may change or lock one as a result
// of the other.
void frmProcNameView::ShowState() {
    chkWaitable_->setChecked(state_.WaitChecked());
    chkWaitable_->setEnabled(state_.WaitEnabled());
    chkExplorer_->setChecked(state_.ExplorerChecked());
    chkExplorer_->setEnabled(state_.ExplorerEnabled());
}

// Changes only the edit field; the state gets the new command line when a button closes the
// dialog. A cancelled chooser yields an empty string and leaves the field as it was.
void frmProcNameView::cmdBrowse_Click() {
    // Programs of this desktop carry no extension of their own.
    const QString file =
        ConfinedFileDialog::Choose(
            this, QStringLiteral("Programma"), ConfinedFileDialog::Purpose::Open,
            {KxRtxOle::Utility::ProgramsDir(), KxRtxOle::Utility::SystemDir(), QDir::homePath()},
            {}, QStringLiteral("Programmi (*);;Script (*.sh);;Tutti i file (*)"))
            .value_or(QString());
    if (!file.isEmpty())
        txtCmdLine_->setText(frmProcName::CommandLineOf(file));
}

// Index 0 is OK, anything else Annulla. Both write the texts to the state before closing, so the
// caller must tell them apart by the dialog's result.
void frmProcNameView::Command1_Click(int index) {
    state_.txtName = txtName_->text();
    state_.txtCmdLine = txtCmdLine_->text();
    if (index == 0)
        accept();
    else
        reject();
}
