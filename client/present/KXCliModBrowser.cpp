#include "client/present/KXCliModBrowser.h"

#include <QCoreApplication>

#include "client/database/CatalogErrors.h"
#include "common/RunTime.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/WaitScope.h"

namespace KXCliMod {

namespace {

QString Source(const char* routine) {
    return QStringLiteral("KXCliMod.") + QLatin1String(routine);
}

// One command of the pane: its failure raised and recorded under the routine's name.
bool Command(const char* routine, bool failed) {
    if (!failed)
        return false;
    return CatalogErrors::Fail(Source(routine), RunTime::ErrInvalidProcedureCall,
                               QStringLiteral("The pane cannot carry out this command."));
}

bool NoZoom(const char* routine) {
    return CatalogErrors::Fail(Source(routine), RunTime::ErrObjectNotSet,
                               QStringLiteral("The pane has no page to zoom."));
}

}  // namespace

bool HtmlSave(BrowserPane& Browser) {
    return Command("HtmlSave", Browser.SaveAs());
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
    (void)Target;
    if (!Url.isValid())
        return CatalogErrors::Fail(
            Source("HtmlNavigate"), RunTime::ErrInvalidProcedureCall,
            QStringLiteral("The address \"%1\" is not valid.").arg(Url.toString()));
    Browser.Navigate(Url);
    return false;
}

void HtmlBlank(BrowserPane& Browser, qint32 Flags, bool& UrlHistorySkip,
               const std::optional<QString>& Target) {
    UrlHistorySkip = true;
    (void)HtmlNavigate(Browser, QUrl(QStringLiteral("about:blank")), Flags, Target);
    const KxRtxOle::WaitScope waiting;
    QCoreApplication::processEvents();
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
