// The set-up of one print or export run: the offers of the configuration, the database and the
// exported list or record, the wizard, then what the run needs (progress texts, the printer,
// the key file, or a record set over a copy of the list's sets in the export format).

#include <QCoreApplication>
#include <algorithm>
#include <exception>

#include "client/browselist/MainFrmRecord.h"
#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/MainFrm.h"
#include "client/output/ExportPort.h"
#include "client/output/MainFrmPrint.h"
#include "client/output/PrintFrm.h"
#include "client/output/PrintFrmPort.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleHook.h"
#include "client/startup/qlcModuleShared.h"
#include "common/DvRtxExtra.h"
#include "common/DvRtxExtraFiles.h"
#include "common/RunTime.h"
#include "platform/rtx/Constants.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Database.h"
#include "platform/session/Format.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"
#include "platform/session/User.h"

namespace {

// One qlcPrintParms carries the whole set-up, in two phases with the wizard between them. Before
// the wizard its fields hold what may be offered; after it the same fields are read as the
// reader's choice and turned into what the run works on. Every resource taken is noted in the
// parameters as it is taken, and a failed step returns without undoing the earlier ones, so the
// clean-up can work from a half-filled object. The result starts as failed and becomes 0 only at
// the very end; each way out also sets the hook flags back to 0.
const char* const kParmsSource = "MainFrm.ExportParms";
// The link type of a browse whose keys lead to records of a table. With any other type a list can
// be exported as keys only.
constexpr qint32 kLinkRecords = 4;
constexpr qint32 kParmsIconExclamation = 48;
// Create with append: the file is started here and the key blocks are added behind its first line,
// in the order they are written.
constexpr qint32 kKeyFileMode = DvRtxExtra::FileModeWrite | DvRtxExtra::FileModeAppend |
                                DvRtxExtra::FileModeCreate | DvRtxExtra::FileModeSequential;

// The installed printer a configured or chosen name stands for (its device or its port), or none.
const ExportPort::Printer* PrinterNamed(const QList<ExportPort::Printer>& installed,
                                        const QString& name) {
    // The match is on the whole name, without regard to case. The pointer returned points into
    // `installed`, so the caller must keep that list alive while it uses the result.
    const auto found = std::find_if(
        installed.begin(), installed.end(), [&name](const ExportPort::Printer& printer) {
            return printer.Device.compare(name, Qt::CaseInsensitive) == 0 ||
                   printer.Port.compare(name, Qt::CaseInsensitive) == 0;
        });
    return found == installed.end() ? nullptr : &*found;
}

// Whether the printers the configuration names (`configured`: "DEFAULT", "ANY" or a list of
// device and port pairs) include one that is there: a wizard offers no printer a print could
// not reach.
bool PrinterThere(const QString& configured, const ExportPort& port) {
    const QList<ExportPort::Printer> installed = port.Printers();
    // For "DEFAULT" a current printer is enough even when the installed list is empty; "ANY" needs
    // at least one installed entry.
    if (configured.compare(QLatin1String("DEFAULT"), Qt::CaseInsensitive) == 0)
        return !installed.isEmpty() || !port.CurrentPrinter().Device.isEmpty();
    if (configured.compare(QLatin1String("ANY"), Qt::CaseInsensitive) == 0)
        return !installed.isEmpty();
    // Device and port are not paired up again here: "A|P1|B|P2" gives four names, and one match
    // among them, by device or by port, is enough. Empty parts are skipped.
    const QStringList named = configured.split(u'|', Qt::SkipEmptyParts);
    return std::any_of(named.begin(), named.end(), [&installed](const QString& name) {
        return PrinterNamed(installed, name) != nullptr;
    });
}

// The smaller of two limits, a negative one meaning none.
qint32 Limit(qint32 config, qint32 database) {
    // A negative limit is replaced before the minimum is taken, or -1 would win as the smallest.
    // With -1 and 50 the result is 50; with two negatives it is NoLimit. Zero is kept as a real
    // limit, so 0 and 50 give 0.
    const auto none = [](qint32 v) { return v < 0 ? KxRtxOle::Constants::NoLimit : v; };
    return qMin(none(config), none(database));
}

}  // namespace

