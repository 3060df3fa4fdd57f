#pragma once

#include <QDialog>

#include "client/startup/ClientSetupForm.h"
#include "platform/ui/widgets/HiddenOnAnswer.h"

class QCheckBox;
class QSpinBox;

namespace KxRegSvr {
class Logon;
class Registry;
}  // namespace KxRegSvr

// The client set-up dialog "Configurazione Client" on Qt Widgets: the workstation's start-up
// settings of ClientSetupForm, saved with "Salva" and left alone with "Annulla", Esc or the close
// box.
class ClientSetupView final : public HiddenOnAnswer<QDialog> {
    Q_OBJECT

public:
    explicit ClientSetupView(QWidget* parent = nullptr);

    QSpinBox& IsShell() { return *isShell_; }
    QSpinBox& ShutCount() { return *shutCount_; }
    QCheckBox& FirstRun() { return *firstRun_; }

    void Fill(const ClientSetupForm& form);
    ClientSetupForm Chosen() const;

    // The session's client set-up: the dialog over the section of `iniFile`, and the save of what
    // it chose; `changed` is set when the reader saved values other than those read.
    static bool Dialog(KxRegSvr::Logon& logon, const QString& iniFile, const QString& section,
                       bool& changed);
    // Gives `registry` this dialog and its save.
    static void Install(KxRegSvr::Registry& registry);

private:
    QSpinBox* isShell_;
    QSpinBox* shutCount_;
    QCheckBox* firstRun_;
};
