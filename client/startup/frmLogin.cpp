/*
 * Runs the login dialog as one blocking call: Login fills Text1 and hands itself to ShowModal, and
 * Command1_Click, reached while that call runs, sets cancelled_ and hides the window so that Login
 * resumes. The caller's strings are written only after a confirmed entry.
 */
#include "client/startup/frmLogin.h"

#include <QCoreApplication>

#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"

namespace {

const QString kLoginSource = QStringLiteral("frmLogin.Login");
constexpr qint32 kErrMissingLogin = 20000;

}  // namespace

frmLogin::frmLogin(ViewFactory newView) : newView_(std::move(newView)) {}

frmLogin::~frmLogin() = default;

bool frmLogin::Login(QString& userName, QString& password, QString& url) {
    // Cancelled is the starting answer, so a form that hides without a click on kOk changes
    // nothing for the caller.
    cancelled_ = true;
    Text1 = {userName.left(kMaxLength), QString(), url.left(kMaxLength)};
    if (newView_)
        view_ = newView_();
    if (!view_) {
        Err::Raise(RunTime::ErrObjectNotSet, kLoginSource,
                   QCoreApplication::translate("frmLogin", "Manca la finestra di accesso."));
        DvRtxExtra::ErrorRecord(kLoginSource);
        return cancelled_;
    }
    view_->ShowModal(*this);
    if (!cancelled_) {
        userName = Text1[kUserName].left(kMaxLength);
        password = Text1[kPassword].left(kMaxLength);
        url = Text1[kUrl].left(kMaxLength);
    }
    // The password leaves Text1 after OK and Cancel alike, once the caller's copy is made.
    Text1[kPassword].clear();
    view_.reset();
    return cancelled_;
}

void frmLogin::Command1_Click(qint32 index) {
    if (index == kOk) {
        cancelled_ = false;
    } else {
        Err::Raise(kErrMissingLogin, kLoginSource,
                   QCoreApplication::translate("frmLogin", "Mancano i dati di accesso."));
        DvRtxExtra::ErrorRecord(kLoginSource);
        cancelled_ = true;
    }
    if (view_)
        view_->Hide();
}

qint32 frmLogin::Form_Activate() const {
    return Text1[kUserName].isEmpty() ? kUserName : kPassword;
}
