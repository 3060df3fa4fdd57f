#pragma once

#include <QSet>
#include <QString>

// What a page asks of the program (a call through its channel, a command link it follows) runs
// inside a PageCallScope. An error box that such a call brings up is shown once for that page:
// the same error again (same number and source, or the same text when none is pending) goes
// only to the log and back to the calling script, so that a page cannot hold the reader in a
// loop of boxes. Main thread only.
namespace KxRtxOle {

// The error boxes one page has had shown; cleared when the page goes.
class PageBoxes final {
public:
    void Clear() { shown_.clear(); }
    // True the first time `key` is asked since the last Clear, while the page has had few boxes.
    [[nodiscard]] bool FirstTime(const QString& key);

private:
    QSet<QString> shown_;
};

class PageCallScope final {
public:
    explicit PageCallScope(PageBoxes& boxes);
    ~PageCallScope();
    PageCallScope(const PageCallScope&) = delete;
    PageCallScope& operator=(const PageCallScope&) = delete;

    // The boxes of the page whose call is under way, or none.
    [[nodiscard]] static PageBoxes* Current();

private:
    PageBoxes* previous_;
};

}  // namespace KxRtxOle
