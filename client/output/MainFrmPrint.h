#pragma once

#include <QString>
#include <memory>

#include "client/output/qlcPrintParms.h"

class BrowserPane;
class ExportPort;
class MainFrm;
class MainFrmBrowse;
class MainFrmRecord;
class PrintFrm;
class qlcBrowse;
class qlcRecord;

// The main window's printing and export: the run from the export password through the export
// server, the set-up with the wizard, the item loop under the progress dialog, the merge into the
// output file or the printed page, to the clean-up that puts everything back on every path; and
// the printing of a page in a pane. Results: 0 done, -1 failed with the error recorded (under
// "MainFrm.<procedure>").
class MainFrmPrint final {
public:
    MainFrmPrint(MainFrm& frm, MainFrmBrowse& browse, MainFrmRecord& record, ExportPort& port);
    ~MainFrmPrint();
    MainFrmPrint(const MainFrmPrint&) = delete;
    MainFrmPrint& operator=(const MainFrmPrint&) = delete;

    // EXPORT of the browse view: the top frame's list. 0 or -1.
    [[nodiscard]] qint16 BrowseExport(const QString& Spec);
    // EXPORT of the record view: the top frame's record. True when the run failed.
    [[nodiscard]] bool RecordViewExport(const QString& Spec);
    // One run over `Browse` or the current record of `Record`. 0 done or ended by the reader
    // (also by a cancel in the progress dialog); -1 failed.
    [[nodiscard]] qint16 Export(qlcBrowse* Browse, std::shared_ptr<qlcRecord> Record, QString Spec);
    // Whether the last run's clean-up put the list, the record view and the files back: a failed
    // run that did leaves the reader where they were; one that did not leaves the window unsound.
    bool LastRunRestored() const { return restored_; }
    // The set-up: `Result` 0 ready, 1 nothing to do (the reader was told), -1 failed.
    void ExportParms(std::unique_ptr<qlcPrintParms>& Parms, qlcBrowse* Browse,
                     std::shared_ptr<qlcRecord> Record, qint32& Result);
    // The writers of one item: a record's page queued, a key's block appended.
    [[nodiscard]] qint16 ExportRecord(qlcPrintParms& Parms);
    [[nodiscard]] qint16 ExportKey(qlcPrintParms& Parms);
    // The clean-up; `Parms` may be null.
    [[nodiscard]] qint16 ExportUndo(qlcPrintParms* Parms);
    // Prints the page of `Browser`, or with none the file `File` loaded in a hidden pane at the
    // zoom of `FontSize` (0: as it is), through the print dialog with `Ask`.
    [[nodiscard]] qint16 ExportHtml(BrowserPane* Browser, const QString& File, bool Ask,
                                    float FontSize);
    // The idle timer and the window's unloading close the wizard while it is shown.
    void ShutDown();
    // Copies `source` onto `target`, which it replaces; true on failure (recorded under
    // `where`).
    [[nodiscard]] static bool CopyOnto(const QString& source, const QString& target,
                                       const QString& where);

    // The key's display text as the key writer writes it: markers become tags, TABs line
    // breaks, and the block ends with a blank line.
    static QString KeyBlock(QString Text);

    bool Exporting = false;
    bool PrintShown = false;
    bool DocumentLoaded = false;
    // The export font, made on the first run and kept for the window's life.
    std::shared_ptr<ExportFont> ExportFontObj;

    // How long the page printer waits for the file and for the printer.
    static constexpr qint32 kLoadWaitMs = 20000;
    static constexpr qint32 kPrintWaitMs = 60000;

private:
    // The pane's answer to a print; a failure outside a run's wait is shown at once.
    void PrintEnded(bool ok);
    // Records that the printer did not take the page.
    void PrinterFailed();
    // Whether the system has no printer at all (none installed, no default).
    [[nodiscard]] bool NoPrinter() const;

    MainFrm& frm_;
    MainFrmBrowse& browse_;
    MainFrmRecord& record_;
    ExportPort& port_;
    PrintFrm* wizard_ = nullptr;
    bool wizardShutDown_ = false;  // the wizard shown was closed from outside
    bool printWaited_ = false;     // a run waits for the printer's answer
    bool printFailed_ = false;     // the last print's answer was a failure
    bool restored_ = true;         // the last run's clean-up put everything back
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for the panes' print handlers
};
