/*
 * Shows a SetSaveFrm as a dialog and leaves every decision to it. The form's values fill the
 * controls once, in the constructor; before a button's action runs, takeTexts copies what was
 * typed back into the form. After OK or Annulla the form's `Visible` tells whether the dialog
 * closes or stays open for another try.
 */
#include "client/output/views/SetSaveFrmView.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "client/output/SetSaveFrm.h"
#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/ConfinedFileDialog.h"
#include "platform/ui/widgets/DialogButtonRow.h"
#include "platform/ui/widgets/ScreenPlace.h"

SetSaveFrmView::SetSaveFrmView(SetSaveFrm& form, QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      form_(form) {
    setObjectName(QStringLiteral("SetSaveFrm"));
    setWindowTitle(form_.Caption);
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Nome:"), this), 0, 0);
    txtName_ = new QLineEdit(form_.TxtName, this);
    txtName_->setObjectName(QStringLiteral("txtName"));
    txtName_->setMaxLength(SetSaveFrm::kNameMax);
    txtName_->setEnabled(form_.TxtNameEnabled);
    txtName_->setMinimumWidth(320);
    grid->addWidget(txtName_, 0, 1);
    auto* browse = new QPushButton(tr("S&foglia"), this);
    browse->setObjectName(QStringLiteral("cmdBrowse"));
    browse->setAutoDefault(false);
    browse->setEnabled(form_.BrowseEnabled);
    grid->addWidget(browse, 0, 2);
    auto* lblDesc = new QLabel(tr("Descrizione:"), this);
    lblDesc->setObjectName(QStringLiteral("lblDesc"));
    txtDesc_ = new QLineEdit(form_.TxtDesc, this);
    txtDesc_->setObjectName(QStringLiteral("txtDesc"));
    txtDesc_->setMaxLength(SetSaveFrm::kDescMax);
    lblDesc->setVisible(form_.DescVisible);
    txtDesc_->setVisible(form_.DescVisible);
    grid->addWidget(lblDesc, 1, 0);
    grid->addWidget(txtDesc_, 1, 1, 1, 2);
    grid->addLayout(
        DialogButtonRow(*this, {tr("&OK"), tr("&Annulla")}, [this](int i) { click(i); }), 2, 0, 1,
        3);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The form must have the typed texts before it browses: its name is written back below,
        // and an old one would replace what the reader typed.
        takeTexts();
        form_.CmdBrowseClick();
        txtName_->setText(form_.TxtName);
    });
    if (form_.InitialFocus == 0) {
        txtName_->setFocus();
    } else if (form_.InitialFocus == 1) {
        txtDesc_->setFocus();
        txtDesc_->selectAll();
    }
    adjustSize();
    // Fixed only after the description row is shown or hidden, so that a hidden row takes no room.
    setFixedSize(sizeHint());
    // Centred on the screen.
    ScreenPlace::Centre(*this);
}

bool SetSaveFrmView::ShowModal(SetSaveFrm& form, QWidget* parent) {
    SetSaveFrmView view(form, parent);
    (void)AnsweredDialog::Exec(view);
    // The result is the same for OK and Annulla; the texts are left in `form`.
    return false;
}

std::optional<QString> SetSaveFrmView::ChooseFile(QWidget* parent, const QString& title, bool read,
                                                  const QString& filter, const QString& folder,
                                                  const QString& language) {
    // The name dialog asks about an existing file itself.
    return ConfinedFileDialog::Choose(
        parent, title, read ? ConfinedFileDialog::Purpose::Open : ConfinedFileDialog::Purpose::Save,
        {folder}, language, SetSaveFrm::DialogFilter(filter));
}

void SetSaveFrmView::takeTexts() {
    form_.TxtName = txtName_->text();
    form_.TxtDesc = txtDesc_->text();
}

// Esc and the title bar's close button come here. The form is told, but its answer is ignored and
// the typed texts are not taken over.
void SetSaveFrmView::reject() {
    (void)form_.QueryUnload(false);
    QDialog::reject();
}

void SetSaveFrmView::click(qint32 index) {
    takeTexts();
    form_.Command1Click(index);
    // done goes past reject, so QueryUnload is not called after a button has already settled the
    // matter.
    if (!form_.Visible)
        done(index == 0 ? QDialog::Accepted : QDialog::Rejected);
}
