/*
 * Runs a lock loop round the session's login form: prepare it, move it to a random place, show it
 * and test its answer, until an answer unlocks, an error occurs or Ending is set. Active marks a
 * running loop, so a second call returns at once. Errors from any step meet in Form_Activate,
 * which records and logs them in one place; unless Ending is set it then returns false, and the
 * caller may try again.
 */
#include "client/mainwindow/SaveScreenFrm.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <exception>

#include "client/mainwindow/MainFrm.h"
#include "client/startup/qlcGlobals.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/LoginFormPort.h"
#include "platform/session/Registry.h"

namespace {

const char* const kSaveScreenSource = "qcli.SaveScreen";

}  // namespace

SaveScreenFrm::SaveScreenFrm(qlcGlobals& globals) : globals_(globals) {}

bool SaveScreenFrm::Unlocks(const QString& Tag) const {
    // The form's own timer closes it with no answer: that never unlocks.
    if (Tag.isEmpty() || globals_.Registry == nullptr)
        return false;
    KxRegSvr::Registry& registry = *globals_.Registry;
    // Without the credentials bit any non-empty answer unlocks; the checks below apply only when
    // it is set.
    if ((registry.Config().IdleActions & kAsksCredentials) == 0)
        return true;
    // The cut is at the first comma, so a password may hold commas: "anna,a,b" gives user "anna"
    // and password "a,b".
    const qsizetype comma = Tag.indexOf(u',');
    const QString user = comma < 0 ? Tag : Tag.left(comma);
    const QString password = comma < 0 ? QString() : Tag.mid(comma + 1);
    if (user.isEmpty())
        return false;
    if (registry.Config().CheckExitPassword(user))
        return true;
    return user == registry.User().UserName && registry.User().CheckPassword(password);
}

bool SaveScreenFrm::placeForm() {
    KxRegSvr::LoginFormPort* form = globals_.Registry->LoginForm();
    if (form == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, QLatin1String(kSaveScreenSource),
                   QCoreApplication::translate("SaveScreenFrm",
                                               "La finestra di accesso non è disponibile."));
        return true;
    }
    const QSize size = form->FormSize();
    if (ScreenSize.isEmpty() || size.isEmpty())
        return false;
    const auto random = [this] {
        return Random ? Random() : QRandomGenerator::global()->generateDouble();
    };
    // The draw scales the free width: a 1920 pixel screen less a 400 pixel form leaves 1520, and
    // 0.5 gives 760. A form wider than the screen gets 0, not a negative place.
    const qint32 left =
        static_cast<qint32>(random() * std::max(ScreenSize.width() - size.width(), 0));
    const qint32 top =
        static_cast<qint32>(random() * std::max(ScreenSize.height() - size.height(), 0));
    form->Move(left, top);
    return false;
}

bool SaveScreenFrm::Form_Activate() {
    if (Ending)
        return true;
    if (Active)
        return false;
    Active = true;
    // Clears Active on every way out. It is declared after the guard above, so a nested call
    // turned away there does not clear the running loop's flag.
    struct Done {
        bool& active;
        ~Done() { active = false; }
    } const done{Active};

    const QString source = QLatin1String(kSaveScreenSource);
    bool unlocked = false;
    bool failed = false;
    try {
        if (globals_.Registry == nullptr) {
            Err::Raise(RunTime::ErrObjectNotSet, source,
                       QCoreApplication::translate("SaveScreenFrm", "Nessuna sessione è aperta."));
            failed = true;
        }
        // Ending is read between rounds only: a form already showing must close first.
        while (!failed && !unlocked && !Ending) {
            KxRegSvr::Registry& registry = *globals_.Registry;
            if (registry.LoginFormPrepare(kLockMode, {})) {
                KxRtxOle::Utility::RaiseLastError();
                failed = true;
                break;
            }
            if (placeForm()) {
                failed = true;
                break;
            }
            const QString tag = registry.LoginForm()->ShowModal();
            unlocked = Unlocks(tag);
            if (!unlocked)
                registry.LoginForm()->ClearEntries();
        }
    } catch (const std::exception& e) {
        Err::Raise(20000, source, QString::fromLocal8Bit(e.what()));
        failed = true;
    } catch (...) {
        Err::Raise(20000, source,
                   QCoreApplication::translate("SaveScreenFrm", "Errore imprevisto."));
        failed = true;
    }
    if (failed) {
        DvRtxExtra::ErrorRecord(source);
        // Written to the log, not shown: a box would sit over a locked screen for anyone.
        (void)globals_.Log.LogFileError(QStringLiteral("QROVE"), {}, 0, QStringLiteral("Sorbela"),
                                        1, QStringLiteral("Errore"), 1);
    }
    // The form is closed after errors too; the null test repeats because the missing-registry case
    // also arrives here.
    if (globals_.Registry != nullptr) {
        const KxRtxOle::Utility::ExitBlock ignored;
        globals_.Registry->LoginFormClose();
    }
    return unlocked || Ending;
}

void MainFrmPort::ScreenLockShow(SaveScreenFrm& Form) {
    // Without a window of its own the lock is the login form alone; an error leaves it to the
    // next idle tick.
    (void)Form.Form_Activate();
}
