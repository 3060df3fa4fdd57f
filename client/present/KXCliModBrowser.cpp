#include "client/present/KXCliModBrowser.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include "client/database/CatalogErrors.h"
#include "common/RunTime.h"
#include "platform/browser/BrowserPane.h"

namespace KXCliMod {

namespace {

QString Source(const char* routine) {
    return QStringLiteral("KXCliMod.") + QLatin1String(routine);
}

// One command of the pane: its failure raised and recorded under the routine's name.
bool Command(const char* routine, bool failed) {
    if (!failed)
        return false;
    return CatalogErrors::Fail(
        Source(routine), RunTime::ErrInvalidProcedureCall,
        QCoreApplication::translate("KXCliModBrowser",
                                    "Il riquadro non può eseguire questo comando."));
}

bool NoZoom(const char* routine) {
    return CatalogErrors::Fail(
        Source(routine), RunTime::ErrObjectNotSet,
        QCoreApplication::translate("KXCliModBrowser",
                                    "Il riquadro non ha una pagina da ingrandire."));
}

// A script for the page shown: `url` into its frame named `target` (without case); true when
// the page has that frame. The name and the address go in as JSON strings, never as script.
QString FrameNavigateScript(const QUrl& url, const QString& target) {
    const QString arguments =
        QString::fromUtf8(QJsonDocument(QJsonArray{target, url.toString(QUrl::FullyEncoded)})
                              .toJson(QJsonDocument::Compact));
    return QStringLiteral(
               "(function(a){var n=a[0].toLowerCase();"
               "var f=document.querySelectorAll('frame[name],iframe[name]');"
               "for(var i=0;i<f.length;i++)if(f[i].getAttribute('name').toLowerCase()===n)"
               "{f[i].src=a[1];return true;}return false;})(%1)")
        .arg(arguments);
}

}  // namespace

bool HtmlSave(BrowserPane& Browser, const QStringList& Folders, const QString& Language) {
    return Command("HtmlSave", Browser.SaveAs(Folders, Language));
}

bool HtmlRefresh(BrowserPane& Browser) {
    return Command("HtmlRefresh", Browser.Refresh());
}

bool HtmlBack(BrowserPane& Browser) {
    return Command("HtmlBack", Browser.GoBack());
}

bool HtmlForward(BrowserPane& Browser) {
    return Command("HtmlForward", Browser.GoForward());
}

bool HtmlStop(BrowserPane& Browser) {
    Browser.Stop();
    return false;
}

bool HtmlPrintSetup(BrowserPane& Browser) {
    return Command("HtmlPrintSetup", Browser.PrintSetup());
}

bool HtmlCopy(BrowserPane& Browser) {
    Browser.CopySelection();
    return false;
}

bool HtmlPrint(BrowserPane& Browser, bool ShowDialog) {
    return Command("HtmlPrint", Browser.Print(ShowDialog));
}

void HtmlStopWait(BrowserPane& Browser) {
    Browser.StopWait(kStopWaitMs);
}

bool HtmlNavigate(BrowserPane& Browser, const QUrl& Url, qint32 Flags,
                  const std::optional<QString>& Target) {
    (void)Flags;
    if (!Url.isValid())
        return CatalogErrors::Fail(
            Source("HtmlNavigate"), RunTime::ErrInvalidProcedureCall,
            QCoreApplication::translate("KXCliModBrowser", "L'indirizzo \"%1\" non è valido.")
                .arg(Url.toString()));
    if (!Target || Target->isEmpty() || Target->startsWith(u'_')) {
        Browser.Navigate(Url);
        return false;
    }
    // The pane answers later; without such a frame the page takes the whole pane.
    Browser.RunScript(FrameNavigateScript(Url, *Target), [&Browser, Url](const QVariant& found) {
        if (!found.toBool())
            Browser.Navigate(Url);
    });
    return false;
}

void HtmlBlank(BrowserPane& Browser, bool* UrlHistorySkip) {
    if (UrlHistorySkip != nullptr)
        *UrlHistorySkip = true;
    // A pane that never showed a page has nothing to hide; an empty page would only delay the
    // first one (at the program's start a navigation costs the engine tens of milliseconds).
    if (Browser.Fresh())
        return;
    Browser.Navigate(QUrl(QStringLiteral("about:blank")));
}

bool HtmlFontCurrent(BrowserPane& Browser, qint32* Current, qint32* RangeLow, qint32* RangeHigh) {
    qint32 current = 0;
    qint32 low = 0;
    qint32 high = 0;
    if (Browser.ZoomRange(current, low, high))
        return NoZoom("HtmlFontCurrent");
    if (Current != nullptr)
        *Current = current;
    if (RangeLow != nullptr)
        *RangeLow = low;
    if (RangeHigh != nullptr)
        *RangeHigh = high;
    return false;
}

bool HtmlFontChange(BrowserPane& Browser, qint32 Delta, qint32& Level, qint32& RangeLow,
                    qint32& RangeHigh) {
    qint32 current = 0;
    if (Browser.ZoomRange(current, RangeLow, RangeHigh))
        return NoZoom("HtmlFontChange");
    qint32 level = Delta != 0 ? current + Delta : Level;
    if (level < RangeLow)
        level = RangeLow;
    else if (level > RangeHigh)
        level = RangeHigh;
    qint32 low = 0;
    qint32 high = 0;
    if (Browser.SetZoomLevel(level) || Browser.ZoomRange(current, low, high))
        return NoZoom("HtmlFontChange");
    Level = current;
    return false;
}

}  // namespace KXCliMod
