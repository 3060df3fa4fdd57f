// Writes each page named on the command line into a folder as the export writes a page for the
// reader to take away: `qr_export_page_files <folder> <page>...` copies each page there under
// its own name and rewrites the copy in place.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "client/output/ExportPage.h"
#include "platform/rtx/UtilityErrors.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s <folder> <page>...\n", argv[0]);
        return 2;
    }
    const QDir folder(args[1]);
    for (qsizetype k = 2; k < args.size(); ++k) {
        const QString written = folder.filePath(QFileInfo(args[k]).fileName());
        QFile::remove(written);
        if (!QFile::copy(args[k], written)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(args[k]));
            return 1;
        }
        if (ExportPage::RewriteForFile(written, QStringLiteral("qr_export_page_files"))) {
            std::fprintf(stderr, "cannot rewrite %s: %s\n", qPrintable(written),
                         qPrintable(KxRtxOle::Utility::LastErrorDescription()));
            return 1;
        }
    }
    return 0;
}
