// The walks' log-on at a terminal with no window manager: the keys go through the X server, and
// nothing gives the login dialog the keyboard but the program itself.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>

#include "XServerInput.h"

// Logs on as the reader does: once the login dialog shows the cursor in its password field,
// types the password and Enter on the X server's keyboard; a dialog that asks for the user too
// (its name box empty, with the cursor) gets the reader's name and Tab first. A dialog that
// never gets the keyboard is cancelled, and the start fails. `userShown` is the name the dialog
// showed.
class KeyboardLogon final {
public:
    // How long a reader waits for the keyboard to come before the walk counts it lost.
    static constexpr int kWaitMs = 20000;

    explicit KeyboardLogon(XServerInput& x) : x_(x) {
        clock_.start();
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr || typed)
                return;
            const QList<QLineEdit*> boxes = dialog->findChildren<QLineEdit*>();
            if (boxes.size() != 3 || !boxes[1]->isVisible() || dialog->windowHandle() == nullptr ||
                !dialog->windowHandle()->isExposed())
                return;
            if (!named_)
                userShown = boxes[0]->text();
            if (!named_ && userShown.isEmpty() && QApplication::focusWidget() == boxes[0]) {
                named_ = true;
                if (!x_.Type(QStringLiteral("lettore")) || !x_.Key("Tab")) {
                    ADD_FAILURE() << "the X server's keyboard has no key for the name";
                    typed = true;
                    static_cast<QDialog*>(dialog)->reject();
                }
                return;
            }
            if (QApplication::focusWidget() != boxes[1]) {
                if (clock_.elapsed() > kWaitMs) {
                    ADD_FAILURE() << "the login dialog never got the keyboard";
                    typed = true;
                    static_cast<QDialog*>(dialog)->reject();
                }
                return;
            }
            typed = x_.Type(QStringLiteral("lettore")) && x_.Key("Return");
            if (!typed) {
                ADD_FAILURE() << "the X server's keyboard has no key for the password";
                typed = true;
                static_cast<QDialog*>(dialog)->reject();
            }
        });
        timer_.start();
    }
    bool typed = false;
    QString userShown;

private:
    XServerInput& x_;
    bool named_ = false;  // the name was typed into the dialog
    QElapsedTimer clock_;
    QTimer timer_;
};
