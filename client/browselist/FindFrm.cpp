/*
 * Runs the find dialog as one blocking call: Find resets the outcome, the view shows the form, and
 * the button events set Confirmed and hide it before the view returns. Find then turns that state
 * into its result code and the joined text.
 */
#include "client/browselist/FindFrm.h"

#include <QCoreApplication>

#include "client/navigation/NavigationErrors.h"
#include "common/RunTime.h"
#include "platform/rtx/UtilityText.h"

namespace {

constexpr qint32 kDigitsOnly = 1;

}  // namespace

qint32 FindFrm::Find(QString& Result, qint32 FocusField_) {
    Confirmed = false;
    FocusField = FocusField_ > 0 ? FocusField_ : 1;
    Visible = true;
    if (!view_ || view_(*this)) {
        Visible = false;
        Field1Caret = -1;
        (void)NavigationErrors::Fail(
            QStringLiteral("FindFrm.Find"), RunTime::ErrInvalidProcedureCall,
            QCoreApplication::translate("FindFrm", "Impossibile mostrare la finestra di ricerca."));
        return -1;
    }
    Visible = false;
    Field1Caret = -1;
    if (!Confirmed)
        return 1;
    const QString tab = QStringLiteral("\t");
    QString text;
    for (const Field& field : Fields)
        text += field.Text + tab;
    // Only tabs at the end go, so each text keeps its field's place: an empty first field and
    // "rossi" in the second give a tab, then "rossi".
    Result = KxRtxOle::Utility::TrimTrailing(text, tab);
    return 0;
}

bool FindFrm::FieldGotFocus(qint32) {
    if (!FocusSeen) {
        FocusSeen = true;
        return false;
    }
    return true;
}

bool FindFrm::FieldKeyPress(qint32 index, qint32 key) const {
    // The flags may hold other bits beside the digits-only one.
    if (index < 1 || index > Fields.size() || (Fields.at(index - 1).Tag.toInt() & kDigitsOnly) == 0)
        return true;
    // In a digits-only field 48 to 57 and the control codes below 32 pass: 8 (Backspace) is taken,
    // 97 ("a") is refused.
    return !((key >= 32 && key <= 47) || (key >= 58 && key <= 255));
}

void FindFrm::Command1Click(qint32 index) {
    Confirmed = index == 0;
    FocusSeen = false;
    Visible = false;
}

bool FindFrm::QueryUnload(bool byProgram) {
    if (byProgram)
        return false;
    // Confirmed is still false from the start of Find, so this way out counts as a cancel.
    Visible = false;
    return true;
}
