// The toolbar buttons and the status panel that follow the list, the tests for its ends, and
// the input box's clearing and the rows' focus.
#include "client/browselist/BrowseViewPort.h"
#include "client/browselist/ListHeading.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/RowPicPort.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/qlcBrowse.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/QueryBackFile.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "common/RunTime.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"

namespace {}  // namespace

// True means failure, as in the other bool methods of this class that act on the list. The panel's
// text is a template from the database in the reader's language, filled with two values in a fixed
// order: the number of keys, then the number of checked ones. A translated template has to count
// on that order.
bool MainFrmBrowse::BrowseRefreshPanel() {
    const QString source = NavigationErrors::MainFrmSource("BrowseRefreshPanel");
    qlcBrowse* list = TopList("BrowseRefreshPanel");
    if (list == nullptr)
        return true;
    KxRegSvr::Database* database = frm_.OpenDatabase(source);
    if (database == nullptr)
        return true;
    const QString panel = database->Texts.Text(QStringLiteral("BRWPANEL"), language());
    view_.SetPanelText(2, KxRtxOle::Utility::FormatMessage(
                              panel, QStringList{QString::number(list->Keys),
                                                 QString::number(list->SelectedItems)}));
    return false;
}

// Picks one of three headings: the index's for a list opened by an ordinary action, the query's
// for a list that a search made, and a plain list heading for the rest.
void MainFrmBrowse::BrowseRefreshHeading() {
    qlcModule::NavStack& stack = frm_.Stack();
    qcliStack* top = qlcModule::StackTop(stack);
    KxRegSvr::Registry* session = registry();
    KxRegSvr::Database* database = frm_.OpenDatabase({});
    if (top == nullptr || session == nullptr || database == nullptr) {
        // There is no result to report a failure with, so the recorded error is dropped here, and
        // the heading is emptied rather than left showing another list's text.
        KxRtxOle::Utility::ErrorClear();
        view_.SetListHeading({});
        return;
    }
    const qlcBrowse& list = top->Browse();
    const QString lang = language();
    // The list's own name stands in when the database has no definition, and so no captions, for
    // it.
    QString caption = list.Name;
    if (database->Browses.Exists(list.Name))
        caption = session->LocalizedText((*database->Browses.Item(list.Name))->Captions, lang);
    if (top->Action != ActionNo::BrowseInternal) {
        view_.SetListHeading(ListHeading::OfIndex(caption, list.Keys, lang));
        return;
    }
    // A search's list sits on the frame of the search, which keeps what was asked.
    qint32 level = qlcModule::StackLevel(stack) - 1;
    // Levels count from 1. With three frames on the stack the level looked at is 2, just under the
    // top; with a single frame it is 0 and there is no frame below to ask.
    const qcliStack* below = level >= 1 ? qlcModule::StackGet(stack, level) : nullptr;
    if (below != nullptr && !below->QueryBackFile.isEmpty()) {
        QueryBackFileData asked;
        // QueryLoad gives true on failure, hence the negation. The form is looked up as well,
        // because the heading is built from its definition.
        if (!frm_.QueryLoad(asked, below) && database->QueryForms.Exists(asked.FormName)) {
            view_.SetListHeading(ListHeading::OfQuery(asked.Records,
                                                      **database->QueryForms.Item(asked.FormName),
                                                      *session, lang, asked.HitCount));
            return;
        }
        // Query data that does not load, or that names an unknown form, is no failure of the list:
        // the error is dropped and the plain heading below is used.
        KxRtxOle::Utility::ErrorClear();
    }
    view_.SetListHeading(ListHeading::OfList(caption, list.Keys, lang));
}

