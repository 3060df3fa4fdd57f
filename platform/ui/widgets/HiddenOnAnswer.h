#pragma once

#include <QAbstractButton>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QShowEvent>
#include <QWidget>
#include <QWindow>
#include <type_traits>
#include <utility>

#include "platform/ui/widgets/ScreenPlace.h"

namespace HiddenOnAnswerDetail {

// Watches the box's window apart from the box, whose own filter a dialog may take over.
class WindowKept final : public QObject {
public:
    WindowKept(QWidget& box, bool& answering) : QObject(&box), box_(box), answering_(answering) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (answering_ && event->type() == QEvent::Close && watched == box_.windowHandle()) {
            answering_ = false;
            box_.hide();
            return true;
        }
        return false;
    }

private:
    QWidget& box_;
    bool& answering_;
};

}  // namespace HiddenOnAnswerDetail

// An answered box hides, its window kept: the toolkit closes a box on its answer, and closing
// takes the box's window away at once, so that the keys the display had sent there (the
// keyboard was the box's when the reader typed them) and the program reads after the answer
// would find no window and be lost. The window goes with the box. A dialog of the program's own
// derives from it (HiddenOnAnswer<QDialog>); its answer must come through done(), never a call
// that passes it by (QDialog::done).
template <typename Box>
class HiddenOnAnswer : public Box {
public:
    template <typename... Args>
    requires std::is_constructible_v<Box, Args...>
    explicit HiddenOnAnswer(Args&&... args) : Box(std::forward<Args>(args)...) {
        if constexpr (std::is_base_of_v<QMessageBox, Box>)
            QObject::connect(this, &QMessageBox::buttonClicked, this,
                             [this] { answering_ = true; });
    }
    void done(int result) override {
        answering_ = true;
        Box::done(result);
    }
    // Each showing waits for its own answer; the window is there once the box is shown (a
    // dialog's own showEvent may pass this class by).
    void setVisible(bool visible) override {
        if (visible)
            answering_ = false;
        Box::setVisible(visible);
        if (QWindow* window = this->windowHandle(); visible && window != nullptr) {
            window->removeEventFilter(&kept_);
            window->installEventFilter(&kept_);
        }
    }

protected:
    // A box no one placed is centred as the program's boxes are: the toolkit would centre it
    // allowing for a window manager's frame that a terminal's display does not have, and leave it
    // short of the middle, to the left and above. Placed again at each showing, as the toolkit
    // would.
    void showEvent(QShowEvent* event) override {
        const bool toolkitPlaces = !event->spontaneous() && !this->testAttribute(Qt::WA_Moved);
        Box::showEvent(event);
        if (toolkitPlaces && this->isWindow()) {
            ScreenPlace::Centre(*this);
            this->setAttribute(Qt::WA_Moved, false);
        }
    }

private:
    bool answering_ = false;
    HiddenOnAnswerDetail::WindowKept& kept_ =
        *new HiddenOnAnswerDetail::WindowKept(*this, answering_);
};
