#pragma once

#include <QEvent>
#include <QMessageBox>
#include <QWindow>
#include <type_traits>
#include <utility>

// An answered box hides, its window kept: the toolkit closes a box on its answer, and closing
// takes the box's window away at once, so that the keys the display had sent there (the
// keyboard was the box's when the reader typed them) and the program reads after the answer
// would find no window and be lost. The window goes with the box.
template <typename Box>
class HiddenOnAnswer final : public Box {
public:
    template <typename... Args>
    explicit HiddenOnAnswer(Args&&... args) : Box(std::forward<Args>(args)...) {
        if constexpr (std::is_same_v<Box, QMessageBox>)
            QObject::connect(this, &QMessageBox::buttonClicked, this,
                             [this] { answering_ = true; });
    }
    void done(int result) override {
        answering_ = true;
        Box::done(result);
    }

protected:
    void showEvent(QShowEvent* event) override {
        Box::showEvent(event);
        if (QWindow* window = this->windowHandle())
            window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (answering_ && event->type() == QEvent::Close && watched == this->windowHandle()) {
            answering_ = false;
            this->hide();
            return true;
        }
        return Box::eventFilter(watched, event);
    }

private:
    bool answering_ = false;
};
