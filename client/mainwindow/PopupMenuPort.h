#pragma once

#include <QList>

#include "client/mainwindow/frmPopup.h"
#include "client/mainwindow/qlcPopup.h"

// The two ways the main window shows a named pop-up list. The view implements them; tests use a
// fake. Without a window nothing is chosen and nothing confirmed.
class PopupMenuPort {
public:
    virtual ~PopupMenuPort() = default;
    // Shows the items as a context menu at the mouse, with their check marks, and waits; the
    // index of the entry chosen (from 0), -1 when the menu was dismissed.
    virtual qint32 PopupListShow(const QList<qlcPopup>& items) {
        (void)items;
        return -1;
    }
    // Shows the rows as the modal check list (caption " ", "OK", "Annulla", "Seleziona Tutti",
    // "Deseleziona Tutti"); the reader's ticks come back in `rows`. True when confirmed with OK.
    virtual bool CheckListShow(QList<frmPopup::Row>& rows) {
        (void)rows;
        return false;
    }
};
