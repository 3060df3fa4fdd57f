#include "platform/rtx/ChmFile.h"

#include <chm_lib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"

namespace {

constexpr qint32 kErrBadFormat = 321;
constexpr qint32 kErrWrite = 75;

void Fail(const char* procedure, qint32 number, const QString& text) {
    KxRtxOle::Utility::ErrorArgs args;
    args.number = number;
    args.source = QStringLiteral("Utility.") + QLatin1String(procedure);
    args.description = text;
    KxRtxOle::Utility::ErrorPush(args);
}

int Collect(chmFile*, chmUnitInfo* ui, void* context) {
    const QString path = QString::fromUtf8(ui->path);
    // Internal objects: the directory's own streams and the system files.
    if (path.startsWith(QLatin1String("::")) || path.startsWith(QLatin1String("/#")) ||
        path.startsWith(QLatin1String("/$")) || path.endsWith(QLatin1Char('/'))) {
        return CHM_ENUMERATOR_CONTINUE;
    }
    static_cast<QStringList*>(context)->append(path);
    return CHM_ENUMERATOR_CONTINUE;
}

}  // namespace

ChmFile::~ChmFile() {
    if (file_ != nullptr)
        chm_close(file_);
}

bool ChmFile::Open(const QString& path) {
    if (file_ != nullptr) {
        chm_close(file_);
        file_ = nullptr;
    }
    if (!QFileInfo(path).isFile()) {
        Fail("HelpShow", kErrFileNotFound,
             QStringLiteral("The help file %1 is missing.").arg(path));
        return true;
    }
    file_ = chm_open(QFile::encodeName(path).constData());
    if (file_ == nullptr) {
        Fail("HelpShow", kErrBadFormat,
             QStringLiteral("The help file %1 cannot be read.").arg(path));
        return true;
    }
    return false;
}

QStringList ChmFile::Objects() const {
    QStringList objects;
    if (file_ != nullptr)
        chm_enumerate(file_, CHM_ENUMERATE_ALL, Collect, &objects);
    return objects;
}

bool ChmFile::Read(const QString& path, QByteArray& data) const {
    data.clear();
    const QString object = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    chmUnitInfo ui{};
    if (file_ == nullptr ||
        chm_resolve_object(file_, object.toUtf8().constData(), &ui) != CHM_RESOLVE_SUCCESS) {
        Fail("HelpShow", kErrFileNotFound,
             QStringLiteral("The help file has no entry %1.").arg(path));
        return true;
    }
    if (ui.length > static_cast<LONGUINT64>(std::numeric_limits<int>::max())) {
        Fail("HelpShow", kErrBadFormat, QStringLiteral("The entry %1 is too large.").arg(path));
        return true;
    }
    data.resize(static_cast<qsizetype>(ui.length));
    const LONGINT64 got =
        chm_retrieve_object(file_, &ui, reinterpret_cast<unsigned char*>(data.data()), 0,
                            static_cast<LONGINT64>(ui.length));
    if (got != static_cast<LONGINT64>(ui.length)) {
        data.clear();
        Fail("HelpShow", kErrBadFormat, QStringLiteral("The entry %1 cannot be read.").arg(path));
        return true;
    }
    return false;
}

bool ChmFile::SafePath(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString& part : parts) {
        if (part == u"." || part == u".." || part.contains(QLatin1Char('\\')))
            return false;
    }
    return true;
}

bool ChmFile::ExtractTo(const QString& folder) const {
    // The folder's absolute path before the object's own: a name that starts with ":" would
    // otherwise be taken for a resource path, which counts as absolute, and land outside.
    const QString root = QDir(folder).absolutePath();
    for (const QString& path : Objects()) {
        if (!SafePath(path))
            continue;
        QByteArray data;
        if (Read(path, data))
            return true;
        const QString target =
            root + QLatin1Char('/') + path.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(u'/');
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            Fail("HelpShow", kErrWrite, QStringLiteral("Cannot write %1.").arg(target));
            return true;
        }
        if (KxRtxOle::Utility::FileWriteReplacing(
                target, [&data](QIODevice& out) { return out.write(data) != data.size(); })) {
            Fail("HelpShow", kErrWrite, QStringLiteral("Cannot write %1.").arg(target));
            return true;
        }
    }
    return false;
}
