// The browse view's command table.
#include "client/browselist/MainFrmBrowse.h"
#include "client/database/qlcBrowse.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/NavigationErrors.h"

namespace {

qint16 Used(bool failed) {
    return failed ? -1 : 0;
}

}  // namespace

qint16 MainFrmBrowse::ExecuteCmdBrowse(const QString& Cmd, const QString& Arg, bool FromKeyboard) {
    if (Cmd == u"ROWDOWN")
        return Used(BrowseRowDown(FromKeyboard));
    if (Cmd == u"ROWUP")
        return Used(BrowseRowUp(FromKeyboard));
    if (Cmd == u"PGDOWN")
        return Used(BrowsePageDown());
    if (Cmd == u"PGUP")
        return Used(BrowsePageUp());
    if (Cmd == u"TOP")
        return Used(BrowseTop());
    if (Cmd == u"BOTTOM")
        return Used(BrowseBottom());
    if (Cmd == u"BACK" || Cmd == u"CLOSE")
        return Used(frm_.Openers().Back(1));
    if (Cmd == u"SETOPS")
        return Used(BrowseSetOps());
    if (Cmd == u"FILTER")
        return Used(BrowseFilters());
    if (Cmd == u"OPEN")
        return Used(BrowseOpenAction(Arg));
    if (Cmd == u"AND")
        return Used(BrowseNavigate(true, 1, {}));
    if (Cmd == u"OR")
        return Used(BrowseNavigate(true, 2, {}));
    if (Cmd == u"EXTRACT")
        return Used(BrowseSubSet(true));
    if (Cmd == u"FIND")
        return Used(BrowseFindAction());
    if (Cmd == u"KEYBOARD")
        return Used(BrowseFindKeyboard());
    if (Cmd == u"CAPTURE")
        return Used(BrowseCapture());
    if (Cmd == u"FONT")
        return Used(BrowseFontChange());
    // The query form named by the button, refilled with the query that made this list.
    if (Cmd == u"QUERY")
        return Used(frm_.BrowseQuery(Arg, 0));
    qlcBrowse* list = nullptr;
    if (Cmd == u"SELECT" || Cmd == u"UNSELECT" || Cmd == u"UNSELECTALL") {
        list = TopList("ExecuteCmdBrowse");
        if (list == nullptr)
            return -1;
    }
    if (Cmd == u"SELECT")
        return Used(BrowseSelect(list->CurrRow, 1));
    if (Cmd == u"UNSELECT")
        return Used(BrowseSelect(list->CurrRow, 2));
    if (Cmd == u"UNSELECTALL")
        return Used(BrowseSelect(list->CurrRow, 3));
    return 0;
}
