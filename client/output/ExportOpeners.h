#pragma once

#include "client/browselist/BrowseOpeners.h"
#include "client/output/MainFrmPrint.h"

class ExportPort;

// The main window's openers with printing and export: EXPORT of the browse and record views
// runs an export, and EXPORT of the page views prints their pane. Their failures are the
// reader's to hear, not the window's: they end in the pane or list the reader was on.
class ExportOpeners final : public BrowseOpeners {
public:
    ExportOpeners(MainFrm& frm, MainFrmBrowse& browse, ExportPort& port)
        : BrowseOpeners(frm, browse), print_(frm, browse, Record(), port) {}

    [[nodiscard]] bool BrowseExport(const QString& Arg) override;
    [[nodiscard]] bool RecordViewExport(const QString& Arg) override;
    [[nodiscard]] bool ExportHtml(BrowserPane* Pane) override;
    MainFrmPrint& Print() { return print_; }

private:
    // A print or export that failed but put everything back (`restored`) is told to the reader,
    // who stays where they were: the command is done. True only when the window is not sound.
    [[nodiscard]] bool Told(bool failed, bool restored);

    MainFrmPrint print_;
};
