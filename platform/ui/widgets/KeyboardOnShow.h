#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QWidget;
struct xcb_key_press_event_t;

// On a display with no window manager a window has the keyboard only once the program gives it,
// and the toolkit gives it to a box that shows (or a window that asks for it) only when it hears
// back from the display that the window is on the screen, which it reads after the timers and
// work already due: what the reader types as soon as they see the box goes to the window behind,
// which the box blocks, and is lost. Here the keyboard goes to such a window as soon as it is on
// the screen, before the program does anything else: to every modal window as it shows, and to a
// window shown with TakeNow. The keys the display still sends to the window behind a modal one
// in the moment before it has the keyboard go on to it, in their order. Elsewhere (another
// display server, a window manager that hands the keyboard itself) nothing changes. Main thread
// only.
class KeyboardOnShow final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Watches the application's windows from now on; once however often it is called.
    static void Install();
    // The same for a program that the reader starts from another program's window, which keeps
    // the keyboard until this one takes it: the window shown with TakeNow takes it at once.
    static void InstallFromStart();
    // `window`, shown just now, takes the keyboard as soon as it is on the screen (at once in a
    // program installed from its start).
    static void TakeNow(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    explicit KeyboardOnShow(QObject* parent);
    static KeyboardOnShow* Instance();
    void give(QWidget& window);
    void giveNow(QWidget* window);
    // Maps the modal `window` that shows now and gives it the keyboard in the same run of
    // requests, so that no key the reader types as the display shows it goes elsewhere; on a
    // display with no window manager only.
    void mapWithKeyboard(QWidget& window);
    void seen(unsigned long time);
    // Whether `key` (`sent` by the program itself) goes to the modal window instead.
    bool toModal(const xcb_key_press_event_t& key, bool sent);

    // The window shown that has not had the keyboard yet.
    QPointer<QWidget> pending_;
    // The modal window shown last, the display's time of its first change read since it showed
    // (0 while none), and the keys sent on to it that have not come back yet.
    QPointer<QWidget> modal_;
    unsigned long modalSince_ = 0;
    int resent_ = 0;
    // Installed from the program's start (InstallFromStart).
    bool fromStart_ = false;

    // The display's latest time the program has read, as the toolkit reads it (the reader's
    // input, changes to the program's windows' properties): the keyboard is given as of then. An
    // earlier time would be refused once the program has moved the keyboard itself since the
    // reader's last key (to the window behind a box that has gone), and a later one would make
    // the display refuse the toolkit's own next move. None yet: as of now, as the toolkit gives
    // it then.
    unsigned long lastSeen_ = 0;
};
