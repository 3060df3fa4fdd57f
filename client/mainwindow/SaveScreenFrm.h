#pragma once

#include <QSize>
#include <QString>
#include <functional>

#include "platform/session/LoginFormPort.h"

struct qlcGlobals;

// The screen lock of a kiosk left idle: a black window over everything, and over it the
// session's login form, shown again at a new random place each time it closes, until an entry
// unlocks. The lock fails closed: an empty answer (the form closed by its own timer) never
// unlocks; with the idle option that asks for credentials only the exit password typed as the
// user name, or the logged-on user's name with that user's password, unlocks, each checked
// against its hash; an empty exit password matches nothing; an error leaves the screen locked.
// The logic of the form; the black window is a view (views/SaveScreenFrmView).
class SaveScreenFrm final {
public:
    // Bit of the idle actions: the lock asks for user name and password.
    static constexpr qint32 kAsksCredentials = 8;
    // Login form flag of the screen-lock mode.
    static constexpr qint32 kLockMode = KxRegSvr::LoginFormPort::kScreenLock;

    explicit SaveScreenFrm(qlcGlobals& globals);

    void Form_Load() { Active = false; }
    // The lock loop. True once an entry unlocked (the login form closed); false when a lock is
    // already running or after an error, which is recorded as "qcli.SaveScreen" and written to
    // the activity log without a box: the screen then stays locked and the view tries again.
    [[nodiscard]] bool Form_Activate();
    // Whether the login form's answer ("user,password", "" for none) unlocks.
    [[nodiscard]] bool Unlocks(const QString& Tag) const;

    bool Active = false;
    // The program closes (the closing time): the lock loop ends without an entry once its form
    // is closed, and a new lock shows nothing.
    bool Ending = false;
    // The screen's size in pixels, where the form may go; empty: the form is not moved.
    QSize ScreenSize;
    // A number in [0, 1) for the form's place; empty: the system's generator. Tests fix it.
    std::function<double()> Random;

private:
    bool placeForm();
    qlcGlobals& globals_;
};
