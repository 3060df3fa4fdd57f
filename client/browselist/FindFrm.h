#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "platform/session/FontDef.h"

// The find dialog of a browse list: a message, one labelled text field for each field of the
// list's stem definition, and the buttons find and cancel. This class holds what the window's
// controls show and answers their events; MainFrmBrowse::ConfigureStem builds its fields, and a
// view (FindFrmView, a fake in tests) shows it modally. It is built once and reused.
class FindFrm final {
public:
    // One search field: its label, its text box and the box's input flags (bit 1: digits only).
    struct Field {
        QString Caption;
        QString Text;
        bool Hidden = false;
        qint32 MaxLength = 0;  // 0 or less: no limit
        QString Tag;           // the stem field's Code in decimal
    };

    // Shows the form modally and returns once a button has hidden it; true when it could not be
    // shown (the error being handled raised).
    using View = std::function<bool(FindFrm& form)>;

    void SetView(View view) { view_ = std::move(view); }

    // Shows the dialog with the focus in field `FocusField` (1 when 0 or less). 0 when the find
    // button closed it, with the fields' texts joined by TAB in `Result`; 1 when cancelled
    // (`Result` untouched); -1 when it could not be shown (recorded as "FindFrm.Find").
    [[nodiscard]] qint32 Find(QString& Result, qint32 FocusField);

    // Controls, as ConfigureStem sets them.
    QString Caption;
    QString Message;
    KxRegSvr::FontDef MessageFont;
    KxRegSvr::FontDef DialogFont;
    QList<Field> Fields;  // field i is Fields[i - 1]
    QString FindCaption;
    QString CancelCaption;
    // Where the caret stands in field 1 when the dialog shows (-1: the field's own choice).
    qint32 Field1Caret = -1;
    bool Visible = false;

    // Form state.
    bool FocusSeen = false;
    bool Confirmed = false;
    qint32 FocusField = 1;

    // Events of the view.
    // A field got the focus: whether its whole text is to be selected (not the first time, so
    // that a caret the caller placed stays).
    bool FieldGotFocus(qint32 index);
    // A character typed into field `index`: false when it is refused (a digits-only field takes
    // only digits and control codes); the view then swallows it and beeps.
    bool FieldKeyPress(qint32 index, qint32 key) const;
    // Button 0 finds, button 1 cancels; both hide the dialog.
    void Command1Click(qint32 index);
    // An attempt to close the window: one that is not the program's own unload cancels and only
    // hides. Returns whether the close is refused.
    bool QueryUnload(bool byProgram);

private:
    View view_;
};
