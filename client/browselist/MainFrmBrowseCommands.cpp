// The browse view's command table, and the help, product-information and pop-up commands that
// leave the list for another view or run a command of its own.
#include "client/browselist/BrowseViewPort.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/RowPicPort.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qlcModulePages.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleFocus.h"
#include "platform/session/BrowseDef.h"

qint16 MainFrmBrowse::ExecuteCmdBrowse(const QString& Cmd, const QString& Arg, bool FromKeyboard) {
    // The list takes the focus on every command, also one that does nothing, and is the control
    // the focus goes back to after a dialog.
    RowPicPort& pic = view_.RowPic();
    if (QObject* control = pic.FocusControl())
        qlcModule::FocusSet(frm_.Globals(), control);
    else
        pic.SetFocus();

    ActionOpeners& openers = frm_.Openers();
    // The row the selection commands work on; -1 after a failure.
    const auto currentRow = [this]() -> qint32 {
        qlcBrowse* list = TopList("ExecuteCmdBrowse");
        return list != nullptr ? list->CurrRow : -1;
    };
    const auto select = [&](qint32 mode) -> qint16 {
        const qint32 row = currentRow();
        return row < 0 ? qint16(-1) : MainFrm::CommandResult(BrowseSelect(row, mode));
    };

    if (Cmd == u"AND")
        return MainFrm::CommandResult(BrowseNavigate(true, 1, {}));
    if (Cmd == u"BOTTOM")
        return MainFrm::CommandResult(BrowseBottom());
    if (Cmd == u"CAPTURE")
        return MainFrm::CommandResult(BrowseCapture());
    if (Cmd == u"CLIPBOARD")
        return 0;
    // A plain step back: the list keeps nothing that needs saving.
    if (Cmd == u"BACK" || Cmd == u"CLOSE")
        return MainFrm::CommandResult(openers.Back(1));
    if (Cmd == u"CLOSEALL")
        return frm_.GoHome();
    if (Cmd == u"EXPORT")
        return MainFrm::CommandResult(openers.BrowseExport(Arg));
    if (Cmd == u"EXTRACT")
        return MainFrm::CommandResult(BrowseSubSet(true));
    if (Cmd == u"FILTER")
        return MainFrm::CommandResult(BrowseFilters());
    // The index is searched, not a page.
    if (Cmd == u"FIND")
        return MainFrm::CommandResult(BrowseFindAction());
    if (Cmd == u"FINDNEXT")
        return 0;
    if (Cmd == u"FONT")
        return MainFrm::CommandResult(BrowseFontChange());
    if (Cmd == u"HBACK")
        return MainFrm::CommandResult(openers.TipsBack());
    if (Cmd == u"HELP")
        return MainFrm::CommandResult(BrowseHelp());
    if (Cmd == u"HISTORY")
        return MainFrm::CommandResult(frm_.History());
    if (Cmd == u"INFO")
        return MainFrm::CommandResult(BrowseProductInfo(Arg));
    if (Cmd == u"KEYBOARD")
        return MainFrm::CommandResult(BrowseFindKeyboard());
    if (Cmd == u"MAIL" || Cmd == u"MEMORY" || Cmd == u"MEMORYFOLDER" || Cmd == u"GARVENTA")
        return 0;
    if (Cmd == u"OPEN")
        return MainFrm::CommandResult(BrowseOpenAction(Arg));
    if (Cmd == u"OPTIONS")
        return 0;
    if (Cmd == u"OR")
        return MainFrm::CommandResult(BrowseNavigate(true, 2, {}));
    if (Cmd == u"OTHER")
        return MainFrm::CommandResult(openers.OtherDisp());
    if (Cmd == u"PGDOWN")
        return MainFrm::CommandResult(BrowsePageDown());
    if (Cmd == u"PGUP")
        return MainFrm::CommandResult(BrowsePageUp());
    if (Cmd == u"POPUP")
        return MainFrm::CommandResult(BrowsePopup());
    // The query form named by the button, refilled with the query that made this list.
    if (Cmd == u"QUERY")
        return MainFrm::CommandResult(frm_.BrowseQuery(Arg, 0));
    if (Cmd == u"QUIT") {
        qlcModule::SessionEnd(frm_.Globals());
        return 0;
    }
    if (Cmd == u"ROWDOWN")
        return MainFrm::CommandResult(BrowseRowDown(FromKeyboard));
    if (Cmd == u"ROWUP")
        return MainFrm::CommandResult(BrowseRowUp(FromKeyboard));
    if (Cmd == u"SELECT")
        return select(1);
    if (Cmd == u"SELECTMODE")
        return 0;
    if (Cmd == u"SETOPS")
        return MainFrm::CommandResult(BrowseSetOps());
    if (Cmd == u"TOP")
        return MainFrm::CommandResult(BrowseTop());
    if (Cmd == u"UNSELECT")
        return select(2);
    // Every key is unchecked; the row is only the procedure's argument.
    if (Cmd == u"UNSELECTALL")
        return select(3);
    return 0;
}

bool MainFrmBrowse::parkList(const char* procedure) {
    const QString source = NavigationErrors::MainFrmSource(procedure);
    qlcBrowse* list = TopList(procedure);
    if (list == nullptr)
        return true;
    if (qlcModule::BrowseFlush(frm_.Stack().Context, *list, 0) != 0)
        return NavigationErrors::Trace(source);
    return false;
}

bool MainFrmBrowse::BrowseHelp() {
    const QString source = QStringLiteral("MainFrm.BrowseHelp");
    qlcBrowse* list = TopList("BrowseHelp");
    if (list == nullptr)
        return true;
    const QString page = list->BrowseRef != nullptr ? list->BrowseRef->Help : QString();
    return frm_.ViewHelp("BrowseHelp", page, true, false, [this] {
        return parkList("BrowseHelp");
    }) && NavigationErrors::Trace(source);
}

bool MainFrmBrowse::BrowseProductInfo(const QString& Arg) {
    return frm_.ViewProductInfo("BrowseProductInfo", Arg, false,
                                [this] { return parkList("BrowseProductInfo"); });
}

bool MainFrmBrowse::BrowsePopup() {
    return frm_.ViewPopup("BrowsePopup",
                          [this](const QString& Cmd, const QString& Arg, bool FromPage) {
                              return ExecuteCmdBrowse(Cmd, Arg, FromPage);
                          });
}
