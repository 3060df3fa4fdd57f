#include "platform/ui/widgets/DialogListKeys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>

#include "platform/ui/widgets/NothingChosen.h"

namespace {

// A widget of the dialog's own window (not a drop-down's list) that the reader sees once it
// shows, and may use.
bool ShownIn(const QWidget& widget, const QDialog& dialog) {
    return widget.window() == &dialog && widget.isVisibleTo(&dialog) && widget.isEnabled();
}

// Whether the dialog has a field of the kind `Field` that the reader types into.
template <typename Field>
bool FieldToType(const QDialog& dialog) {
    const QList<Field*> fields = dialog.findChildren<Field*>();
    return std::any_of(fields.cbegin(), fields.cend(), [&dialog](const Field* field) {
        return !field->isReadOnly() && ShownIn(*field, dialog);
    });
}

// Whether the dialog asks for something typed: a field the reader fills first has the keyboard.
bool SomethingToType(const QDialog& dialog) {
    return FieldToType<QLineEdit>(dialog) || FieldToType<QAbstractSpinBox>(dialog) ||
           FieldToType<QTextEdit>(dialog) || FieldToType<QPlainTextEdit>(dialog);
}

}  // namespace

namespace DialogListKeys {

void Take(QDialog& dialog) {
    for (QAbstractItemView* list : dialog.findChildren<QAbstractItemView*>()) {
        if (list->window() == &dialog)
            NothingChosen::On(*list);
    }
    if (SomethingToType(dialog))
        return;
    // The first list the Tab keys reach, as the reader would reach it.
    for (QWidget* next = dialog.nextInFocusChain(); next != nullptr && next != &dialog;
         next = next->nextInFocusChain()) {
        auto* list = qobject_cast<QAbstractItemView*>(next);
        if (list != nullptr && ShownIn(*list, dialog) &&
            (list->focusPolicy() & Qt::TabFocus) != 0) {
            list->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace DialogListKeys
