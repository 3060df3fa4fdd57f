#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "client/database/qlcContext.h"
#include "client/query/QueryIndexCache.h"
#include "client/query/QueryProgressDialog.h"

// What the query procedures need of the program, handed in by the caller so that the query
// library knows nothing of the start-up: the catalogue context (session, temp folder), the
// debug log, the progress dialog and the application frame.
struct QueryContext final {
    qlcContext Catalog;
    // The debug flag of the program; with it, QueryRun and QueryStep write their "QRUN:" and
    // "QSTP:" lines through DebugLogWrite (none: the lines are dropped).
    bool DebugFlag = false;
    std::function<void(const QString& line)> DebugLogWrite;
    // Writes `line` to the debug log when the flag and the writer are set.
    void DebugLine(const QString& line) const {
        if (Debugging())
            DebugLogWrite(line);
    }
    // Whether DebugLine writes: a caller builds a costly line only then.
    bool Debugging() const { return DebugFlag && DebugLogWrite; }
    // Makes the search's progress dialog; none: searches run without one and cannot be
    // cancelled.
    QueryProgressFactory NewProgressDialog;
    // Enables (true) or disables the application frame around a search with its dialog; none:
    // the frame is left alone.
    std::function<void(bool enabled)> FrameEnable;
    // The least time between two polls of the dialog's cancel state. Each poll lets window
    // events run, which costs far more than a step of the search; 0 polls at every check.
    qint32 CancelPollMs = 100;
    // The browses that searches keep open between them (the session's one cache); none: each
    // search opens its indexes and closes them at its end.
    std::shared_ptr<QueryIndexCache> IndexCache;
    // True while a search of the session runs under its dialog (the query view sets it). Copies
    // of the context share it, so that calls of page scripts, which the dialog's event loop
    // would otherwise run in the middle of the search, can be refused.
    std::shared_ptr<bool> SearchRunning = std::make_shared<bool>(false);
    bool Searching() const { return SearchRunning && *SearchRunning; }
};
