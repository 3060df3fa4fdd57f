#pragma once

#include <QObject>
#include <QTimer>

class QEvent;
class QWidget;

// Ends a drag that the page engine starts once the reader has let go of the button. A quick flick
// over a link lets go before the engine has heard that a drag began; the drag it starts then
// waits for a release that has come already, taking every key the reader types meanwhile, and
// the next click lets the link go wherever it lands. Main thread only.
class PaneDragGuard final : public QObject {
    Q_OBJECT

public:
    explicit PaneDragGuard(QWidget& pane);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& pane_;
    // Ends the engine's drag made while no button was held, from inside the drag's own loop,
    // which takes no posted call before its end.
    QTimer end_;
};
