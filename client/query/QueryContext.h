#pragma once

#include <QDeadlineTimer>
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
    // A search still running at this time stops as one cancelled by the reader does (the
    // retrieval server's budget for a search); the default never comes.
    QDeadlineTimer StopAt{QDeadlineTimer::Forever};
    // Rows of words fields are cut into their stored words, not the words as written: for a
    // caller that only seeks the words' keys (the retrieval server judging what a search will
    // read), as finding each written word costs far more in a script that is romanised.
    bool WordsAsStored = false;
    // The browses that searches keep open between them (the session's one cache); none: each
    // search opens its indexes and closes them at its end.
    std::shared_ptr<QueryIndexCache> IndexCache;
    // True while a search of the session runs under its dialog (the query view sets it). Copies
    // of the context share it, so that calls of page scripts, which the dialog's event loop
    // would otherwise run in the middle of the search, can be refused.
    std::shared_ptr<bool> SearchRunning = std::make_shared<bool>(false);
    bool Searching() const {
        return (SearchRunning && *SearchRunning) || (IndexCache && IndexCache->Searching());
    }
    // The copies routine of the loans (qlcModule::LoanFieldsCollect): the copies of the current
    // record of `Record` into `Text`, one TAB-separated line each, only those whose shelf mark,
    // inventory number and library stand in the lists (TAB-separated) that are not empty; 0 on
    // success, else failure (recorded). None: the server's OwnFields fails.
    std::function<qint32(qlcRecord& Record, QString& Text, qint32 Flags, const QString& ShelfMarks,
                         const QString& Inventories, const QString& Libraries,
                         const QString& DbName, qint32 Limit, const QString& Mode)>
        LoanFieldsCollect;
    // Record presentation's display form of a publication date (PubDateFormat): `DateText` is
    // the type of date and the two dates of the coded data. None: the coded text stays as read.
    std::function<QString(const QString& DateText, bool MarkUnknown)> PubDateFormat;
};
