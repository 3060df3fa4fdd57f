#pragma once

#include <QObject>
#include <functional>

class QEvent;
class QWidget;

// Keeps what the desktop holds away from a page the pane does not trust: a drag that carries
// files or addresses (a file from a file manager, a link) is refused over it, and a paste or a
// middle-button paste is not handed to it while the clipboard holds files. Text alone passes,
// and the program's own pages get every drop and paste as the engine gives them. Main thread
// only.
class PaneDesktopGuard final : public QObject {
    Q_OBJECT

public:
    // `trusted`: whether the page the pane shows now is one of the program's own.
    PaneDesktopGuard(QWidget& pane, std::function<bool()> trusted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The engine draws the page in a child widget of its own, made again for some pages: each
    // one gets the filter as it comes.
    void Watch(QObject* child);
    bool Refused(QEvent* event) const;

    QWidget& pane_;
    std::function<bool()> trusted_;
};
