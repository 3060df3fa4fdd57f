// Printing a page with the pane's own print command: the page a view shows, or a file loaded
// into a hidden pane that lives for one call.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>
#include <exception>

#include "client/database/CatalogErrors.h"
#include "client/mainwindow/MainFrm.h"
#include "client/output/ExportPort.h"
#include "client/output/MainFrmPrint.h"
#include "client/present/KXCliModBrowser.h"
#include "common/RunTime.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/WaitScope.h"

namespace {

const char* const kSource = "MainFrm.ExportHtml";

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
    // The waits for the page and the printer run the event loop while the pane is in hand.
    const KxRtxOle::WaitScope waiting;
    const bool enabled = port_.MainEnabled();
    port_.SetMainEnabled(false);
    BrowserPane* target = Browser;
    bool created = false;
    bool zoomed = false;
    qint32 level = 0;
    qint16 result = -1;
    try {
        [&] {
            if (target == nullptr) {
                target = port_.PrintPaneCreate();
                if (target == nullptr) {
                    CatalogErrors::Fail(QLatin1String(kSource), RunTime::ErrObjectNotSet,
                                        QStringLiteral("No pane can print the page."));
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
                DocumentLoaded = false;
                target->Navigate(PageUrl(File));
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
            if (KXCliMod::HtmlPrint(*target, Ask)) {
                CatalogErrors::PassOn(QLatin1String(kSource));
                return;
            }
            QElapsedTimer printing;
            printing.start();
            // The engine draws the page for the printer through its events: they run meanwhile.
            while (target->Busy() && Exporting && printing.elapsed() < kPrintWaitMs)
                port_.ProcessEvents();
            result = 0;
        }();
    } catch (const std::exception& e) {
        CatalogErrors::Fail(QLatin1String(kSource), 20000, QString::fromLocal8Bit(e.what()));
        result = -1;
    }
    if (created) {
        target->SetLoadFinishedHandler({});
        port_.PrintPaneRemove();
    }
    if (zoomed) {
        float size = 0;
        (void)frm_.FontChange(frm_.Window().HtmlWeb(), false, size, level);
    }
    port_.SetMainEnabled(enabled);
    return result;
}
