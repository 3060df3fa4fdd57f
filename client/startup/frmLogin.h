#pragma once

#include <QString>
#include <array>
#include <functional>
#include <memory>

class frmLogin;

// The window of the login dialog (frmLoginView; fakes in tests).
class frmLoginPort {
public:
    virtual ~frmLoginPort() = default;

    // Shows the form modally with the caption and the texts of `form` and returns when the form
    // hides. Before it passes a button's click to `form` (Command1_Click) it puts what the reader
    // typed into form.Text1; on activation it gives the focus to the box form.Form_Activate names.
    virtual void ShowModal(frmLogin& form) = 0;
    // Hides the form, which ends ShowModal.
    virtual void Hide() = 0;
};

// The dialog that asks user name, password and URL of the configuration registry. The logic of
// the form; the window is a port, so the dialog runs in tests without one.
class frmLogin final {
public:
    using ViewFactory = std::function<std::unique_ptr<frmLoginPort>()>;

    static constexpr qint32 kMaxLength = 255;  // of each text box
    // Text1 and Command1 indexes.
    static constexpr qint32 kUserName = 0;
    static constexpr qint32 kPassword = 1;
    static constexpr qint32 kUrl = 2;
    static constexpr qint32 kOk = 0;
    static constexpr qint32 kCancel = 1;

    explicit frmLogin(ViewFactory newView);
    ~frmLogin();
    frmLogin(const frmLogin&) = delete;
    frmLogin& operator=(const frmLogin&) = delete;

    // Asks the reader; true when the reader cancelled (error 20000 "Mancano i dati di accesso." is
    // then pending) or the window could not be shown. On OK the three texts are replaced by what
    // the reader entered; otherwise they stay as they were. The password box starts empty.
    [[nodiscard]] bool Login(QString& userName, QString& password, QString& url);

    // A button's click: kOk confirms, kCancel cancels; either hides the form.
    void Command1_Click(qint32 index);
    // The text box that gets the focus when the form opens: the user name when it is empty,
    // else the password.
    qint32 Form_Activate() const;

    bool Cancelled() const { return cancelled_; }

    QString Caption = QStringLiteral("Sorbela Rove");
    // Why the dialog asks again (the logon refused what was typed); empty: the usual request.
    QString Refusal;
    std::array<QString, 3> Text1;  // user name, password, URL

private:
    ViewFactory newView_;
    std::unique_ptr<frmLoginPort> view_;  // while the form is loaded
    bool cancelled_ = true;
};
