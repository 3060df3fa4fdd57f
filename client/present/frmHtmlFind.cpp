/*
 * Runs the find dialog as one modal exchange: Find loads the controls, hands over to the view and,
 * once it returns, reads the outcome that CommandClick left in buttonIndex_. Index 0 copies the
 * text and options back to the caller.
 */
#include "client/present/frmHtmlFind.h"

#include "common/DvRtxExtra.h"
#include "platform/rtx/UtilityErrors.h"

qint32 frmHtmlFind::Find(QString& Text, qint32& Flags) {
    // A fresh window on every call: nothing of an earlier one is left.
    buttonIndex_ = 0;
    WholeWordChecked = (Flags & WholeWord) != 0;
    MatchCaseChecked = (Flags & MatchCase) != 0;
    UpChosen = (Flags & Upwards) != 0;
    // Goes through TextChange so that FindEnabled already fits the starting text.
    TextChange(Text.left(MaxText));
    Visible = true;
    if (!view_ || view_(*this)) {
        const QString source = QStringLiteral("frmFind.Find");
        DvRtxExtra::ErrorRecord(source);
        (void)KxRtxOle::Utility::MessageBox({});
        Visible = false;
        return -1;
    }
    Visible = false;
    const qint32 result = buttonIndex_;
    if (result == 0) {
        Text = Text1;
        Flags = (WholeWordChecked ? WholeWord : 0) | (MatchCaseChecked ? MatchCase : 0) |
                (UpChosen ? Upwards : 0);
    }
    return result;
}

void frmHtmlFind::TextChange(const QString& text) {
    Text1 = text.left(MaxText);
    FindEnabled = !Text1.isEmpty();
}

void frmHtmlFind::CommandClick(qint32 index) {
    // An empty text cannot be confirmed, not even with Enter.
    if (index == 0 && !FindEnabled)
        return;
    buttonIndex_ = index;
    Visible = false;
}

bool frmHtmlFind::QueryUnload(bool byProgram) {
    if (byProgram)
        return false;
    // Index 1 makes Find return 1 and leave its arguments alone.
    CommandClick(1);
    return true;
}
