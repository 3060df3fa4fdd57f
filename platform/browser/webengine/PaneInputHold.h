#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

class QEvent;
class QWidget;

// Keeps the reader's clicks and keys aimed at a pane while the program replaces its page, and
// hands them to the page that comes: what the reader meant for the next page (a click in its
// search box, the words typed after it) is not lost on the page that is going. Main thread only.
class PaneInputHold final : public QObject {
    Q_OBJECT

public:
    explicit PaneInputHold(QWidget& pane);
    ~PaneInputHold() override;

    // From now on input for the pane waits, at most a few seconds.
    void Start();
    // Input for the pane goes to it again, the kept events first, in their order.
    void Release();
    [[nodiscard]] bool Holding() const { return holding_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& pane_;
    bool holding_ = false;
    QTimer bound_;
    std::vector<std::unique_ptr<QEvent>> kept_;
};
