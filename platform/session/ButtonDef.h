#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/FontDef.h"
#include "platform/session/TextTable.h"

namespace KxRegSvr {

// A toolbar command. The same class serves a database's button definitions
// (`Database::Buttons`, keyed by Key) and the entries of a view's button set (`Buttons` of a
// browse, table, query form, menu, page or web client), where Code names the definition and the
// Own* flags say which of the entry's own settings replace the definition's.
class ButtonDef final {
public:
    QString Key;
    QString Code;  // command code; in a set entry a text beginning with "-" is a separator
    KxRegSvr::Captions Captions;  // per language; "%%" separates the caption from a keyboard hint
    TextTable ToolTips;  // per language; in a set entry, empty = the definition's tool tips
    QString Argument;
    bool Enabled = true;
    bool KbEnabled = true;
    qint32 Style = 0;  // 0 default, 1 check
    bool Visible = true;
    qint32 ShortcutIsChar = 0;
    qint32 ShortcutKey = 0;
    qint32 ShortcutShift = 0;
    FontDef Font;

    // Set entries only: which own settings apply.
    bool OwnArgument = false;
    bool OwnEnabled = false;
    bool OwnKbEnabled = false;
    bool OwnStyle = false;
    // The entry decides by its own Enabled instead of the database's button of the same Code.
    bool OwnSettings = false;

    // Copies every setting into `target`. The three options are accepted and not used.
    void CopyTo(ButtonDef& target, bool option1 = false, bool option2 = false,
                bool option3 = false) const;
};

using ButtonDefs = KxRtxOle::Collection<std::shared_ptr<ButtonDef>>;

// An entry of a pop-up set: the key of a button definition, or "-…" for a separator line.
class PopupSetItem final {
public:
    QString Text;
};

using PopupSet = KxRtxOle::Collection<std::shared_ptr<PopupSetItem>>;

}  // namespace KxRegSvr
