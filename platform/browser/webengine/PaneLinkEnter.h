#pragma once

#include <QObject>
#include <functional>

class QEvent;
class QWidget;

// Notes the reader's Enter on a command link of a pane's page. The page the link brings comes
// only once the program has taken the link from the engine and run its command, and the keys
// typed meanwhile would reach the page that is going: `entered` is called as such an Enter
// is released on the widget that draws the page, so that the keys after it can wait. `linkFocused`
// says whether a command link has the page's focus. Main thread only.
class PaneLinkEnter final : public QObject {
    Q_OBJECT

public:
    PaneLinkEnter(QWidget& pane, std::function<bool()> linkFocused, std::function<void()> entered);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QObject* child);

    QWidget& pane_;
    std::function<bool()> linkFocused_;
    std::function<void()> entered_;
    // Enter went down on a command link.
    bool pressed_ = false;
};
