#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QKeyEvent;
class QWidget;
struct xcb_connection_t;
struct xcb_key_press_event_t;

// On a display with no window manager a window has the keyboard only once the program gives it,
// and the toolkit gives it to a box that shows (or a window that asks for it) only when it hears
// back from the display that the window is on the screen, which it reads after the timers and
// work already due: what the reader types as soon as they see the box goes to the window behind,
// which the box blocks, and is lost. Here the keyboard goes to such a window as soon as it is on
// the screen, before the program does anything else: to every modal window as it shows, and to a
// window shown with TakeNow. The keys the display sends to the window behind a modal one go on
// to it, in their order: those typed after the reader's action that brought it (the latest click
// or key, or an action marked with ActionPending), also those the reader typed before it showed;
// for a box that no action of the reader's brought, those typed once it was on the screen. Keys
// typed before the action stay where they went. Elsewhere (another display server, a window manager
// that hands the keyboard itself) nothing changes. Main thread only.
class KeyboardOnShow final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Watches the application's windows from now on; once however often it is called.
    static void Install();
    // The same for a program that the reader starts from another program's window, which keeps
    // the keyboard until this one takes it: the window shown with TakeNow takes it at once.
    static void InstallFromStart();
    // `window` takes the keyboard as soon as it is on the screen: called before it shows, it is
    // mapped with the keyboard, as a modal window is, so that no key the reader types as it
    // shows goes to the window behind; shown just now, it takes it at once in a program
    // installed from its start, else once the toolkit has it on the screen.
    static void TakeNow(QWidget& window);
    // The reader's action at the display's time `time` (0: the reader's latest click or key) is
    // run later, outside the handling of its input (a toolbar's command, left for the event
    // loop; a page's command link, which the page engine hands on): a modal window that shows
    // before ActionSettled takes the keys typed after it, and the keys that reach the program
    // until it shows wait for it. Settled with no box, they go on where they were going, in their
    // order. Each ActionPending is settled once; a few seconds end the wait all the same.
    static void ActionPending(unsigned long time = 0);
    static void ActionSettled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // A key event as the display sends it: 32 bytes.
    using RawKey = std::array<char, 32>;

    explicit KeyboardOnShow(QObject* parent);
    // `key` as the display sent it, for `window`; none without the display.
    static std::optional<RawKey> RawFor(const QKeyEvent& key, const QWidget& window);
    static KeyboardOnShow* Instance();
    void give(QWidget& window);
    void giveNow(QWidget* window);
    // Maps `window` (a modal one, or one that TakeNow named before it showed) that shows now
    // and gives it the keyboard in the same run of requests, so that no key the reader types as
    // the display shows it goes elsewhere; on a display with no window manager only, when no
    // window of the program's own has the keyboard (or from the program's start). Whether it
    // did.
    bool mapWithKeyboard(QWidget& window);
    // Whether a window manager runs on the display (another program maps the windows).
    static bool Managed(xcb_connection_t* display);
    void seen(unsigned long time);
    // A modal window shows: the keys typed after `since` that the program has not handed to a
    // window yet go to it.
    void modalShown(QWidget& modal);
    // The reader's input at `time` reached a window of the program.
    void delivered(unsigned long time, bool action);
    // Whether a key that the display sent to `window` goes to the modal window instead.
    bool blockedByModal(unsigned long window) const;
    // Whether `key` (`sent` by the program itself) goes to the modal window instead.
    bool toModal(const xcb_key_press_event_t& key, bool sent);
    // Sends `key` on to the modal window through the display, after the keyboard.
    void resend(const RawKey& key);
    // The keys kept for the modal window until it has the keyboard go now, in their order.
    void flushKept();
    // The keys waiting for a pending action go on to the windows they were for, in their order.
    void releaseWaiting();

    // The window shown that has not had the keyboard yet, and the one to be mapped with it as
    // it shows.
    QPointer<QWidget> pending_;
    QPointer<QWidget> mapping_;
    // The modal window shown last, the display's time of its first change read since it showed
    // (0 while none), and the keys sent on to it that have not come back yet.
    QPointer<QWidget> modal_;
    unsigned long modalSince_ = 0;
    int resent_ = 0;
    // The time after which the reader's keys are the modal window's (0: from its first change),
    // the keys kept for it until it has the keyboard, and whether they are still kept.
    unsigned long keysSince_ = 0;
    std::deque<RawKey> kept_;
    bool keeping_ = false;

    // The keys whose press went on to the modal window: their releases follow.
    std::set<unsigned char> pressed_;
    // The reader's keys read from the display that no window of the program has had yet.
    std::deque<RawKey> unread_;
    // The reader's latest action (a click or a key) and one the program runs later
    // (ActionPending).
    unsigned long action_ = 0;
    unsigned long pendingAction_ = 0;
    // Actions pending and not settled; the keys that reached the program meanwhile, for their
    // windows; how often the wait has begun (a bound of an earlier one is no one's).
    int pendingDepth_ = 0;
    // A modal window has shown since the action became pending: keys wait no more.
    bool boxCame_ = false;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QKeyEvent>>> waiting_;
    quint64 waits_ = 0;
    // Installed from the program's start (InstallFromStart).
    bool fromStart_ = false;
    // Whether a window manager runs, asked of the display once, as the first box is mapped. One
    // that starts later has the map asked here sent to it and the display refuses the keyboard
    // for a window not mapped yet, so it hands the keyboard as it would have; once one that ran
    // has gone, the toolkit hands it as the box is mapped, as it would without this.
    std::optional<bool> managed_;

    // The display's latest time the program has read, as the toolkit reads it (the reader's
    // input, changes to the program's windows' properties): the keyboard is given as of then. An
    // earlier time would be refused once the program has moved the keyboard itself since the
    // reader's last key (to the window behind a box that has gone), and a later one would make
    // the display refuse the toolkit's own next move. None yet: as of now, as the toolkit gives
    // it then.
    unsigned long lastSeen_ = 0;
};
