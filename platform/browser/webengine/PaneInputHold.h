#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QEvent;
class QInputEvent;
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
    // Input for the pane goes to it again, the kept events first, in their order: when a kept
    // click gives the page the focus, once the page takes input.
    void Release();
    // The new page's load began: the bound of the wait counts from now, once a hold. On a
    // machine too busy to start the load at once, the wait would end before the page came.
    void LoadBegan();
    [[nodiscard]] bool Holding() const { return holding_; }
    // Keeps `event`, which the reader meant for the pane but which reached another window (the
    // pane's window had not got the keyboard yet), with the rest in the order the reader typed
    // them (the window system hands such keys on late); a hold starts when none runs.
    void Keep(const QInputEvent& event);
    // Asks the page whether it takes the reader's input (drawn, with the focus), the answer to
    // `answer`, later.
    using ReadyCheck = std::function<void(std::function<void(bool)> answer)>;
    void SetReadyCheck(ReadyCheck check) { readyCheck_ = std::move(check); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Asks until the page takes input or the wait is over, then hands the kept input on.
    void awaitPage();
    void handOver();
    // Posts the kept input, and after it the end of its delivery.
    void postKept();
    // The posted input has been delivered: what came meanwhile follows it, else input goes
    // straight to the pane again.
    void drained();
    void watch(bool on);

    QWidget& pane_;
    bool holding_ = false;
    // Counts the holds: an answer of the page for an earlier one is no one's.
    quint64 serial_ = 0;
    bool releasing_ = false;
    bool loadBegan_ = false;
    // The kept input is on its way to the page: the reader's input that comes before it has
    // arrived waits behind it, or it would reach the page first.
    bool draining_ = false;
    // The kept events posted, which pass on their way; whether each has reached the pane.
    std::unordered_map<const QEvent*, bool> posted_;
    QElapsedTimer pageWait_;
    ReadyCheck readyCheck_;
    QTimer bound_;
    std::vector<std::unique_ptr<QEvent>> kept_;
};
