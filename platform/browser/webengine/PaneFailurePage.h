#pragma once

#include <QObject>
#include <QUrl>

class QWebEngineView;

// Tells in the reader's language that a page cannot be shown, in place of the engine's own words
// for a failed load: the engine words its page in the language it started in, once for the whole
// run, and a reader who switched the language would read the other one. The engine's page stays
// (it holds the failed address, for the way back and a reload); its words are the program's.
// Main thread only.
class PaneFailurePage final : public QObject {
    Q_OBJECT

public:
    explicit PaneFailurePage(QWebEngineView& view);

private:
    // Writes the failure of `url` (the engine's error code `code`) into the engine's page, once
    // it is there; `tries` looks left.
    void tell(const QUrl& url, int code, int tries);

    QWebEngineView& view_;
    // Counts the failures: a later one's words replace an earlier one's.
    quint64 serial_ = 0;
};
