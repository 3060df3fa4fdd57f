#pragma once

#include "client/mainwindow/MainFrmOpeners.h"

class MainFrmBrowse;

// The main window's openers with the browse view: BROWSE and the internal list action open it,
// and its command table runs while a browse frame is on top.
class BrowseOpeners final : public MainFrmOpeners {
public:
    BrowseOpeners(MainFrm& frm, MainFrmBrowse& browse) : MainFrmOpeners(frm), browse_(browse) {}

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

private:
    MainFrmBrowse& browse_;
};
