#pragma once

#include "client/mainwindow/ActionOpeners.h"

class MainFrm;

// The openers the running program has: menu and help pages in the main pane, the NAVIGATE page
// references, going back, the loan servers. The rest are still ActionOpeners' "not available yet".
class MainFrmOpeners : public ActionOpeners {
public:
    explicit MainFrmOpeners(MainFrm& frm) : frm_(frm) {}

    [[nodiscard]] bool OpenMenu(ActionRecord& Rec, const QString& PageName) override;
    [[nodiscard]] bool OpenHelp(ActionRecord& Rec) override;
    [[nodiscard]] bool NavigateExecute(const QString& PageRef) override;
    [[nodiscard]] bool Back(qint32 Steps) override;
    [[nodiscard]] bool ExecuteCmd(const QString& Cmd, const QString& Arg,
                                  bool FromKeyboard) override;
    // LOANSTART and LOANQUIT: the current database's loan server.
    [[nodiscard]] qint32 LoanServerAdd() override;
    [[nodiscard]] bool LoanServerRemove() override;

private:
    MainFrm& frm_;
};
