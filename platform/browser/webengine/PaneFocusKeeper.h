#pragma once

#include <QObject>

class QEvent;
class QWidget;

// Keeps the keyboard in a pane whose engine replaces the widget that draws its page: the engine
// makes a new one for some pages (the first page of another site, in a process of its own) and
// hides the old one, and the toolkit then hands the keyboard to the next widget of the window.
// The pane had it: its new widget takes it, and the page with it. Main thread only.
class PaneFocusKeeper final : public QObject {
    Q_OBJECT

public:
    explicit PaneFocusKeeper(QWidget& pane);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QObject* child);

    QWidget& pane_;
    // The widget that went had the keyboard: the next one the pane shows takes it.
    bool carried_ = false;
};
