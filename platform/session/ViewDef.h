#pragma once

#include <QString>

#include "platform/session/ButtonDef.h"
#include "platform/session/RefItem.h"
#include "platform/session/TextTable.h"

namespace KxRegSvr {

// What every view definition (browse, record table, query form, menu, page, web client) carries
// for the window set-up: its toolbar and pop-up sets and the tips pane settings.
class ViewDef {
public:
    virtual ~ViewDef() = default;

    QString Name;
    KxRegSvr::Captions Captions;
    // The button set. Master resolution rebuilds it: these entries are the definition's toolbar
    // commands (its `Commands`), and copying a master's `Buttons` copies this set.
    ButtonDefs Buttons;
    PopupSet Popup;
    bool LargeButtons = false;
    qint32 TipsButtons = 0;  // bits 1 BACK, 2 QUIT, 4 CLOSE, 8 HELP
    qint32 TipsAlign = 0;
    qint32 TipsFlags = 0;
    qint32 TipsWidth = 0;
    qint32 ToolAlign = 0;
    qint32 ToolTips = 0;
    // Master references by kind; the only kind the program resolves is "TOOLBAR".
    RefList Masters;
    QString Help;  // help page name

    // Master resolution's name for the button set.
    ButtonDefs& Commands() { return Buttons; }
    const ButtonDefs& Commands() const { return Buttons; }
};

}  // namespace KxRegSvr
