#pragma once

#include <QString>

#include "platform/rtx/Collection.h"

// One item of a named pop-up list that page scripts build (MainFrm::PopupAppend).
struct qlcPopup final {
    QString Caption;       // shown in the menu and in the check list
    bool Checked = false;  // the item's mark
    QString Tag;           // the item's value; identifies it in the check list
};

// One named list: items in append order, some under a key of their own.
using qlcPopupList = KxRtxOle::Collection<qlcPopup>;