// AND and OR need at least two checked keys, EXTRACT and UNSELECTALL at least one. With one key
// checked, the first two are off and the last two on.
bool MainFrmBrowse::BrowseSetButtState(qlcBrowse& List) {
    const QString source = NavigationErrors::MainFrmSource("BrowseSetButtState");
    if (List.SelectedItems <= 1) {
        if (frm_.EnableButton(QStringLiteral("AND"), false) ||
            frm_.EnableButton(QStringLiteral("OR"), false)) {
            return NavigationErrors::Trace(source);
        }
    } else {
        KxRegSvr::Database* database = frm_.OpenDatabase({});
        for (const QString& keyword : {QStringLiteral("AND"), QStringLiteral("OR")}) {
            // Stays true when the list has no definition, or when its definition has no entry for
            // this button.
            bool enabled = true;
            const KxRegSvr::BrowseDef* def = List.BrowseRef.get();
            if (def != nullptr) {
                for (const std::shared_ptr<KxRegSvr::ButtonDef>& entry : def->Buttons) {
                    if (!entry || entry->Code != keyword)
                        continue;
                    // An entry with settings of its own decides by itself; otherwise the
                    // database's general button of the same code does, and its absence is a
                    // failure.
                    if (entry->OwnSettings) {
                        enabled = entry->Enabled;
                    } else {
                        const std::shared_ptr<KxRegSvr::ButtonDef>* button =
                            database != nullptr ? database->Buttons.Item(keyword) : nullptr;
                        if (button == nullptr)
                            return NavigationErrors::Trace(source);
                        enabled = (*button)->Enabled;
                    }
                    // The first entry with the code decides; later duplicates are not looked at.
                    break;
                }
            }
            if (frm_.EnableButton(keyword, enabled))
                return NavigationErrors::Trace(source);
        }
    }
    if (frm_.EnableButton(QStringLiteral("EXTRACT"), List.SelectedItems > 0) ||
        frm_.EnableButton(QStringLiteral("UNSELECTALL"), List.SelectedItems > 0)) {
        return NavigationErrors::Trace(source);
    }
    return false;
}

// Reads IsBottom and IsTop as they stand and does not work them out, so the caller must have set
// them for the current row, as findKeys does with BrowseCheckBottom and BrowseCheckTop.
bool MainFrmBrowse::BrowseScrollButtState(qlcBrowse& List, bool Redraw) {
    const bool bottom = List.IsBottom;
    const bool top = List.IsTop;
    if (frm_.EnableButton(QStringLiteral("BOTTOM"), !bottom) ||
        frm_.EnableButton(QStringLiteral("PGDOWN"), !bottom) ||
        frm_.EnableButton(QStringLiteral("PGUP"), !top) ||
        frm_.EnableButton(QStringLiteral("ROWDOWN"), !bottom) ||
        frm_.EnableButton(QStringLiteral("ROWUP"), !top) ||
        frm_.EnableButton(QStringLiteral("TOP"), !top)) {
        return NavigationErrors::Trace(NavigationErrors::MainFrmSource("BrowseScrollButtState"));
    }
    if (!Redraw)
        return false;
    // The bottom is tested first: when one row is both the first and the last key, the cursor goes
    // to kCursorLast. Between the ends 0 is passed.
    return BrowseRowFocus(true, bottom ? kCursorLast : top ? kCursorFirst : 0);
}

// Three results: -1 at the end of the list, 0 when more keys follow, 1 after a failure. An empty
// list, with no current row, counts as at its end, which turns the downward buttons off.
qint32 MainFrmBrowse::BrowseCheckBottom(qlcBrowse& List) {
    if (List.CurrRow <= 0)
        return -1;
    const std::shared_ptr<cBrowseKey>* item = List.KeyList.Item(List.CurrRow);
    if (item == nullptr) {
        (void)NavigationErrors::Trace(NavigationErrors::MainFrmSource("BrowseCheckBottom"));
        return 1;
    }
    return List.NextItem((*item)->KeyNo) == 0 ? -1 : 0;
}

// The mirror of BrowseCheckBottom, with the same three results, asking for the key before the
// current row's. A caller that tests for non-zero takes a failure for the top.
qint32 MainFrmBrowse::BrowseCheckTop(qlcBrowse& List) {
    if (List.CurrRow <= 0)
        return -1;
    const std::shared_ptr<cBrowseKey>* item = List.KeyList.Item(List.CurrRow);
    if (item == nullptr) {
        (void)NavigationErrors::Trace(NavigationErrors::MainFrmSource("BrowseCheckTop"));
        return 1;
    }
    return List.PreviousItem((*item)->KeyNo) == 0 ? -1 : 0;
}

// The kept text and the box are emptied together. If one were left, the reader would see a text
// that Enter no longer seeks, or Enter would seek one that is not shown.
void MainFrmBrowse::InputBoxClear() {
    TypedKey.clear();
    view_.InputBoxSetText({});
}

// The main window takes the focus first, so it has it even when the rows are disabled and cannot.
void MainFrmBrowse::RowPicFocus() {
    view_.MainFocus();
    if (view_.RowPic().Enabled())
        view_.RowPic().SetFocus();
}
