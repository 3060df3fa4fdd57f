/*
 * Carries calls from a page's scripts to the main window through frame_ and turns each outcome
 * into a plain result. When the main window reports a failure, its error is already pending, so
 * the method only has it shown with DispError and returns true or "". Errors found here, such as
 * an index out of range or an argument of the wrong type, are first raised with Err::Raise and
 * then passed to raised(), which records and shows them. ListShow differs: its failures are shown
 * by the main window itself.
 */
#include "client/query/qClient.h"

#include <QCoreApplication>

#include "client/query/qClientPort.h"
#include "client/query/qSrv.h"
#include "common/DvRtxExtra.h"
#include "platform/browser/ScriptObject.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/OutsideNumber.h"
#include "platform/session/Registry.h"

namespace {

constexpr qint32 kErrUnknownName = 20016;
constexpr qint32 kCompleteQuery = 2;
constexpr qint32 kCompleteResult = 4;
// A list of exactly one key stays a list instead of opening that key.
constexpr qint32 kViewKeepList = 1;

// Source("Shelf") gives "qClient.Shelf".
QString Source(const char* member) {
    return QStringLiteral("qClient.") + QLatin1String(member);
}

}  // namespace

// The frame is kept as a reference and the registry as a bare pointer, so both must outlive this
// object; the server is held by a shared pointer.
qClient::qClient(qClientPort& frame, std::shared_ptr<qSrv> server, KxRegSvr::Registry* registry)
    : qServer(std::move(server)), qRegistry(registry), frame_(frame) {}

qClient::~qClient() = default;

// Needs an error already pending. The record comes first, so that the error shown next carries the
// member's name.
void qClient::raised(const char* member) {
    DvRtxExtra::ErrorRecord(Source(member));
    frame_.DispError();
}

// The main window works directly on the caller's variables; nothing here restores them after a
// failure.
bool qClient::Shelf(const QString& ImageList, QString& DbName, QString& BrowseName,
                    QString& RangeStart, QString& RangeEnd, qint32& Items) {
    if (frame_.BookShelf(ImageList, DbName, BrowseName, RangeStart, RangeEnd, Items)) {
        frame_.DispError();
        return true;
    }
    return false;
}

// The index goes on unchecked: it may be a key, and positions here count from 1, so refusedIndex,
// which counts from 0, does not fit.
bool qClient::PopupRemove(const QString& MenuName, const QVariant& Index) {
    if (frame_.PopupRemove(MenuName, Index)) {
        frame_.DispError();
        return true;
    }
    return false;
}

bool qClient::ListShow(const QString& MenuName, QVariant& Value) {
    // The main window edits this copy, which is what leaves Value untouched when the call fails or
    // is cancelled.
    QString text = Value.toString();
    // The main window has shown its own failure.
    if (frame_.ListShow(MenuName, text))
        return true;
    Value = text;
    return false;
}

bool qClient::refusedIndex(const QString& MenuName, qint32 Index, const char* member) {
    const qint32 count = frame_.PopupCount(MenuName);
    // Filled by the check but not used afterwards; only the answer matters. In a list of 3 items,
    // 0 to 2 pass and 3 is refused.
    qint32 position = 0;
    // A missing list is the main window's failure to tell.
    if (count < 0 || OutsideNumber::Position(Index, count, position))
        return false;
    // Checked here, before the main window turns it into a position; the reader is told as of
    // any failure of the page's call.
    Err::Raise(kErrSubscript, Source(member),
               QCoreApplication::translate("qClient", "Indice %1 non compreso nell'intervallo")
                   .arg(Index));
    raised(member);
    return true;
}

