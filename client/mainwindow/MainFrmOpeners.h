#pragma once

#include "client/mainwindow/ActionOpeners.h"

class MainFrm;

// The openers the running program has: menu and help pages in the main pane, the NAVIGATE page
// references, going back. The rest are still ActionOpeners' "not available yet".
class MainFrmOpeners : public ActionOpeners {
public:
    explicit MainFrmOpeners(MainFrm& frm) : frm_(frm) {}

    [[nodiscard]] bool OpenMenu(ActionRecord& Rec, const QString& PageName) override;
    [[nodiscard]] bool OpenHelp(ActionRecord& Rec) override;
    [[nodiscard]] bool NavigateExecute(const QString& PageRef) override;
    [[nodiscard]] bool Back(qint32 Steps) override;
    [[nodiscard]] bool TipsBack() override;
    [[nodiscard]] bool TipVisible(bool Show) override;
    [[nodiscard]] bool ExecuteCmd(const QString& Cmd, const QString& Arg,
                                  bool FromKeyboard) override;
    // Query pages: MainFrm's own.
    [[nodiscard]] bool QueryExecute(ActionRecord& Rec, qint32 Mode) override;
    [[nodiscard]] bool QueryResult(ActionRecord& Rec) override;
    [[nodiscard]] bool QueryExecuteScript(bool SaveOnly) override;
    [[nodiscard]] bool OpenQuery(ActionRecord& Rec, const QString& BackFile) override;
    [[nodiscard]] bool QueryResultScript() override;
    [[nodiscard]] bool QueryRefresh() override;

private:
    MainFrm& frm_;
};
