#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

class QEvent;
class QWidget;

// What the reader does after answering a box, before the box's caller has gone on: the box's
// loop would hand it to what is on screen now (a click and words for the page that the answer is
// about to replace), and the keys to the box that is going. It waits, and goes on once the caller
// has moved on: clicks to where they were made, keys after the click they follow, else to the
// widget with the focus in the window that was active before the box (the box's parent's window
// when that one was already going). The box should be a HiddenOnAnswer, whose window stays to
// take the keys the display sent it after the answer.
class InputAfterAnswer final : public QObject {
public:
    // `box` is handed on with the keys still on their way to it once the box's caller goes on.
    explicit InputAfterAnswer(std::unique_ptr<QDialog>& box);
    // `box` stays its caller's: its window, hidden, takes the keys still on their way a while
    // (until it shows again).
    explicit InputAfterAnswer(QDialog& box);
    ~InputAfterAnswer() override;
    InputAfterAnswer(const InputAfterAnswer&) = delete;
    InputAfterAnswer& operator=(const InputAfterAnswer&) = delete;

    // Once the box's loop has ended: the keyboard goes back to the window that was active (a
    // display without a window manager gives it to no one), and the box waits until it is there.
    // The display sent the keys typed meanwhile to the box's window, which had the keyboard, and
    // sends them to the program ahead of the earlier window's activation: by then they are in,
    // kept here in their order with the clicks.
    void KeyboardBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QDialog>* owner_;
    QDialog& box_;
    QPointer<QWidget> before_;
    std::vector<std::pair<QPointer<QWidget>, std::unique_ptr<QEvent>>> kept_;
};
