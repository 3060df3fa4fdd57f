// One print or export run from start to end, and the clean-up that every path ends in.

#include <QCoreApplication>
#include <exception>

#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/MainFrmRecord.h"
#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/output/ExportPage.h"
#include "client/output/ExportPort.h"
#include "client/output/MainFrmPrint.h"
#include "client/output/PrintFrm.h"
#include "client/present/KXCliModMerge.h"
#include "client/query/QueryProgressDialog.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleFocus.h"
#include "client/startup/qlcModuleHook.h"
#include "client/startup/qlcModuleShared.h"
#include "common/DvRtxExtra.h"
#include "common/DvRtxExtraFiles.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/session/Registry.h"

namespace {

const char* const kRunSource = "MainFrm.Export";
const QString kSeparator = QStringLiteral("<br><br><hr><br><br>");
constexpr qint32 kRunIconExclamation = 48;
constexpr qint32 kRunIconInformation = 64;

// A frame's browse list or record set handed on without passing its ownership.
template <typename T>
std::shared_ptr<T> Borrowed(T* object) {
    // The deleter does nothing, so the shared pointer can go to interfaces that take one while the
    // frame keeps ownership. It must not outlive the object it borrows. A null pointer gives an
    // empty shared pointer.
    return object != nullptr ? std::shared_ptr<T>(object, [](T*) {}) : nullptr;
}

}  // namespace

MainFrmPrint::MainFrmPrint(MainFrm& frm, MainFrmBrowse& browse, MainFrmRecord& record,
                           ExportPort& port)
    : frm_(frm), browse_(browse), record_(record), port_(port) {}

MainFrmPrint::~MainFrmPrint() = default;

// ExportUndo calls this too, so it must do nothing when no wizard exists. The flag is set before
// the wizard is told, so code that runs during the wizard's own shut-down already finds it set.
void MainFrmPrint::ShutDown() {
    if (wizard_ != nullptr) {
        wizardShutDown_ = true;
        wizard_->ShutDown();
    }
}

// Exports the list on top of the navigation stack. restored_ is set at once, so a failure before
// Export starts does not leave the answer of an earlier run standing. The result of Export is
// narrowed to 0 or -1.
qint16 MainFrmPrint::BrowseExport(const QString& Spec) {
    restored_ = true;
    qint32 level = 0;
    qcliStack* top = qlcModule::StackGet(frm_.Stack(), level);
    if (top == nullptr || !top->HasBrowse()) {
        return CatalogErrors::Fail(
                   QStringLiteral("MainFrm.BrowseExport"), RunTime::ErrObjectNotSet,
                   QCoreApplication::translate("MainFrm", "Non è mostrata nessuna lista.")),
               -1;
    }
    browse_.InputBoxClear();
    return Export(&top->Browse(), nullptr, Spec) == 0 ? 0 : -1;
}

