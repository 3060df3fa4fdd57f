#pragma once

#include <QClipboard>
#include <QObject>
#include <functional>

class QEvent;
class QWidget;

// Keeps what the desktop holds away from a page the pane does not trust: a drag that carries
// files, addresses or a file's name or picture (a file from a file manager, a link, a path) is
// refused over it, and while it has the focus the clipboard and the selection hold no file and no
// file's name, whatever key, button or command then pastes (the engine reads them as the page
// asks). Both judge by PageClipboard. Harmless text passes, and the program's own pages get every
// drop and paste as the engine gives them. Main thread only.
class PaneDesktopGuard final : public QObject {
    Q_OBJECT

public:
    // `trusted`: whether the page the pane shows now is one of the program's own.
    PaneDesktopGuard(QWidget& pane, std::function<bool()> trusted);

    // The pane shows another page: the clipboard is looked at again if it has the focus.
    void PageChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The engine draws the page in a child widget of its own, made again for some pages: each
    // one gets the filter as it comes.
    void Watch(QObject* child);
    bool Refused(QEvent* event) const;
    bool Trusted() const;
    // Whether the keyboard's focus is in the pane.
    bool HasFocus() const;
    // Takes the files out of the clipboard (`mode`) while an outside page has the focus.
    void KeepFilesAway(QClipboard::Mode mode) const;

    QWidget& pane_;
    std::function<bool()> trusted_;
};
