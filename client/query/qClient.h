#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class qClientPort;
class qSrv;

namespace KxRegSvr {
class Registry;
}

// The page bridge: what the scripts of the program's own pages create to reach the running
// program. It hands them the session's query server and a read-only view of the configuration
// registry, fills and shows the main window's named pop-up lists, asks the main window to
// complete a query page, draws a bookshelf and opens a browse view for a query-page field.
// Every member forwards to the main window; a failure is shown to the reader there (the pending
// error, once; the same failure again from the same page only through the result) and reported
// by the result: true for Boolean members, "" for texts. An error raised here is recorded under
// "qClient.<member>" first. No error text reaches the script, only the result.
class qClient final {
public:
    // `server` and `registry` are the program's; the client owns neither.
    qClient(qClientPort& frame, std::shared_ptr<qSrv> server, KxRegSvr::Registry* registry);
    ~qClient();

    std::shared_ptr<qSrv> qServer;
    KxRegSvr::Registry* qRegistry = nullptr;

    // The bookshelf of the page (MainFrm::BookShelf); true when it could not be drawn, which
    // has been shown as an error.
    [[nodiscard]] bool Shelf(const QString& ImageList, QString& DbName, QString& BrowseName,
                             QString& RangeStart, QString& RangeEnd, qint32& Items);
    [[nodiscard]] bool PopupRemove(const QString& MenuName, const QVariant& Index);
    // `Value` receives the tags of the items ticked; unchanged on failure or cancel.
    [[nodiscard]] bool ListShow(const QString& MenuName, QVariant& Value);
    // `ItemSelected` must hold a number; it receives the index chosen, -1 for none.
    [[nodiscard]] bool PopupShow(const QString& MenuName, QVariant& ItemSelected);
    [[nodiscard]] bool PopupSelect(const QString& MenuName, qint32 Index);
    [[nodiscard]] bool PopupAppend(const QString& MenuName, const QString& Caption,
                                   const QString& Value, const QString& Key = {});
    [[nodiscard]] bool PopupCreate(const QString& Name);
    QString PopupItemValue(const QString& MenuName, qint32 Index);
    QString PopupItemCaption(const QString& MenuName, qint32 Index);
    // `Caption` and `Value` receive the item's texts; unchanged on failure.
    [[nodiscard]] bool PopupItem(const QString& MenuName, qint32 Index, QVariant& Caption,
                                 QVariant& Value);
    // `Action` 2 completes the query form shown, 4 fills the query-result page shown; any other
    // fails with error 20016. `Parms` is not used.
    [[nodiscard]] bool CompleteDocument(qint32 Action, const QVariant& Parms = {});
    // Opens browse `BrowseName` as a list for the query-page field `FieldName` (the capture
    // texts are set first) and, when `SeekValue` is not "", positions it on that key.
    [[nodiscard]] bool OpenBrowse(const QString& BrowseName, const QString& FieldName,
                                  const QString& SeekValue);

private:
    // Whether a page's index from 0 lies outside the items of `MenuName`: such a call fails
    // before the main window is asked, recorded under "qClient.<member>" and shown.
    [[nodiscard]] bool refusedIndex(const QString& MenuName, qint32 Index, const char* member);
    // The caption or (`value`) the tag of an item; "" after a failure, which is shown.
    QString popupItemText(const QString& MenuName, qint32 Index, bool value);
    // Records the pending error under "qClient.<member>" and shows it.
    void raised(const char* member);
    qClientPort& frame_;
};