// The counterpart of BrowseExport for the record set on top of the stack. Its result is a bool in
// which true reports failure; a run the reader cancels gives 0 in Export and so counts as no
// failure here.
bool MainFrmPrint::RecordViewExport(const QString& Spec) {
    restored_ = true;
    qint32 level = 0;
    qcliStack* top = qlcModule::StackGet(frm_.Stack(), level);
    if (top == nullptr || !top->HasRecord())
        return CatalogErrors::Fail(
            QStringLiteral("MainFrm.RecordViewExport"), RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Non è mostrata nessuna notizia."));
    return Export(nullptr, Borrowed(&top->Record()), Spec) != 0;
}

// Returns 0 for a finished run and also when the reader ends it (password not given or wrong,
// wizard closed, progress cancelled); -1 is a failure. The work sits in a lambda, so each early
// return, and a standard exception caught behind it, still reaches the clean-up block below.
qint16 MainFrmPrint::Export(qlcBrowse* Browse, std::shared_ptr<qlcRecord> Record, QString Spec) {
    qlcGlobals& globals = frm_.Globals();
    KxRegSvr::Registry* registry = globals.Registry;
    const auto message = [&](const char* key) {
        return modAppMsg::AppMessage(registry, QLatin1String(key));
    };
    qint32 pointer = RunTime::PointerDefault;
    // The hook is called once to learn the pointer now in use, as its return value, and again to
    // put that pointer straight back. The clean-up sets the same value again after the run.
    if (globals.ScreenPointer) {
        pointer = globals.ScreenPointer(RunTime::PointerDefault);
        globals.ScreenPointer(pointer);
    }
    // Read before the wizard and the progress dialog can change it, since the clean-up puts back
    // exactly this state.
    const bool enabled = port_.MainEnabled();
    restored_ = true;
    // Declared outside the lambda so that the clean-up can reach them, however far the run came.
    std::unique_ptr<qlcPrintParms> parms;
    std::unique_ptr<QueryProgressDialog> progress;
    bool frameDisabled = false;
    QString writtenTo;
    // Failure is the starting value: a bare return in the lambda reports -1, and the paths that
    // end well set 0 first.
    qint16 result = -1;
    try {
        [&] {
            // Asks for a password only when one is configured. There is one try: giving up ends
            // the run silently, a wrong entry after a message, and both give 0 because no error
            // has to be reported.
            if (registry != nullptr && !registry->Config().ExportPassword.isEmpty()) {
                QString typed;
                if (qlcModule::InputString(globals, message("44881=EXP PASSWORD MSG"), typed, 1,
                                           true) != 1) {
                    result = 0;
                    return;
                }
                if (!registry->Config().CheckExportPassword(typed)) {
                    (void)qlcModule::DispMessage(globals, message("56229=LOG BAD PASSWORD MSG"),
                                                 kRunIconExclamation);
                    result = 0;
                    return;
                }
            }
            bool ask = false;
            if (!Spec.isEmpty()) {
                // An answer of 0 ends the run here as done, 1 lets it go on through the wizard,
                // and anything else is a failure that keeps result at -1.
                const qint32 server = frm_.ExportServer(Spec, Borrowed(Browse), Record);
                if (server == 0) {
                    result = 0;
                    return;
                }
                if (server != 1)
                    return;
                // Case is ignored. The flag reaches ExportHtml in the printing branch and has no
                // effect on a run that writes a file.
                ask = Spec.compare(QLatin1String("HTMLASK"), Qt::CaseInsensitive) == 0;
            }
            qint32 ready = -1;
            // Sets ready to 0 to go on, 1 when the reader gave up, and any other value on failure.
            // For 0 it must also have filled parms, which is dereferenced right after; whatever it
            // made before stopping is passed to ExportUndo.
            ExportParms(parms, Browse, Record, ready);
            if (ready == 1)
                result = 0;
            if (ready != 0)
                return;
            qlcPrintParms& p = *parms;
            // The dialog is optional. If no factory is set, or Show reports a failure by returning
            // true, progress is empty and the run goes on without it, which is why later uses test
            // it first.
            if (globals.NewQueryProgressDialog)
                progress = globals.NewQueryProgressDialog();
            if (progress) {
                progress->Message = p.Message;
                progress->Style = 0;
                progress->Buttons = message("5907=EXP PROGCLOSE LAB");
                progress->Title = p.Title;
                progress->AviFile = p.AviFile;
                // The 4 is added only when there is an animation file: 1 + 32 gives 33 without
                // one, and 37 with one.
                progress->Options = 1 | 32 | (p.AviFile.isEmpty() ? 0 : 4);
                progress->SetRange(0, p.MaxRecs);
                if (progress->Show())
                    progress.reset();
            }
            (void)qlcModule::FrameEnable(globals, false);
            // Tells the clean-up to enable the frame again; a run that ended earlier never
            // disabled it.
            frameDisabled = true;
            qlcModule::HookFlagsSet(globals, 3);

            // The low byte says whether keys or records are written; the higher flags are masked
            // off so that they cannot disturb the comparison.
            const bool records = (p.OutputMode & 0xFF) != qlcPrintParms::ModeKeys;
            Exporting = true;
            // For a list, p.RecNo is the cursor: NextItem or NextSelectedItem moves it on, 0 means
            // the end and a negative value an error. A single record set has no cursor, so it is
            // written when i is 1 and the loop breaks when i is 2.
            for (qint32 i = 0;;) {
                if (progress && progress->Cancelled()) {
                    // The reader's own choice, as a cancelled wizard is: nothing goes out, and
                    // the reader stays on the list with its checked keys.
                    Exporting = false;
                    result = 0;
                    return;
                }
                ++i;
                // The pass that finds the end of the list has already raised i: with 3 items i
                // reaches 4, and qMin holds the bar at 3, the top of its range.
                if (progress)
                    progress->SetValue(qMin(i, p.MaxRecs));
                if (p.IsBrw) {
                    p.RecNo = (p.OutputMode & qlcPrintParms::ModeSelected) != 0
                                  ? p.ThisBrw->NextSelectedItem(p.RecNo)
                                  : p.ThisBrw->NextItem(p.RecNo);
                    if (p.RecNo < 0) {
                        CatalogErrors::PassOn(QLatin1String(kRunSource));
                        return;
                    }
                    if (p.RecNo == 0)
                        break;
                } else if (i > 1) {
                    break;
                }
                if ((records ? ExportRecord(p) : ExportKey(p)) != 0)
                    return;
            }
            if (!records) {
                // Only the key file needs closing tags here, since ExportRecord makes a complete
                // page for each record. The file must be closed before it is rewritten, merged or
                // printed below, or the last lines could still be missing from it.
                if (DvRtxExtra::FileWriteLine(p.TempOutputHandle,
                                              QByteArrayLiteral("</body></html>"))) {
                    DvRtxExtra::ErrorRecord(QLatin1String(kRunSource));
                    return;
                }
                DvRtxExtra::FileClose(p.TempOutputHandle);
            }
            if ((p.OutputType & qlcPrintParms::TypeFile) != 0) {
                const QString target = KxRtxOle::Utility::AddBackslash(p.OutputPath) + p.OutputFile;
                // The run's own pages, before an appended file's old text joins them.
                QStringList pages = p.FileList.split(QChar(u'\0'), Qt::SkipEmptyParts);
                // Records are queued in FileList, separated by null characters; keys all stand in
                // the one temporary file, which is not in the list yet.
                if (!records)
                    pages = {p.TempOutputFile};
                for (const QString& page : pages) {
                    if (ExportPage::RewriteForFile(page, QLatin1String(kRunSource)))
                        return;
                }
                // Bit 2 is the wizard's append answer. The old target is copied to a temporary
                // file and put first in the list, so the merge can write the target anew with the
                // old text ahead of the new pages. If the target does not exist, appending comes
                // to the same as writing a new file.
                if ((p.OutputFileMode & 2) != 0) {
                    if (KxRtxOle::Utility::FileTest(target) == KxRtxOle::Utility::FileFound) {
                        const QString copy = qlcModule::TempFileName(
                            globals, {}, KxRtxOle::Utility::PathExtension(target));
                        if (copy.isEmpty()) {
                            DvRtxExtra::ErrorRecord(QLatin1String(kRunSource));
                            return;
                        }
                        if (CopyOnto(target, copy, QLatin1String(kRunSource)))
                            return;
                        p.FileList = copy + QChar(u'\0') + p.FileList;
                    }
                }
                QString separator;
                // The rule between pages applies to records, unless the style turns it off; keys
                // already end in their own blank line from KeyBlock.
                if (records) {
                    if ((p.Style & qlcPrintParms::StyleNoSeparator) == 0)
                        separator = kSeparator;
                } else if (p.FileListAdd(p.TempOutputFile) != 0) {
                    return;
                } else {
                    // The merge deletes its sources: the key file is no longer the run's own.
                    p.TempOutputFile.clear();
                }
                if (KXCliMod::HTMLMerge(p.FileList, target, true, separator,
                                        ExportPage::UsualMode())) {
                    CatalogErrors::PassOn(QLatin1String(kRunSource));
                    return;
                }
                // The merge has used up these files. Emptying the list keeps ExportUndo from
                // deleting names the run no longer owns; after a failed merge the list stays, and
                // ExportUndo removes what is left.
                p.FileList.clear();
                writtenTo = target;
                result = 0;
            } else {
                // Both kinds of run meet in TempOutputFile: keys were written there directly,
                // records are merged into it now.
                if (records) {
                    if (KXCliMod::HTMLMerge(p.FileList, p.TempOutputFile, true, kSeparator)) {
                        CatalogErrors::PassOn(QLatin1String(kRunSource));
                        return;
                    }
                    p.FileList.clear();
                }
                const float size = p.OutputFont ? p.OutputFont->Size : 0;
                // ExportUndo deletes TempOutputFile soon after this call, so ExportHtml must not
                // depend on the file once it has returned. A size of 0 stands for a run without an
                // output font.
                if (ExportHtml(nullptr, p.TempOutputFile, ask, size) != 0) {
                    CatalogErrors::PassOn(QLatin1String(kRunSource));
                    return;
                }
                result = 0;
            }
        }();
    } catch (const std::exception& e) {
        Err::Raise(20000, QLatin1String(kRunSource), QString::fromLocal8Bit(e.what()));
        DvRtxExtra::ErrorRecord(QLatin1String(kRunSource));
        // Set again because the exception may come after a path had already stored 0.
        result = -1;
    }
    {
        const KxRtxOle::Utility::ExitBlock block;
        // A clean-up that fails does not change the result of the run; it shows in restored_
        // alone.
        restored_ = ExportUndo(parms.get()) == 0;
        if (progress)
            progress->Close();
        progress.reset();
        if (frameDisabled)
            (void)qlcModule::FrameEnable(globals, true);
        qlcModule::HookFlagsSet(globals, 0);
        // Comes after FrameEnable so that the state found at the start has the last word: a main
        // window that was disabled before the run stays disabled.
        port_.SetMainEnabled(enabled);
        if (globals.ScreenPointer)
            globals.ScreenPointer(pointer);
    }
    // The reader is told where the file went, once the run holds nothing a click could free.
    if (!writtenTo.isEmpty())
        (void)qlcModule::DispMessage(globals, MainFrm::ExportWrittenText(registry, {writtenTo}),
                                     kRunIconInformation);
    return result;
}

// Undoes what the run made or changed, for finished and broken runs alike, so each step first
// tests whether there is anything to undo. Failed deletions are ignored; -1 comes from a list that
// cannot be restored or from an exception.
qint16 MainFrmPrint::ExportUndo(qlcPrintParms* Parms) {
    const QString source = QStringLiteral("MainFrm.ExportUndo");
    Exporting = false;
    if (Parms == nullptr) {
        // A run that ended before its set-up made anything still had the wizard's flag set.
        PrintShown = false;
        return 0;
    }
    try {
        qlcPrintParms& p = *Parms;
        if (!p.TempBloom.isEmpty())
            (void)KxRtxOle::Utility::FileDelete(p.TempBloom);
        // The handle is closed first because Windows can refuse to delete a file that is still
        // open. The name is empty when a key file has already gone into the merge for an output
        // file.
        DvRtxExtra::FileClose(p.TempOutputHandle);
        if (!p.TempOutputFile.isEmpty())
            (void)KxRtxOle::Utility::FileDelete(p.TempOutputFile);
        if (p.ThisRec) {
            // The earlier format goes back before the page is shown again below, so that page is
            // written in the format the reader had. A PrevFmt of 0 means there is nothing to put
            // back.
            if (p.PrevFmt != 0)
                (void)record_.RecordFormat(p.PrevFmt, p.ThisRec.get());
            if (!p.ThisRec->RecordFile.isEmpty())
                (void)KxRtxOle::Utility::FileDelete(p.ThisRec->RecordFile);
            // In a list run the record set served the run alone and is closed. Otherwise it is the
            // one on display: ExportRecord has moved its page file away, so RecordShow must write
            // a new one.
            if (p.IsBrw) {
                (void)qlcModule::RecordClose(*p.ThisRec, false);
                p.ThisRec.reset();
            } else if (p.ThisRec->Context().RecordShow) {
                qint32 format = 0;
                QString frame;
                (void)p.ThisRec->Context().RecordShow(*p.ThisRec, 0, nullptr, format, {}, frame);
            }
        }
        // Ends only because FileListStrip shortens the list with each call. Empty names are
        // skipped.
        while (!p.FileList.isEmpty()) {
            const QString name = p.FileListStrip();
            if (!name.isEmpty())
                (void)KxRtxOle::Utility::FileDelete(name);
        }
        if (!p.OutputDevice.isEmpty()) {
            port_.PrinterFollow({p.OutputDevice, p.OutputDriver, p.OutputPort});
        }
        if (p.Flushed) {
            // Cleared before the attempt, so a second call would not try to restore the list
            // again.
            p.Flushed = false;
            bool reopened = false;
            if (p.ThisBrw == nullptr ||
                qlcModule::BrowseRestore(frm_.CatalogContext(), *p.ThisBrw, 0, reopened) != 0)
                return CatalogErrors::PassOn(source), -1;
        }
        ShutDown();
        PrintShown = false;
        if (p.ThisBrw != nullptr)
            (void)browse_.BrowseSelect(0, 4);
        // ThisBrw is a plain pointer the run never owned, so it is just forgotten; for a displayed
        // record set, reset drops a borrowed reference and frees nothing.
        p.ThisBrw = nullptr;
        p.ThisRec.reset();
        return 0;
    } catch (const std::exception& e) {
        return CatalogErrors::Fail(source, 20000, QString::fromLocal8Bit(e.what())), -1;
    }
}
