#pragma once

#include <QObject>

class QWidget;

// On a display with no window manager a window has the keyboard only once the program gives it,
// and the toolkit gives it to a box that shows (or a window that asks for it) only when it hears
// back from the display that the window is on the screen, which it reads after the timers and
// work already due: what the reader types as soon as they see the box goes to the window behind,
// which the box blocks, and is lost. Here the keyboard goes to such a window as soon as it is on
// the screen, before the program does anything else: to every modal window as it shows, and to a
// window shown with TakeNow. Elsewhere (another display server, a window manager that hands the
// keyboard itself) nothing changes. Main thread only.
class KeyboardOnShow final : public QObject {
    Q_OBJECT

public:
    // Watches the application's windows from now on; once however often it is called.
    static void Install();
    // `window`, shown just now, takes the keyboard as soon as it is on the screen.
    static void TakeNow(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardOnShow(QObject* parent);
    static KeyboardOnShow* Instance();
    void give(QWidget& window);

    // The display's time of the reader's latest key or click: the keyboard is given as of then,
    // never later than the toolkit's own next gift, which the display would refuse otherwise.
    unsigned long lastInput_ = 0;
};
