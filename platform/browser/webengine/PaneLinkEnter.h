#pragma once

#include <QObject>
#include <functional>

class QEvent;
class QWidget;

// Notes the reader's Enter on a command link of a pane's page, and the reader's clicks. The page
// or box the link brings comes only once the program has taken the link from the engine and run
// its command, and the keys typed meanwhile would reach the page that is going: `entered` is
// called, with the display's time, as such an Enter is released on the widget that draws the page,
// so that the keys after it can wait; `clicked` as the left button is let go there (whether the
// click was on a command link only the page tells, later). `linkFocused` says whether a command
// link has the page's focus. Main thread only.
class PaneLinkEnter final : public QObject {
    Q_OBJECT

public:
    PaneLinkEnter(QWidget& pane, std::function<bool()> linkFocused,
                  std::function<void(unsigned long time)> entered,
                  std::function<void(unsigned long time)> clicked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QObject* child);

    QWidget& pane_;
    std::function<bool()> linkFocused_;
    std::function<void(unsigned long time)> entered_;
    std::function<void(unsigned long time)> clicked_;
    // Enter went down on a command link.
    bool pressed_ = false;
};
