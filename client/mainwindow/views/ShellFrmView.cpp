/*
 * Builds the run dialog and carries values between its widgets and the form that decides what
 * happens. ShowModal binds a form for the length of one modal run, and the button and list
 * handlers do nothing without one. Each user action first copies the widgets into the form, then
 * calls its handler; browsing and choosing a program also copy the form back into the widgets.
 */
#include "client/mainwindow/views/ShellFrmView.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/ConfinedFileDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ShellFrmView::ShellFrmView(QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      exeName_(new QComboBox(this)),
      parms_(new QLineEdit(this)),
      path_(new QLineEdit(this)),
      action_(new QComboBox(this)) {
    setObjectName(QStringLiteral("ShellFrm"));
    setWindowTitle(QStringLiteral("Esegui"));
    setModal(true);
    exeName_->setObjectName(QStringLiteral("cmbExeName"));
    exeName_->setEditable(true);
    // Typed text stays out of the list, so the indexes passed to cmbExeName_Click keep matching
    // ProgramList.
    exeName_->setInsertPolicy(QComboBox::NoInsert);
    exeName_->setMinimumContentsLength(40);
    parms_->setObjectName(QStringLiteral("txtParms"));
    path_->setObjectName(QStringLiteral("txtPath"));
    action_->setObjectName(QStringLiteral("lstAction"));
    action_->addItems(ShellFrm::Verbs());
    auto* browse = new QPushButton(QStringLiteral("S&foglia"), this);
    browse->setObjectName(QStringLiteral("cmdBrowse"));

    auto* program = new QHBoxLayout;
    program->addWidget(exeName_, 1);
    program->addWidget(browse);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("File"), program);
    fields->addRow(QStringLiteral("Parametri"), parms_);
    fields->addRow(QStringLiteral("Directory"), path_);
    fields->addRow(QStringLiteral("Azione"), action_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* run = buttons->addButton(QStringLiteral("&Esegui"), QDialogButtonBox::AcceptRole);
    run->setObjectName(QStringLiteral("Command1_0"));
    run->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Annu&lla"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Command1_1"));

    connect(run, &QPushButton::clicked, this, [this] { click(ShellFrm::kButtonRun); });
    connect(cancel, &QPushButton::clicked, this, [this] { click(ShellFrm::kButtonCancel); });
    connect(browse, &QPushButton::clicked, this, [this] {
        if (form_ == nullptr)
            return;
        // Without this, the Refresh below would overwrite what the user has typed with the form's
        // older values.
        collect();
        form_->cmdBrowse_Click();
        Refresh(*form_);
    });
    // The activated signal comes from a user's choice only, so filling the list or setting its
    // text in code does not call the form.
    connect(exeName_, &QComboBox::activated, this, [this](int index) {
        if (form_ == nullptr)
            return;
        collect();
        form_->cmbExeName_Click(index);
        Refresh(*form_);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ShellFrmView::ShowModal(ShellFrm& form) {
    form_ = &form;
    exeName_->clear();
    exeName_->addItems(form.ProgramList);
    // Comes after the list is filled, because adding items to an empty combo box selects the first
    // one and would replace the form's ExeName.
    Refresh(form);
    (void)AnsweredDialog::Exec(*this);
    form_ = nullptr;
}

// Ends the dialog through done, not reject, which would call the form's Command1_Click again while
// one is bound.
void ShellFrmView::Hide() {
    done(QDialog::Accepted);
}

void ShellFrmView::Refresh(const ShellFrm& form) {
    exeName_->setEditText(form.ExeName);
    parms_->setText(form.Parms);
    path_->setText(form.Path);
    action_->setCurrentIndex(form.Action);
}

// A cancelled choice gives an empty string.
QString ShellFrmView::BrowseProgram() {
    // Programs of the configured folders only: the folder the form offers, the programs' and the
    // system's.
    return ConfinedFileDialog::Choose(
               this, QStringLiteral("Esegui"), ConfinedFileDialog::Purpose::Open,
               {path_->text(), KxRtxOle::Utility::ProgramsDir(), KxRtxOle::Utility::SystemDir()},
               {}, QStringLiteral("Programmi (*)"))
        .value_or(QString());
}

// With a form bound, the dialog does not close itself: the form gets the cancel and the widgets'
// texts are not collected.
void ShellFrmView::reject() {
    if (form_ != nullptr)
        form_->Command1_Click(ShellFrm::kButtonCancel);
    else
        QDialog::reject();
}

void ShellFrmView::collect() {
    form_->ExeName = exeName_->currentText();
    form_->Parms = parms_->text();
    form_->Path = path_->text();
    // With nothing selected the index is -1, which becomes 0, the first verb.
    form_->Action = std::max(action_->currentIndex(), 0);
}

void ShellFrmView::click(qint32 index) {
    if (form_ == nullptr)
        return;
    collect();
    (void)form_->Command1_Click(index);
}
