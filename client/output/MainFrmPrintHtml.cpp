// Printing a page with the pane's own print command: the page a view shows, or a file loaded
// into a hidden pane that lives for one call.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <exception>

#include "client/database/CatalogErrors.h"
#include "client/mainwindow/MainFrm.h"
#include "client/output/ExportPort.h"
#include "client/output/MainFrmPrint.h"
#include "client/present/KXCliModBrowser.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleShared.h"
#include "common/DvRtxExtra.h"
#include "common/DvRtxExtraFiles.h"
#include "common/RunTime.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/WaitScope.h"

namespace {

const char* const kSource = "MainFrm.ExportHtml";
constexpr qint32 kErrPrinter = 482;

// The engine takes a local file's type from its name: only these are read as pages.
bool NamedAsPage(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0;
}

// A local path becomes a file address; an address stays as it is.
QUrl PageUrl(const QString& file) {
    if (QFileInfo(file).isAbsolute())
        return QUrl::fromLocalFile(file);
    const QUrl url(file);
    return url.scheme().size() > 1 ? url : QUrl::fromLocalFile(file);
}

}  // namespace

qint16 MainFrmPrint::ExportHtml(BrowserPane* Browser, const QString& File, bool Ask,
                                float FontSize) {
    // A view's page with no printer to go to: the reader is told so before anything is sent,
    // not told later that a printer failed.
    if (Browser != nullptr && !Exporting && NoPrinter()) {
        (void)qlcModule::DispMessage(
            frm_.Globals(),
            QCoreApplication::translate(
                "MainFrm", "Nessuna stampante è installata: la pagina non può essere stampata."),
            RunTime::BoxExclamation);
        return 0;
    }
    // The waits for the page and the printer run the event loop while the pane is in hand.
    const KxRtxOle::WaitScope waiting;
    const bool enabled = port_.MainEnabled();
    port_.SetMainEnabled(false);
    BrowserPane* target = Browser;
    bool created = false;
    bool zoomed = false;
    qint32 level = 0;
    qint16 result = -1;
    // A file not named as a page is printed from a copy that is, deleted on the way out.
    QString copy;
    try {
        [&] {
            if (target == nullptr) {
                target = port_.PrintPaneCreate();
                if (target == nullptr) {
                    CatalogErrors::Fail(QLatin1String(kSource), RunTime::ErrObjectNotSet,
                                        QCoreApplication::translate(
                                            "MainFrm", "Nessun riquadro può stampare la pagina."));
                    return;
                }
                created = true;
                target->SetSilent(true);
                // The page completes through the main window's own handler, which fills its
                // placeholders as in any pane of the program.
                target->SetLoadFinishedHandler([this, target](const QUrl& url, bool) {
                    (void)frm_.DocumentComplete(*target, QStringLiteral("P"),
                                                url.toString(QUrl::PreferLocalFile), QStringList(),
                                                frm_.PrintByProgram);
                    DocumentLoaded = true;
                });
            }
            if (!File.isEmpty()) {
                QUrl page = PageUrl(File);
                if (page.isLocalFile() && !NamedAsPage(page.toLocalFile())) {
                    copy = qlcModule::TempFileName(frm_.Globals(), {}, QStringLiteral(".HTM"));
                    if (copy.isEmpty()) {
                        DvRtxExtra::ErrorRecord(QLatin1String(kSource));
                        return;
                    }
                    if (CopyOnto(page.toLocalFile(), copy, QLatin1String(kSource)))
                        return;
                    page = QUrl::fromLocalFile(copy);
                }
                DocumentLoaded = false;
                target->Navigate(page);
                QElapsedTimer waited;
                waited.start();
                // After the time-out the page prints as far as it has loaded.
                while (!DocumentLoaded && waited.elapsed() < kLoadWaitMs) {
                    if (!Exporting) {
                        result = 0;
                        return;
                    }
                    port_.ProcessEvents();
                }
            }
            if (FontSize != 0) {
                float size = 0;
                if (frm_.GetHTMLFont(frm_.Window().HtmlWeb(), level, size) != 0)
                    return;
                zoomed = true;
                float wanted = FontSize;
                qint32 derived = -1;
                if (frm_.FontChange(*target, false, wanted, derived) != 0)
                    return;
            }
            // The printer's answer comes later: a run waits for it below, a view's print is told
            // to the reader when it comes.
            printWaited_ = Exporting;
            printFailed_ = false;
            // The view's pane outlives this call and may outlive this object.
            target->SetPrintEndedHandler([this, alive = std::weak_ptr<int>(alive_)](bool ok) {
                if (!alive.expired())
                    PrintEnded(ok);
            });
            if (KXCliMod::HtmlPrint(*target, Ask)) {
                CatalogErrors::PassOn(QLatin1String(kSource));
                return;
            }
            QElapsedTimer printing;
            printing.start();
            // The engine draws the page for the printer through its events: they run meanwhile.
            while (target->Busy() && Exporting && printing.elapsed() < kPrintWaitMs)
                port_.ProcessEvents();
            // A view's print that failed at once has been told already.
            if (printWaited_ && printFailed_) {
                PrinterFailed();
                return;
            }
            result = 0;
        }();
    } catch (const std::exception& e) {
        CatalogErrors::Fail(QLatin1String(kSource), 20000, QString::fromLocal8Bit(e.what()));
        result = -1;
    }
    printWaited_ = false;
    if (created) {
        target->SetLoadFinishedHandler({});
        target->SetPrintEndedHandler({});
        port_.PrintPaneRemove();
    }
    if (!copy.isEmpty())
        (void)KxRtxOle::Utility::FileDelete(copy);
    if (zoomed) {
        float size = 0;
        (void)frm_.FontChange(frm_.Window().HtmlWeb(), false, size, level);
    }
    port_.SetMainEnabled(enabled);
    return result;
}

bool MainFrmPrint::NoPrinter() const {
    return port_.Printers().isEmpty() && port_.CurrentPrinter().Device.isEmpty();
}

void MainFrmPrint::PrintEnded(bool ok) {
    printFailed_ = !ok;
    // A run's wait reports the failure itself; a view's print has returned long ago.
    if (!ok && !printWaited_) {
        PrinterFailed();
        (void)qlcModule::DispFailure(frm_.Globals(), {});
    }
}

void MainFrmPrint::PrinterFailed() {
    QString text =
        modAppMsg::AppMessage(frm_.Globals().Registry, QStringLiteral("EXP PRINTFAIL MSG"));
    if (text.isEmpty())
        text = QCoreApplication::translate(
            "MainFrm", "Errore della stampante: la pagina non è stata stampata.");
    CatalogErrors::Fail(QLatin1String(kSource), kErrPrinter, text);
}

bool MainFrmPrint::CopyOnto(const QString& source, const QString& target, const QString& where) {
    namespace Utility = KxRtxOle::Utility;
    // The source is read where it lies: a link at its name that leads out of its folder (an
    // export file someone replaced) would hand an outside file's text to the export.
    const QString folder = Utility::PathDrive(source) + Utility::PathDirectory(source);
    if (!Utility::InsideFolder(source, folder) || Utility::FileCopyReplacing(source, target))
        return CatalogErrors::Fail(
            where, DvRtxExtra::FileErrorNotFound,
            QCoreApplication::translate("MainFrm", "Impossibile copiare il file %1.").arg(source));
    return false;
}
