// The named pop-up lists that page scripts fill and show through the page bridge.
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/frmPopup.h"
#include "client/navigation/NavigationErrors.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleHook.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/OutsideNumber.h"

namespace {

// The collection has recorded why; the caller's source goes on the trail.
constexpr qint32 kPassThrough = 4;

bool Failed(const char* procedure) {
    DvRtxExtra::ErrorRecord(NavigationErrors::MainFrmSource(procedure), kPassThrough);
    return true;
}

void Untick(qlcPopupList& list) {
    for (qlcPopup& item : list)
        item.Checked = false;
}

}  // namespace

qlcPopupList* MainFrm::popupList(const QString& MenuName, const char* procedure) {
    qlcPopupList* list = PopupLists.Item(MenuName);
    if (list == nullptr)
        (void)Failed(procedure);
    return list;
}

bool MainFrm::PopupCreate(const QString& Name) {
    if (PopupLists.Exists(Name)) {
        PopupLists.Item(Name)->Clear();
        return false;
    }
    return PopupLists.Add(qlcPopupList{}, Name) && Failed("PopupCreate");
}

bool MainFrm::PopupAppend(const QString& MenuName, const QString& Caption, const QString& Value,
                          const QString& Key) {
    qlcPopupList* list = popupList(MenuName, "PopupAppend");
    if (list == nullptr)
        return true;
    return list->Add(qlcPopup{Caption, false, Value}, Key) && Failed("PopupAppend");
}

qlcPopup* MainFrm::popupAt(qlcPopupList& list, qint32 Index, const char* procedure) {
    // The index comes from a page: it is checked before it becomes a position.
    qint32 position = 0;
    if (!OutsideNumber::Position(Index, list.Count(), position)) {
        KxRtxOle::CollectionDetail::failPosition("Item", Index);
        (void)Failed(procedure);
        return nullptr;
    }
    return list.Item(position);
}

bool MainFrm::PopupRemove(const QString& MenuName, const QVariant& Index) {
    qlcPopupList* list = popupList(MenuName, "PopupRemove");
    if (list == nullptr)
        return true;
    // A number is a position from 1, anything else an item key.
    bool number = false;
    const qint32 position = Index.typeId() == QMetaType::QString ? 0 : Index.toInt(&number);
    const bool failed = number ? list->Remove(position) : list->Remove(Index.toString());
    return failed && Failed("PopupRemove");
}

bool MainFrm::PopupItem(const QString& MenuName, qint32 Index, QString& Caption, QString& Value) {
    qlcPopupList* list = popupList(MenuName, "PopupItem");
    if (list == nullptr)
        return true;
    const qlcPopup* item = popupAt(*list, Index, "PopupItem");
    if (item == nullptr)
        return true;
    Caption = item->Caption;
    Value = item->Tag;
    return false;
}

bool MainFrm::PopupSelect(const QString& MenuName, qint32 Index) {
    qlcPopupList* list = popupList(MenuName, "PopupSelect");
    if (list == nullptr)
        return true;
    // Every mark goes first, so an index past the end fails with the list unmarked.
    Untick(*list);
    if (Index < 0)
        return false;
    qlcPopup* item = popupAt(*list, Index, "PopupSelect");
    if (item == nullptr)
        return true;
    item->Checked = true;
    return false;
}

qint32 MainFrm::PopupCount(const QString& MenuName) {
    const qlcPopupList* list = PopupLists.Find(MenuName);
    return list == nullptr ? -1 : list->Count();
}

bool MainFrm::PopupShow(const QString& MenuName, qint32& ItemSelected) {
    qlcPopupList* list = popupList(MenuName, "PopupShow");
    if (list == nullptr)
        return true;
    QList<qlcPopup> entries;
    for (const qlcPopup& item : *list)
        entries.append(item);
    PopupChoice = -1;
    PopupMenuPort& port = popupPort_ != nullptr ? *popupPort_ : noPopupPort_;
    // The menu runs the event loop: the list may change while it is open, so it is looked up
    // again afterwards.
    PopupChoice = port.PopupListShow(entries);
    if (PopupChoice >= 0) {
        list = popupList(MenuName, "PopupShow");
        if (list == nullptr)
            return true;
        qlcPopup* chosen = popupAt(*list, PopupChoice, "PopupShow");
        if (chosen == nullptr)
            return true;
        Untick(*list);
        chosen->Checked = true;
    }
    ItemSelected = PopupChoice;
    return false;
}

bool MainFrm::ListShow(const QString& MenuName, QString& Value) {
    qlcModule::HookFlagsSet(globals_, 3);
    struct HookBack final {
        qlcGlobals& globals;
        ~HookBack() { qlcModule::HookFlagsSet(globals, 0); }
    } hookBack{globals_};
    const qlcPopupList* list = popupList(MenuName, "ListShow");
    if (list == nullptr) {
        DispError();
        return true;
    }
    PopupMenuPort& port = popupPort_ != nullptr ? *popupPort_ : noPopupPort_;
    return frmPopup::ListShow(port, *list, Value);
}
