/*
 * Builds the client set-up dialog and connects it to the session's registry. Install hands over
 * two separate handlers: Dialog reads the settings, shows them and keeps the accepted choice in
 * the logon, while the second passes a logon to ClientSetupForm::Save. Fill and Chosen carry the
 * values between the form and the three fields.
 */
#include "client/startup/views/ClientSetupView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/session/Logon.h"
#include "platform/session/Registry.h"
#include "platform/ui/widgets/AnsweredDialog.h"

ClientSetupView::ClientSetupView(QWidget* parent)
    : HiddenOnAnswer<QDialog>(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      isShell_(new QSpinBox(this)),
      shutCount_(new QSpinBox(this)),
      firstRun_(new QCheckBox(tr("Esegui le azioni del primo avvio"), this)) {
    setObjectName(QStringLiteral("ClientSetup"));
    setWindowTitle(tr("Configurazione Client"));
    setModal(true);
    isShell_->setObjectName(QStringLiteral("IsShell"));
    // The spin box clamps whatever Fill sets to this range, so Chosen can differ from the form
    // filled in without any edit.
    isShell_->setRange(0, ClientSetupForm::kIsShellMax);
    isShell_->setToolTip(
        tr("0: programma normale; diverso da 0: shell del terminale, che esegue "
           "l'elenco di avvio; dispari: offre lo spegnimento all'uscita"));
    shutCount_->setObjectName(QStringLiteral("ShutCount"));
    shutCount_->setRange(0, ClientSetupForm::kShutCountMax);
    shutCount_->setSuffix(QStringLiteral(" s"));
    firstRun_->setObjectName(QStringLiteral("FirstRun"));

    auto* fields = new QFormLayout;
    fields->addRow(tr("Modalità shell"), isShell_);
    fields->addRow(tr("Attesa prima dello spegnimento"), shutCount_);
    fields->addRow(QString(), firstRun_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(tr("&Salva"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("Save"));
    save->setDefault(true);
    QPushButton* cancel = buttons->addButton(tr("Annu&lla"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel"));
    // The buttons only end the dialog with a result; Dialog acts on it after Exec returns.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    // Holds the dialog at the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ClientSetupView::Fill(const ClientSetupForm& form) {
    isShell_->setValue(form.IsShell);
    shutCount_->setValue(form.ShutCount);
    firstRun_->setChecked(form.FirstRun);
}

ClientSetupForm ClientSetupView::Chosen() const {
    ClientSetupForm form;
    form.IsShell = isShell_->value();
    form.ShutCount = shutCount_->value();
    form.FirstRun = firstRun_->isChecked();
    return form;
}

bool ClientSetupView::Dialog(KxRegSvr::Logon& logon, const QString& iniFile, const QString& section,
                             bool& changed) {
    // Cleared before anything else, so a cancelled dialog reports no change.
    changed = false;
    ClientSetupForm read;
    read.Read(iniFile, section);
    ClientSetupView dialog(QApplication::activeWindow());
    dialog.Fill(read);
    // Cancelling returns before the logon is touched. The result is false here as after a save, so
    // it does not tell the caller which happened.
    if (AnsweredDialog::Exec(dialog) != QDialog::Accepted)
        return false;
    const ClientSetupForm chosen = dialog.Chosen();
    logon.IniFile = iniFile;
    logon.IniSection = section;
    chosen.Keep(logon);
    // Compared with the values read on opening: accepting them unaltered still fills the logon but
    // leaves `changed` false.
    changed = !(chosen == read);
    return false;
}

void ClientSetupView::Install(KxRegSvr::Registry& registry) {
    registry.SetClientSetupHandlers(
        &ClientSetupView::Dialog,
        [](KxRegSvr::Logon& logon, const QString& iniFile, const QString& section, bool&) {
            // The save leaves its unnamed `changed` argument alone and hands on the result of
            // Save.
            return ClientSetupForm::Save(logon, iniFile, section);
        });
}
