/*
 * Runs a modal choice: the caller adds lines and calls Show, the view blocks while Command1Click
 * records the choice and hides the form, and the caller then reads the tag.
 */
#include "client/browselist/FiltersFrm.h"

FiltersFrm::FiltersFrm(View view, Warn warn) : view_(std::move(view)), warn_(std::move(warn)) {}

void FiltersFrm::AddItem(const QString& text, qint32 itemData) {
    List1.append(text);
    ItemData.append(itemData);
}

bool FiltersFrm::Show() {
    Visible = true;
    const bool failed = !view_ || view_(*this);
    Visible = false;
    return failed;
}

void FiltersFrm::Command1Click(qint32 index) {
    if (index == 0) {
        // With no line chosen the form stays open, so the reader can still pick one.
        if (ListIndex < 0 || ListIndex >= List1.size()) {
            if (warn_)
                warn_(QStringLiteral("Nessun filtro selezionato"), Caption());
            return;
        }
        Command1Tag = QString::number(ListIndex);
    }
    Visible = false;
}

bool FiltersFrm::QueryUnload(bool byProgram) {
    if (byProgram)
        return false;
    Command1Click(1);
    return true;
}
