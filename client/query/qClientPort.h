#pragma once

#include <QString>
#include <QVariant>

// What the page bridge (qClient) asks of the main window. MainFrm implements it; tests use a
// fake. Results are failure flags (true on failure, the error recorded by the main window).
class qClientPort {
public:
    virtual ~qClientPort() = default;

    // The bookshelf of a browse drawn into the page shown.
    [[nodiscard]] virtual bool BookShelf(const QString& ImageList, QString& DbName,
                                         QString& BrowseName, QString& RangeStart,
                                         QString& RangeEnd, qint32& Items) = 0;
    // The named pop-up lists of the main window; indexes count from 0, but PopupRemove's, which
    // is a position from 1 or an item key.
    [[nodiscard]] virtual bool PopupCreate(const QString& Name) = 0;
    [[nodiscard]] virtual bool PopupAppend(const QString& MenuName, const QString& Caption,
                                           const QString& Value, const QString& Key) = 0;
    [[nodiscard]] virtual bool PopupRemove(const QString& MenuName, const QVariant& Index) = 0;
    [[nodiscard]] virtual bool PopupItem(const QString& MenuName, qint32 Index, QString& Caption,
                                         QString& Value) = 0;
    [[nodiscard]] virtual bool PopupSelect(const QString& MenuName, qint32 Index) = 0;
    [[nodiscard]] virtual bool PopupShow(const QString& MenuName, qint32& ItemSelected) = 0;
    // The number of items of a named list; -1 when there is no such list.
    virtual qint32 PopupCount(const QString& MenuName) = 0;
    // Shows its own failures.
    [[nodiscard]] virtual bool ListShow(const QString& MenuName, QString& Value) = 0;
    // Completes the query-form page, or fills the query-result page, shown in the main pane.
    [[nodiscard]] virtual bool QueryCompleteHtml() = 0;
    [[nodiscard]] virtual bool QueryResultCompleteHtml() = 0;
    // Runs the browse action for `BrowseName` (not expanded as a link argument) with
    // `ViewFlags`.
    [[nodiscard]] virtual bool ConfigureBrowse(const QString& BrowseName, qint32 ViewFlags) = 0;
    // Seeks `SeekText` in the browse list just opened; `NoWords`: as one key.
    [[nodiscard]] virtual bool BrowseFind(const QString& SeekText, bool NoWords,
                                          const QString& Text) = 0;
    // The program-wide texts of a key capture for a query-page field.
    virtual void SetCapture(const QString& FieldName, const QString& Value) = 0;
    // Shows the pending error to the reader (the exclamation box) and writes it to the log.
    virtual void DispError() = 0;
};
