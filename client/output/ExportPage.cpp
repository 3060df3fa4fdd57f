#include "client/output/ExportPage.h"

#include <sys/stat.h>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include "client/database/CatalogErrors.h"
#include "common/DvRtxExtraFiles.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityFiles.h"

namespace ExportPage {

namespace {

const QString kUtf8 = QStringLiteral("utf-8");

QRegularExpression Pattern(const char* text) {
    return QRegularExpression(
        QLatin1String(text),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// The process's umask, read without changing it (setting it to learn it would race with files
// other threads create); 022 when the system does not tell.
mode_t CurrentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    return 022;
}

}  // namespace

QByteArray ForFile(const QByteArray& page) {
    QString text = KxRtxOle::Utility::FromCp1252(page);
    // <meta charset="..."> and <meta http-equiv=... content="...; charset=...">.
    static const QRegularExpression declared =
        Pattern(R"((<meta\b[^>]*?charset\s*=\s*["']?)([\w.:-]+))");
    const bool hasDeclaration = text.contains(declared);
    text.replace(declared, QStringLiteral("\\1") + kUtf8);
    if (!hasDeclaration) {
        const QString meta = QStringLiteral("<meta charset=\"utf-8\">");
        static const QRegularExpression head = Pattern(R"(<head\b[^>]*>)");
        static const QRegularExpression html = Pattern(R"(<html\b[^>]*>)");
        QRegularExpressionMatch found = head.match(text);
        if (found.hasMatch()) {
            text.insert(found.capturedEnd(), meta);
        } else if (found = html.match(text); found.hasMatch()) {
            text.insert(found.capturedEnd(),
                        QStringLiteral("<head>") + meta + QStringLiteral("</head>"));
        } else {
            text.prepend(meta);
        }
    }
    // The link's own text stays where the link was.
    static const QRegularExpression dvq =
        Pattern(R"(<a\b[^>]*?\bhref\s*=\s*(["'])\s*dvq:[^"']*\1[^>]*>(.*?)</a\s*>)");
    // A link's text may hold another link: each pass takes the outer ones, until none is left.
    while (text.contains(dvq))
        text.replace(dvq, QStringLiteral("\\2"));
    return text.toUtf8();
}

bool RewriteForFile(const QString& path, const QString& source) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return CatalogErrors::Fail(
            source, DvRtxExtra::FileErrorNotFound,
            QCoreApplication::translate("ExportPage", "Impossibile aprire il file %1.").arg(path));
    const QByteArray page = in.readAll();
    in.close();
    const QByteArray written = ForFile(page);
    if (KxRtxOle::Utility::FileWriteReplacing(
            path, [&written](QIODevice& out) { return out.write(written) != written.size(); }))
        return CatalogErrors::Fail(
            source, DvRtxExtra::FileErrorAccess,
            QCoreApplication::translate("ExportPage", "Impossibile scrivere il file %1.")
                .arg(path));
    return false;
}

qint32 UsualMode() {
    return static_cast<qint32>(0666 & ~CurrentUmask());
}

}  // namespace ExportPage
