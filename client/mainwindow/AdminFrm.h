#pragma once

#include <QCoreApplication>
#include <QStringList>

class AdminFrm;

// What the administration list's logic needs of its window. The Qt view implements it; tests
// use a fake.
class AdminFrmPort {
public:
    virtual ~AdminFrmPort() = default;

    // Shows the list of AdminFrm::Entries() modally, nothing highlighted, and passes the
    // buttons and a double-click to `form`; returns when hidden or closed.
    virtual void ShowModal(AdminFrm& form) = 0;
    virtual void Hide() = 0;
    // The highlighted entry, -1 when none is.
    virtual qint32 ListIndex() const = 0;
};

// The administration list "Amministrazione": nine functions of the workstation; ShowAction
// answers the one the administrator picks. Whoever shows it has checked the administrator
// password first (MainFrm::AdminPasswordRight).
class AdminFrm final {
    Q_DECLARE_TR_FUNCTIONS(AdminFrm)

public:
    // Entries, in list order.
    enum Entry : qint32 {
        None = -1,
        ClientSetup = 0,
        LoanReconnect = 1,
        LoanDisconnect = 2,
        RunProgram = 3,
        AutoList = 4,
        SystemMonitor = 5,
        PrintSetup = 6,
        MenuLayout = 7,
        SoftwareInfo = 8,
    };
    static constexpr qint32 kButtonOk = 0;
    static constexpr qint32 kButtonCancel = 1;

    explicit AdminFrm(AdminFrmPort& port) : port_(port) {}

    // The captions of the nine entries.
    static QStringList Entries();

    // Shows the list; the entry chosen (0 to 8), -1 when none was.
    [[nodiscard]] qint32 ShowAction();
    // OK takes the highlighted entry (-1 with none); cancel leaves none. Either hides the list.
    void QuitCmd_Click(qint32 Index);
    void List1_DblClick() { QuitCmd_Click(kButtonOk); }
    // The close box: nothing chosen.
    void Form_Close() { port_.Hide(); }

    qint32 ChosenEntry = None;

private:
    AdminFrmPort& port_;
};