void MainFrmPrint::ExportParms(std::unique_ptr<qlcPrintParms>& Parms, qlcBrowse* Browse,
                               std::shared_ptr<qlcRecord> Record, qint32& Result) {
    qlcGlobals& globals = frm_.Globals();
    // Failure is the preset, so the early returns below set `Result` only when the reader has been
    // told and there is nothing more to report.
    Result = -1;
    try {
        KxRegSvr::Registry* registry = globals.Registry;
        KxRegSvr::Database* database = registry != nullptr ? registry->CurrentDatabase() : nullptr;
        // At this point `Parms` has not been made yet, so a caller that passed an empty pointer
        // gets it back empty and its clean-up must accept null.
        if (database == nullptr) {
            CatalogErrors::Fail(
                QLatin1String(kParmsSource), RunTime::ErrObjectNotSet,
                QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta."));
            qlcModule::HookFlagsSet(globals, 0);
            return;
        }
        KxRegSvr::ClientConfig& config = registry->Config();
        const QString language = registry->User().LanguageCode;
        auto message = [&](const char* key) {
            return modAppMsg::AppMessage(registry, QLatin1String(key));
        };
        Parms = std::make_unique<qlcPrintParms>();
        qlcPrintParms& p = *Parms;
        p.ThisBrw = Browse;
        // The caller's shared pointer is moved away: from here on `Record` is empty and the record
        // is reached through `p.ThisRec`.
        p.ThisRec = std::move(Record);
        p.FileList.clear();
        p.IsBrw = Browse != nullptr;
        p.OutputType = 0;
        if (!config.ExportPath.isEmpty())
            p.OutputType |= qlcPrintParms::TypeFile;
        // Configured printers that are all absent count as no printer, so a set-up with neither an
        // export path nor a reachable printer ends in the message below.
        if (!config.ExportPrinters.isEmpty() && PrinterThere(config.ExportPrinters, port_))
            p.OutputType |= qlcPrintParms::TypePrinter;
        if (p.OutputType == 0) {
            (void)qlcModule::DispMessage(globals, message("3458=EXP NODEVICE MSG"),
                                         kParmsIconExclamation);
            Result = 1;
            qlcModule::HookFlagsSet(globals, 0);
            return;
        }
        p.OutputFormats.clear();
        p.OutputFormat = 0;
        p.OutputMode = 0;
        // Stays true for a single record and for a list linked to records. When it is false no
        // formats are gathered and the wizard has only keys to offer.
        bool records = true;
        if (p.IsBrw) {
            p.OutputItems = Browse->Keys;
            p.OutputSelItems = Browse->SelectedItems;
            // An existing selection switches the selected mode on before the wizard opens.
            if (Browse->SelectedItems != 0)
                p.OutputMode |= qlcPrintParms::ModeSelected;
            if (!Browse->BrowseRef || Browse->BrowseRef->LinkType() != kLinkRecords) {
                records = false;
            } else {
                p.OutputMode |= qlcPrintParms::ModeKeysOrRecords;
                p.RecName = Browse->BrowseRef->LinkedTable();
            }
        } else {
            p.OutputItems = 1;
            p.OutputSelItems = 1;
            p.OutputMode = qlcPrintParms::ModeRecords;
            p.RecName = p.ThisRec ? p.ThisRec->Name : QString();
        }
        if (records) {
            // The table must be known before its profile is fetched, because the item returned
            // below is dereferenced without a test.
            if (!database->Tables.Exists(p.RecName)) {
                CatalogErrors::Fail(QLatin1String(kParmsSource), kErrUndefined,
                                    registry->MessageText(kErrUndefined, p.RecName));
                qlcModule::HookFlagsSet(globals, 0);
                return;
            }
            p.Profile = database->Tables.Item(p.RecName)->get();
            const KxRegSvr::Formats& formats = p.Profile->Formats;
            // Formats are numbered from 1, and that number is what the run later uses to pick one.
            for (qint32 i = 1; i <= formats.Count(); ++i) {
                const KxRegSvr::Format& format = **formats.Item(i);
                // A format is offered if it shares at least one output type with those available.
                if ((format.OutputType & p.OutputType) == 0)
                    continue;
                const QString caption = registry->LocalizedText(format.Captions, language);
                if (caption.isEmpty())
                    continue;
                // Each offer is three fields, each closed by a TAB: caption, format number, output
                // types. The number is the format's place in the profile, not among the offers: if
                // format 2 of three is skipped, the entries carry 1 and 3.
                p.OutputFormats += caption + u'\t' + QString::number(i) + u'\t' +
                                   QString::number(format.OutputType) + u'\t';
                // Only offered formats get this far, so a skipped default is not preselected. If
                // several are marked the last one wins; if none is, the number stays 0.
                if (format.Default)
                    p.OutputFormat = static_cast<qint16>(i);
            }
        }
        // The stricter of the client's and the database's limit applies, separately for printer
        // and file and for items and records.
        p.OutputPrnMaxItems = Limit(config.PrinterMaxItems, database->PrinterMaxItems);
        p.OutputPrnMaxRecs = Limit(config.PrinterMaxRecs, database->PrinterMaxRecs);
        p.OutputFileMaxItems = Limit(config.FileMaxItems, database->FileMaxItems);
        p.OutputFileMaxRecs = Limit(config.FileMaxRecs, database->FileMaxRecs);
        p.OutputFile.clear();
        p.OutputPath = config.ExportPath;
        p.OutputPrinter = config.ExportPrinters;
        p.OutputFileMode = 0;
        p.OutputFileOwn = config.FileOwnFlags;
        p.OutputPrnOwn = config.PrinterOwnFlags;
        // The font's name is read only when the object is first made; the size is set anew from
        // the configuration on each run.
        if (!ExportFontObj) {
            ExportFontObj = std::make_shared<ExportFont>();
            ExportFontObj->Name = port_.RowFontName();
        }
        // `config` is a reference, so the 10 is written into the session's configuration and later
        // readers see it too.
        if (config.ExportFontSize == 0)
            config.ExportFontSize = 10;
        ExportFontObj->Size = config.ExportFontSize;
        // The font is shared, not copied: a change made through the parameters reaches the
        // window's own font object.
        p.OutputFont = ExportFontObj;

        PrintShown = true;
        // The wizard waits for the reader, and a kiosk's idle end closes it like any window the
        // reader left: the idle clock runs while it is up (the hook passes all).
        qlcModule::HookFlagsSet(globals, 2);
        qint32 shown = -1;
        {
            QStringList devices;
            QStringList ports;
            for (const ExportPort::Printer& printer : port_.Printers()) {
                devices.append(printer.Device);
                ports.append(printer.Port);
            }
            // Declared before the wizard, which works on it, so that the wizard is destroyed
            // first.
            std::unique_ptr<PrintFrmPort> window = port_.NewPrintFrm();
            if (window) {
                PrintFrm wizard(*window, registry, devices, ports, port_.CurrentPrinter().Device);
                // Lets ShutDown reach the wizard while ShowParms runs. It points to a local
                // object, which is why it is cleared as soon as the call returns.
                wizard_ = &wizard;
                wizardShutDown_ = false;
                shown = wizard.ShowParms(p);
                wizard_ = nullptr;
                // Closed from outside (the idle end, the window going): the reader is gone, not
                // failed; nothing is written and no error is shown.
                if (shown == -1 && wizardShutDown_)
                    shown = 1;
            } else {
                // `shown` is still -1 here, so the test after this block ends the set-up as
                // failed.
                Err::Raise(RunTime::ErrObjectNotSet, QLatin1String(kParmsSource),
                           QCoreApplication::translate(
                               "MainFrm", "Impossibile mostrare la procedura di stampa."));
                DvRtxExtra::ErrorRecord(QLatin1String(kParmsSource));
            }
        }
        qlcModule::HookFlagsSet(globals, 3);
        if (shown != 0) {
            // Only 1 means that the reader ended it; any other value but 0 counts as a failure.
            Result = shown == 1 ? 1 : -1;
            qlcModule::HookFlagsSet(globals, 0);
            return;
        }

        if (globals.ScreenPointer)
            globals.ScreenPointer(RunTime::PointerHourglass);
        // Neither the hourglass nor the disabled window is taken back in this method, whatever its
        // result; that is left to the run's clean-up.
        port_.SetMainEnabled(false);
        // The mode is read after the wizard, so the choice made there counts. With 200 keys and 12
        // selected the run covers 12 in selected mode and otherwise 200.
        p.MaxRecs =
            (p.OutputMode & qlcPrintParms::ModeSelected) != 0 ? p.OutputSelItems : p.OutputItems;
        p.TempOutputFile = qlcModule::TempFileName(globals, {}, QStringLiteral(".TMP"));
        if (p.TempOutputFile.isEmpty()) {
            DvRtxExtra::ErrorRecord(QLatin1String(kParmsSource));
            qlcModule::HookFlagsSet(globals, 0);
            return;
        }
        const QString temp = globals.Settings != nullptr
                                 ? KxRtxOle::Utility::AddBackslash(globals.Settings->TempDir())
                                 : QString();
        // File output is tested first: if both type bits were set, the run would go to the file.
        if ((p.OutputType & qlcPrintParms::TypeFile) != 0) {
            p.Title = message("53748=EXP PROGCAPTFILE LAB");
            p.Message = message("16300=EXP PROGFILE MSG");
            p.AviFile = temp + QStringLiteral("File.Avi");
        } else {
            p.Title = message("40936=EXP PROGCAPTPRN LAB");
            p.Message = message("19022=EXP PROGPRINT MSG");
            // Upper case makes the plain comparison with "DEFAULT" below sufficient; PrinterNamed
            // ignores case anyway.
            p.OutputPrinter = p.OutputPrinter.toUpper();
            if (p.OutputPrinter != u"DEFAULT") {
                // Kept in a local because `chosen` points into it.
                const QList<ExportPort::Printer> printers = port_.Printers();
                const ExportPort::Printer* chosen = PrinterNamed(printers, p.OutputPrinter);
                // The printers are listed again after the wizard, so one that has gone since is
                // caught here. The reader is told, and the run ends without an error.
                if (chosen == nullptr) {
                    (void)qlcModule::DispMessage(globals, message("48659=EXP BADPRN MSG"),
                                                 kParmsIconExclamation);
                    Result = 1;
                    qlcModule::HookFlagsSet(globals, 0);
                    return;
                }
                // The current printer must be saved before PrinterFollow switches to the chosen
                // one, or there would be nothing to switch back to. With "DEFAULT" nothing is
                // switched and nothing is saved.
                const ExportPort::Printer current = port_.CurrentPrinter();
                p.OutputDevice = current.Device;
                p.OutputDriver = current.Driver;
                p.OutputPort = current.Port;
                port_.PrinterFollow(*chosen);
            }
            p.AviFile = temp + QStringLiteral("Printer.Avi");
        }
        // Only the low byte is compared, so flag bits above it do not disturb the test.
        const bool keys = (p.OutputMode & 0xFF) == qlcPrintParms::ModeKeys;
        if (keys) {
            // The file stays open after this method, with its handle in the parameters, for the
            // key writer to append to. A failed open is shown to the reader with the file error's
            // text and ends as nothing to do.
            const qint32 error =
                DvRtxExtra::FileOpen(p.TempOutputFile, kKeyFileMode, DvRtxExtra::FileLockReadWrite,
                                     0, p.TempOutputHandle);
            if (error != 0) {
                (void)qlcModule::DispMessage(globals,
                                             message("39083=EXP BADFILE MSG") +
                                                 QStringLiteral("\r\n") +
                                                 DvRtxExtra::FileErrorText(error),
                                             kParmsIconExclamation);
                Result = 1;
                qlcModule::HookFlagsSet(globals, 0);
                return;
            }
            if (DvRtxExtra::FileWriteLine(p.TempOutputHandle, QByteArrayLiteral("<html><body>"))) {
                DvRtxExtra::ErrorRecord(QLatin1String(kParmsSource));
                qlcModule::HookFlagsSet(globals, 0);
                return;
            }
        }
        p.RecNo = 0;
        if (!keys && p.IsBrw) {
            const qlcContext& context = frm_.CatalogContext();
            // The list's sets have to be flushed before the copy, which is taken from the list's
            // backup file.
            if (qlcModule::BrowseFlush(context, *Browse, 0) != 0) {
                CatalogErrors::PassOn(QLatin1String(kParmsSource));
                qlcModule::HookFlagsSet(globals, 0);
                return;
            }
            // Set from the flush until BrowseRestore has succeeded. A return in between leaves it
            // true, which tells the clean-up that the list is still to be restored.
            p.Flushed = true;
            p.TempBloom = qlcModule::TempFileName(globals, {}, QStringLiteral(".TMP"));
            // The name is tested first, so no copy is tried without a target. It is already in the
            // parameters, where the clean-up can find the file even if a later step fails.
            if (p.TempBloom.isEmpty() ||
                CopyOnto(Browse->BackupFile, p.TempBloom, QLatin1String(kParmsSource))) {
                DvRtxExtra::ErrorRecord(QLatin1String(kParmsSource));
                qlcModule::HookFlagsSet(globals, 0);
                return;
            }
            bool reopened = false;
            if (qlcModule::BrowseRestore(context, *Browse, 0, reopened) != 0) {
                CatalogErrors::PassOn(QLatin1String(kParmsSource));
                qlcModule::HookFlagsSet(globals, 0);
                return;
            }
            p.Flushed = false;
            p.ThisRec.reset();
            qint32 format = p.OutputFormat;
            // The new record set works on the copy, so the run does not share a file with the list
            // the reader goes back to.
            if (qlcModule::RecordOpen(context, p.RecName, 0, p.ThisRec, p.TempBloom, format)) {
                CatalogErrors::PassOn(QLatin1String(kParmsSource));
                qlcModule::HookFlagsSet(globals, 0);
                return;
            }
        }
        if (!keys) {
            // The format kept for this record name is copied before the export format is applied,
            // so that it can be put back. For the record view this matters most, since `p.ThisRec`
            // is then the very record the caller passed in.
            if (const qint32* kept = frm_.ExportSettings.Find(p.ThisRec->Name))
                p.PrevFmt = *kept;
            if (record_.RecordFormat(p.OutputFormat, p.ThisRec.get())) {
                CatalogErrors::PassOn(QLatin1String(kParmsSource));
                qlcModule::HookFlagsSet(globals, 0);
                return;
            }
            if (p.Profile != nullptr) {
                // The style follows the format the record has after RecordFormat, not the number
                // asked for; a number without a format gives style 0.
                const auto* format = p.Profile->Formats.Item(p.ThisRec->Format);
                p.Style = format != nullptr ? (*format)->Style : 0;
            }
        }
        Result = 0;
    } catch (const std::exception& e) {
        // An exception is turned into a recorded error and goes no further. What `Parms` held by
        // then stays in it for the clean-up.
        Err::Raise(20000, QLatin1String(kParmsSource), QString::fromLocal8Bit(e.what()));
        DvRtxExtra::ErrorRecord(QLatin1String(kParmsSource));
        Result = -1;
    }
    // Reached after success and after an exception; the early returns reset the flags themselves,
    // and a new one must do the same.
    qlcModule::HookFlagsSet(globals, 0);
}
