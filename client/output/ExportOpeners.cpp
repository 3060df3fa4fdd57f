#include "client/output/ExportOpeners.h"

#include "client/database/CatalogErrors.h"
#include "common/RunTime.h"

bool ExportOpeners::BrowseExport(const QString& Arg) {
    return print_.BrowseExport(Arg) != 0;
}

bool ExportOpeners::RecordViewExport(const QString& Arg) {
    return print_.RecordViewExport(Arg);
}

bool ExportOpeners::ExportHtml(BrowserPane* Pane) {
    if (Pane == nullptr)
        return CatalogErrors::Fail(QStringLiteral("MainFrm.ExportHtml"), RunTime::ErrObjectNotSet,
                                   QStringLiteral("The view has no page to print."));
    return print_.ExportHtml(Pane, {}, false, 0) != 0;
}
