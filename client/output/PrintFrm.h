#pragma once

#include <QString>
#include <QStringList>

class PrintFrmPort;
class qlcPrintParms;
namespace KxRegSvr {
class Registry;
}

// The print wizard: step by step the reader settles how one print or export run goes out (list
// or records, all or selected, printer or file, which device, file name, append or overwrite,
// record format, own format), ending on a summary. A step whose answer the parameters fix is
// passed over. The choices go back into the parameters only when the reader ends with the end
// button. Steps take the step name and the answer index in and out: a step sets the name to its
// own to go on at once with that answer, to "" when it shows itself and waits, or to
// "OffLimits" / "BACK". Results of steps: 0 done, -1 failed (recorded under "PrintFrm.<step>").
class PrintFrm final {
public:
    // The device and port of each installed printer, in the system's order (for "ANY"), and the
    // name of the system's default printer ("" when there is none).
    PrintFrm(PrintFrmPort& window, KxRegSvr::Registry* registry, QStringList printerDevices,
             QStringList printerPorts, QString defaultPrinter = {});
    ~PrintFrm();
    PrintFrm(const PrintFrm&) = delete;
    PrintFrm& operator=(const PrintFrm&) = delete;

    // Runs the wizard modally on `Parms`: 0 ended with the end button (the choices written), 1
    // cancelled, -1 failed, closed at the limit step or shut down from outside.
    [[nodiscard]] qint32 ShowParms(qlcPrintParms& Parms);
    // Unloads the window from outside (idle shut-down); ShowParms then returns -1.
    void ShutDown();

    // The window's buttons.
    void Command1_Click(qint32 Index);
    void BackCmd_Click();
    void Command2_Click(qint32 Index);
    // The file-name box's text changed: the hint about a name refused goes once another name
    // stands there.
    void Text1_Change();

    // The step machine: `Index` 0 or 1 for an answer button, -1 for none.
    void Selection(qint32 Index);
    void BackCommand();
    void HideWizard();

    // The window state, readable by tests.
    qint32 Result = -1;
    QString History;
    qint16 NewMode = 0;
    qint16 NewType = 0;
    qint16 NewFormat = 0;
    QString NewPath;
    QString NewPrinter;
    QString NewFile;
    QString ForcedExt;
    qint16 NewFileMode = 0;
    qint16 NewOwn = 0;
    QString FileError;
    QString BackKey;
    // The answers' values of the step on screen (the tags of the answer buttons).
    qint32 Tags[2] = {0, 0};
    QString SideTags[2];

    // The value of the checked entry of the list into `Value` (the second half of that pair of
    // `PairList`): its index; 0 with `Value` unchanged for an empty list; -1 with a beep when
    // nothing is checked.
    [[nodiscard]] qint16 ListChoice(const QString& PairList, QString& Value);

private:
    qint16 StartWiz(QString& Step, qint32& Index);
    qint16 OutList(QString& Step, qint32& Index);
    qint16 Support(QString& Step, qint32& Index);
    qint16 DeviceSelect(QString& Step, qint32& Index);
    qint16 FileSelect(QString& Step, qint32& Index);
    qint16 FileCheck(QString& Step, qint32& Index);
    qint16 RecordFormat(QString& Step, qint32& Index);
    qint16 OwnSelect(QString& Step, qint32& Index);
    qint16 Finish(QString& Step, qint32& Index);
    qint16 OffLimits(QString& Step, qint32& Index);
    // No side buttons on the step, and no tags behind them.
    void SideButtonsClear();
    void ShowSummary();
    // The answers of the device and file-name steps; false when the list stays on screen.
    bool DeviceAnswer();
    void FileAnswer();
    // The common display of a shown step. `Caption0` empty: a one-answer step.
    enum Uses { UseNone = 0, UseList = 1, UseText = 2, UseSide = 4 };
    void Display(const char* Name, qint32 Picture, qint32 Controls, const QString& Caption0,
                 const QString& Caption1, const QString& Message, QString& Step);
    QString Msg(const char* Key) const;
    bool Trap(const char* Step);

    PrintFrmPort& window_;
    KxRegSvr::Registry* registry_;
    QStringList printerDevices_;
    QStringList printerPorts_;
    QString defaultPrinter_;
    qlcPrintParms* parms_ = nullptr;
    // The machine ended the wizard (end, close, Back past the first step, limit close).
    bool ended_ = false;
    bool unloaded_ = false;
    // The file-name step's hint on screen (a name missing or refused), the box's text it was
    // about, and the step's message without it; "" when none shows.
    QString hint_;
    QString hintFor_;
    QString hintless_;
};
