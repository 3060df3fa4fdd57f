#pragma once

#include "client/browselist/MainFrmRecord.h"
#include "client/mainwindow/MainFrmOpeners.h"

class MainFrmBrowse;

// The main window's openers with the browse and record views: BROWSE and the internal list
// action open the list, RECORD and LINK the record view, and each view's command table runs
// while a frame of that view is on top.
class BrowseOpeners : public MainFrmOpeners {
public:
    BrowseOpeners(MainFrm& frm, MainFrmBrowse& browse)
        : MainFrmOpeners(frm), browse_(browse), record_(frm) {}

    [[nodiscard]] bool OpenBrowse(ActionRecord& Rec, qint32 BrowseOptions) override;
    [[nodiscard]] qint16 ExecuteCmdBrowse(const QString& Cmd, const QString& Arg,
                                          bool FromKeyboard) override;
    [[nodiscard]] bool BrowseFind(const QString& Key, qint32 Mode, const QString& Text) override;
    [[nodiscard]] bool BrowseNavigate(qint32 Move, qint32 Flags, const QString& Text) override;
    void RowPicFocus() override;
    [[nodiscard]] bool BrowseRedraw() override;
    // The SETOPS action of a page link.
    [[nodiscard]] bool BrowseSetOps() override;
    void KeyboardModeSet(qint32 KeyAscii) override;

    [[nodiscard]] qint32 OpenRecord(ActionRecord& Rec) override;
    [[nodiscard]] bool RecordSelect(qint32 Mode) override;
    [[nodiscard]] bool RecordLink(ActionRecord& Rec) override;
    [[nodiscard]] qint16 ExecuteCmdRecord(const QString& Cmd, const QString& Arg,
                                          bool FromKeyboard) override;
    MainFrmRecord& Record() { return record_; }
    MainFrmBrowse& Browse() { return browse_; }

protected:
    // Lists and records too show themselves again in the new language.
    [[nodiscard]] bool ViewLanguageShow() override;

private:
    MainFrmBrowse& browse_;
    MainFrmRecord record_;
};