bool qClient::PopupShow(const QString& MenuName, QVariant& ItemSelected) {
    qint32 selected = 0;
    // An invalid variant, one that holds nothing, is accepted and leaves the selection at 0;
    // anything else must convert to a number.
    const bool ok = !ItemSelected.isValid() || ScriptCall::ToLong(ItemSelected, selected);
    if (!ok) {
        // Refused before the list shows, and told as any failure of the call.
        Err::Raise(kErrTypeMismatch, Source("PopupShow"),
                   QCoreApplication::translate("qClient", "Tipo non corrispondente"));
        raised("PopupShow");
        return true;
    }
    if (frame_.PopupShow(MenuName, selected)) {
        frame_.DispError();
        return true;
    }
    ItemSelected = selected;
    return false;
}

bool qClient::PopupSelect(const QString& MenuName, qint32 Index) {
    // A negative index unmarks every item.
    if (Index >= 0 && refusedIndex(MenuName, Index, "PopupSelect"))
        return true;
    if (frame_.PopupSelect(MenuName, Index)) {
        frame_.DispError();
        return true;
    }
    return false;
}

bool qClient::PopupAppend(const QString& MenuName, const QString& Caption, const QString& Value,
                          const QString& Key) {
    if (frame_.PopupAppend(MenuName, Caption, Value, Key)) {
        frame_.DispError();
        return true;
    }
    return false;
}

bool qClient::PopupCreate(const QString& Name) {
    if (frame_.PopupCreate(Name)) {
        frame_.DispError();
        return true;
    }
    return false;
}

// The flag chooses both the member named in the error and the text returned. An item whose own
// text is empty also gives "", so the result alone can't tell that from a failure.
QString qClient::popupItemText(const QString& MenuName, qint32 Index, bool value) {
    QString caption;
    QString tag;
    if (refusedIndex(MenuName, Index, value ? "PopupItemValue" : "PopupItemCaption"))
        return {};
    if (frame_.PopupItem(MenuName, Index, caption, tag)) {
        frame_.DispError();
        return {};
    }
    return value ? tag : caption;
}

QString qClient::PopupItemValue(const QString& MenuName, qint32 Index) {
    return popupItemText(MenuName, Index, true);
}

QString qClient::PopupItemCaption(const QString& MenuName, qint32 Index) {
    return popupItemText(MenuName, Index, false);
}

bool qClient::PopupItem(const QString& MenuName, qint32 Index, QVariant& Caption, QVariant& Value) {
    QString caption;
    QString value;
    if (refusedIndex(MenuName, Index, "PopupItem"))
        return true;
    if (frame_.PopupItem(MenuName, Index, caption, value)) {
        frame_.DispError();
        return true;
    }
    // Assigned only after the main window has succeeded, so a failure can't leave one of the two
    // changed.
    Caption = caption;
    Value = value;
    return false;
}

bool qClient::CompleteDocument(qint32 Action, const QVariant&) {
    bool failed = false;
    if (Action == kCompleteQuery) {
        failed = frame_.QueryCompleteHtml();
    } else if (Action == kCompleteResult) {
        failed = frame_.QueryResultCompleteHtml();
    } else {
        // Without a registry the message is just the number: action 3 gives "3".
        const QString text = qRegistry != nullptr
                                 ? qRegistry->MessageText(kErrUnknownName, QString::number(Action))
                                 : QString::number(Action);
        Err::Raise(kErrUnknownName, Source("CompleteDocument"), text);
        raised("CompleteDocument");
        return true;
    }
    // Both page actions meet here with their error already recorded by the main window, so it is
    // shown without raising another.
    if (failed) {
        frame_.DispError();
        return true;
    }
    return false;
}

bool qClient::OpenBrowse(const QString& BrowseName, const QString& FieldName,
                         const QString& SeekValue) {
    // The capture texts are set before the browse opens and stay set if opening fails.
    frame_.SetCapture(FieldName, SeekValue);
    if (frame_.ConfigureBrowse(BrowseName, kViewKeepList)) {
        frame_.DispError();
        return true;
    }
    // The seek needs the list opened just above. When it fails the result is true although the
    // browse is already open, so true does not mean that nothing happened.
    if (!SeekValue.isEmpty() && frame_.BrowseFind(SeekValue, true, {})) {
        frame_.DispError();
        return true;
    }
    return false;
}
