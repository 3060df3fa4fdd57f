// The browse view's command table.
#include "client/browselist/MainFrmBrowse.h"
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
    if (Cmd == u"CLOSE")
        return Used(frm_.Openers().Back(1));
    if (Cmd == u"SETOPS")
        return Used(frm_.Openers().BrowseSetOps());
    if (Cmd == u"OPEN") {
        // Opening what the current key points to belongs to the key actions.
        return Used(frm_.Openers().BrowseNavigate(0, 0, Arg));
    }
    return 0;
}
