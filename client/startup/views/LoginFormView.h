#pragma once

#include <QDialog>

#include "platform/session/LoginFormPort.h"
#include "platform/ui/widgets/HiddenOnAnswer.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

// The session's login window on Qt Widgets: user name, password and, for the logon dialog, the
// list of databases. The LOGIN action and the screen lock reach it through Registry::LoginForm.
// In screen-lock mode it stays over the lock and closes by itself, with no answer, when nobody
// types for a while, so that the lock can show it again somewhere else.
class LoginFormView final : public HiddenOnAnswer<QDialog>, public KxRegSvr::LoginFormPort {
    Q_OBJECT

public:
    // How long the form waits in screen-lock mode after the last key before it closes.
    static constexpr int kLockShowMs = 15000;

    explicit LoginFormView(QWidget* parent = nullptr);

    // LoginFormPort.
    [[nodiscard]] bool Prepare(qint32 flags, const QString& text) override;
    void SetDatabases(const QStringList& names, qint32 listIndex) override;
    QString ShowModal() override;
    void ClearEntries() override;
    void ShowRefusal(const QString& text) override;
    void Close() override;
    QSize FormSize() const override;
    void Move(qint32 left, qint32 top) override;

    QLineEdit& UsrTxt() { return *usrTxt_; }
    QLineEdit& PwdTxt() { return *pwdTxt_; }
    QComboBox& DbLst() { return *dbLst_; }
    // Element 0 of the form's buttons, which confirms.
    QAbstractButton& Command1() const;
    QTimer& Timer1() { return *timer1_; }

protected:
    // Escape and the close box give no answer.
    void reject() override;

private:
    void confirm();

    QLabel* prompt_;
    QLineEdit* usrTxt_;
    QLineEdit* pwdTxt_;
    QLabel* dbLabel_;
    QComboBox* dbLst_;
    QAbstractButton* ok_;
    QTimer* timer1_;
    bool lockMode_ = false;
    bool databaseList_ = false;
    QString answer_;
};
