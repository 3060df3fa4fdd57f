/*
 * Hands the main window's calls on to the browse view, held by reference, or to the record view, a
 * member here, and passes their results back unchanged. On the way it adapts some arguments:
 * numbers become yes/no values and an empty search key becomes no key. Only the language change
 * chooses between the views, by the action of the top navigation frame.
 */
#include "client/browselist/BrowseOpeners.h"

#include "client/browselist/MainFrmBrowse.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/qlcModuleStack.h"

bool BrowseOpeners::OpenBrowse(ActionRecord& Rec, qint32 BrowseOptions) {
    // The view takes its flags by reference and may change them; the copy takes those changes, and
    // the caller does not see them.
    qint32 flags = BrowseOptions;
    return browse_.OpenBrowse(Rec, flags);
}

qint16 BrowseOpeners::ExecuteCmdBrowse(const QString& Cmd, const QString& Arg, bool FromKeyboard) {
    return browse_.ExecuteCmdBrowse(Cmd, Arg, FromKeyboard);
}

void BrowseOpeners::RowPicFocus() {
    browse_.RowPicFocus();
}

bool BrowseOpeners::BrowseNavigate(qint32 Move, qint32 Flags, const QString& Text) {
    return browse_.BrowseNavigate(Move != 0, Flags, Text);
}

bool BrowseOpeners::BrowseFind(const QString& Key, qint32 Mode, const QString& Text) {
    // Without a text the find dialog asks for one.
    return browse_.BrowseFind(Key.isEmpty() ? std::nullopt : std::optional<QString>(Key), Mode != 0,
                              Text);
}

void BrowseOpeners::KeyboardModeSet(qint32 KeyAscii) {
    browse_.KeyboardMode = KeyAscii;
}

bool BrowseOpeners::BrowseRedraw() {
    return browse_.ListRedraw();
}

bool BrowseOpeners::BrowseSetOps() {
    return browse_.BrowseSetOps();
}

bool BrowseOpeners::ViewLanguageShow() {
    // Without a top frame, or with another action on it, the base class answers.
    const qcliStack* top = qlcModule::StackTop(Frm().Stack());
    if (top != nullptr &&
        (top->Action == ActionNo::Browse || top->Action == ActionNo::BrowseInternal))
        return browse_.ListLanguageShow();
    if (top != nullptr && top->Action == ActionNo::Record)
        return record_.RecordLanguageShow();
    return MainFrmOpeners::ViewLanguageShow();
}

qint32 BrowseOpeners::OpenRecord(ActionRecord& Rec) {
    return record_.OpenRecord(Rec);
}

bool BrowseOpeners::RecordSelect(qint32 Mode) {
    return record_.RecordSelect(Mode);
}

bool BrowseOpeners::RecordLink(ActionRecord& Rec) {
    return record_.RecordLink(Rec);
}

qint16 BrowseOpeners::ExecuteCmdRecord(const QString& Cmd, const QString& Arg, bool FromKeyboard) {
    return record_.ExecuteCmdRecord(Cmd, Arg, FromKeyboard);
}
