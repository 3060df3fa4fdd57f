#pragma once

#include "client/mainwindow/ActionOpeners.h"

class MainFrm;

// The openers the running program has: menu and help pages in the main pane, the NAVIGATE page
// references, going back, starting programs. The rest are still ActionOpeners' "not available yet".
class MainFrmOpeners : public ActionOpeners {
public:
    explicit MainFrmOpeners(MainFrm& frm) : frm_(frm) {}

    [[nodiscard]] bool OpenMenu(ActionRecord& Rec, const QString& PageName) override;
    [[nodiscard]] bool OpenHelp(ActionRecord& Rec) override;
    [[nodiscard]] bool NavigateExecute(const QString& PageRef) override;
    [[nodiscard]] bool Back(qint32 Steps) override;
    [[nodiscard]] bool ShellApplication(ActionRecord& Rec) override;
    [[nodiscard]] bool ExecuteCmd(const QString& Cmd, const QString& Arg,
                                  bool FromKeyboard) override;

private:
    MainFrm& frm_;
};
