#include "client/startup/qlcModuleRemoteFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "client/database/qlcContext.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleShared.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

const QString kFilterDownLoad = QStringLiteral("qlcModule.FilterDownLoad");
const QString kDownLoadFile = QStringLiteral("qlcModule.DownLoadFile");
const QString kTranslateRemoteFile = QStringLiteral("qlcModule.TranslateRemoteFile");
const QString kPageDownLoad = QStringLiteral("qlcModule.PageDownLoad");

constexpr qint32 kBadFileName = 52;
constexpr qint32 kPathNotFound = 76;
constexpr qint32 kTransferKind = 2;
constexpr qint32 kToFile = 3;

bool fail(const QString& source, qint32 number, const QString& text) {
    Err::Raise(number, source, text);
    DvRtxExtra::ErrorRecord(source);
    return true;
}

// The path by which the retrieval server knows the workstation's file `path`: its part below
// the current database's LocalRoot, which the server looks for in its files folder. An empty
// root stands for every path, and a relative path is one below the root already: both go as
// they are. An absolute path outside the root names nothing the server has: refused (recorded
// under `source`), so that no other workstation path reaches it.
bool RemotePath(KxRegSvr::Registry& registry, const QString& path, QString& remote,
                const QString& source) {
    using KxRtxOle::Utility::IsPathSeparator;
    const KxRegSvr::Database* database = registry.CurrentDatabase();
    const QString root = database != nullptr ? database->LocalRoot : QString();
    // A relative path is one the server resolves in its files folder already.
    const bool absolute = !path.isEmpty() && (IsPathSeparator(path.front()) ||
                                              !KxRtxOle::Utility::PathDrive(path).isEmpty());
    if (root.isEmpty() || !absolute) {
        remote = path;
        return false;
    }
    // The root and the path may reach the same folder by different names (a link to it).
    if (!KxRtxOle::Utility::PathBelow(path, root, &remote))
        return fail(
            source, kBadFileName,
            QCoreApplication::translate("qlcModule",
                                        "Il file \"%1\" non è sotto la cartella locale del "
                                        "database \"%2\": il server di ricerca non può fornirlo.")
                .arg(path, root));
    return false;
}

// The cache folder of the session's registry connection for files of kind `kind`.
QString cacheFolder(KxRegSvr::Registry& registry, const QString& kind) {
    using namespace KxRtxOle::Utility;
    return AddBackslash(CommonDataDir()) + QStringLiteral("Sorbela/RemoteReg/") +
           SafeFolderName(registry.ConnectionName()) + QLatin1Char('/') + kind;
}

// Keeps `local` a copy of the server's file `remote` with its date: fetched when missing or
// of another date. A copy kept serves while the server cannot be reached or gives a date that
// cannot be read. True on failure (the transfer's error passed on under `source`).
bool keepCopy(KxRegSvr::Registry& registry, const QString& remote, const QString& local,
              const QString& source) {
    using namespace KxRtxOle::Utility;
    qint32 attributes = 0;
    if (FileTest(local, &attributes) == FileFound && !(attributes & AttrDirectory)) {
        QDateTime remoteDate;
        if (registry.RemoteFileDate(remote, 0, remoteDate, {}, 0)) {
            if (LastErrorNumber() == kErrServerGone || LastErrorNumber() == kErrReplyDamaged) {
                ErrorClear();
                return false;
            }
            DvRtxExtra::ErrorRecord(source, 4);
            return true;
        }
        if (QFileInfo(local).lastModified() == remoteDate)
            return false;
    }
    {
        // A folder that cannot be made shows in the download's own error.
        ExitBlock block;
        (void)MakeDirectory(QFileInfo(local).absolutePath());
    }
    // The copy's full name is given, so that the server's path cannot choose another.
    if (registry.RemoteFileDownload(kTransferKind, remote, local, {}, kToFile, {})) {
        DvRtxExtra::ErrorRecord(source, 4);
        return true;
    }
    return false;
}

// A relative path below the served folder, cleaned; "" for one that leaves it.
QString servedPath(const QString& path) {
    const QString clean = QDir::cleanPath(KxRtxOle::Utility::PathConvert(path));
    if (clean.isEmpty() || clean == QLatin1String(".") || clean.startsWith(QLatin1String("../")) ||
        clean == QLatin1String("..") || clean.startsWith(QLatin1Char('/')) ||
        !KxRtxOle::Utility::PathDrive(clean).isEmpty())
        return {};
    return clean;
}

}  // namespace

QStringList PageParts(const QString& pagePath, const QByteArray& page) {
    static const QRegularExpression reference(
        QStringLiteral("(?:src|href)\\s*=\\s*[\"']([^\"'#?]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString folder = QFileInfo(pagePath).path();
    QStringList parts;
    QRegularExpressionMatchIterator it = reference.globalMatch(QString::fromLatin1(page));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString target = m.captured(1).trimmed();
        // Addresses with a scheme (the program's own commands among them) are no files.
        if (target.isEmpty() || target.contains(QLatin1Char(':')))
            continue;
        const QString part =
            servedPath(folder == QLatin1String(".") ? target : folder + u'/' + target);
        if (!part.isEmpty() && !parts.contains(part))
            parts.append(part);
    }
    return parts;
}

QString RemotePageFolder(const qlcGlobals& globals) {
    return globals.Registry != nullptr ? cacheFolder(*globals.Registry, QStringLiteral("Pages"))
                                       : QString();
}

bool PageDownLoad(const qlcGlobals& globals, QString& Path) {
    KxRegSvr::Registry* registry = globals.Registry;
    if (registry == nullptr)
        return fail(kPageDownLoad, RunTime::ErrObjectNotSet,
                    QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
    const QString remote = servedPath(Path);
    if (remote.isEmpty())
        return fail(
            kPageDownLoad, kBadFileName,
            QCoreApplication::translate(
                "qlcModule", "Nome di file non valido: la pagina \"%1\" è fuori dai file serviti.")
                .arg(Path));
    const QString folder = RemotePageFolder(globals);
    const QString local = folder + u'/' + remote;
    if (keepCopy(*registry, remote, local, kPageDownLoad))
        return true;
    // The files beside it that the page shows or leads to; one that the server lacks is the
    // page's own fault and leaves the page as it is.
    const QString suffix = QFileInfo(remote).suffix().toLower();
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html")) {
        QFile page(local);
        if (page.open(QIODevice::ReadOnly)) {
            for (const QString& part : PageParts(remote, page.readAll())) {
                KxRtxOle::Utility::ExitBlock block;
                (void)keepCopy(*registry, part, folder + u'/' + part, kPageDownLoad);
            }
        }
    }
    Path = local;
    return false;
}

void LinkedPageDownLoad(const qlcGlobals& globals, const QString& LocalFile) {
    KxRegSvr::Registry* registry = globals.Registry;
    if (registry == nullptr || registry->RemoteServer().isEmpty())
        return;
    const QString folder = RemotePageFolder(globals);
    QString below;
    if (!KxRtxOle::Utility::PathBelow(LocalFile, folder, &below))
        return;
    const QString remote = servedPath(below);
    const QString suffix = QFileInfo(remote).suffix().toLower();
    if (remote.isEmpty() || (suffix != QLatin1String("htm") && suffix != QLatin1String("html")))
        return;
    QFile page(folder + u'/' + remote);
    if (!page.open(QIODevice::ReadOnly))
        return;
    // The page came as a part of the page that links to it; what it shows itself comes now. A
    // part kept already was kept with the page that named it.
    for (const QString& part : PageParts(remote, page.readAll())) {
        const QString local = folder + u'/' + part;
        if (QFileInfo::exists(local))
            continue;
        KxRtxOle::Utility::ExitBlock block;
        (void)keepCopy(*registry, part, local, kPageDownLoad);
    }
}

bool FilterDownLoad(const qlcGlobals& globals, QString& Path) {
    KxRegSvr::Registry* registry = globals.Registry;
    if (registry == nullptr)
        return fail(kFilterDownLoad, RunTime::ErrObjectNotSet,
                    QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
    QString remote;
    if (RemotePath(*registry, Path, remote, kFilterDownLoad))
        return true;
    // The copy is kept by the server's path, as pages are: two filters of one name in two
    // folders are two copies, whatever their dates.
    QString served = remote;
    while (!served.isEmpty() && KxRtxOle::Utility::IsPathSeparator(served.front()))
        served.remove(0, 1);
    served = servedPath(served);
    const QString name = KxRtxOle::Utility::PathFileName(Path);
    if (served.isEmpty() || name.isEmpty() || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return fail(
            kFilterDownLoad, kBadFileName,
            QCoreApplication::translate(
                "qlcModule",
                "Nome di file non valido: il file dei filtri remoto \"%1\" non indica un file "
                "tra quelli serviti.")
                .arg(Path));
    const QString local = cacheFolder(*registry, QStringLiteral("Filters")) + u'/' + served;
    if (keepCopy(*registry, remote, local, kFilterDownLoad))
        return true;
    Path = local;
    return false;
}

bool DownLoadFile(const qlcGlobals& globals, QString& Path) {
    using namespace KxRtxOle::Utility;
    KxRegSvr::Registry* registry = globals.Registry;
    if (registry == nullptr)
        return fail(kDownLoadFile, RunTime::ErrObjectNotSet,
                    QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
    if (globals.LocalPath.isEmpty())
        return fail(
            kDownLoadFile, kPathNotFound,
            QCoreApplication::translate(
                "qlcModule", "Non è impostata una cartella di base per i file temporanei."));
    const QString temp = AddBackslash(globals.LocalPath) + QStringLiteral("TEMP");

    // The temp folder may be named through a link to it.
    QString inTemp;
    if (KxRtxOle::Utility::PathBelow(Path, temp, &inTemp) && !inTemp.contains(u'/'))
        return false;

    QString remote;
    if (RemotePath(*registry, Path, remote, kDownLoadFile))
        return true;
    const QString target = TempFileName(globals, temp, PathExtension(Path));
    if (target.isEmpty()) {
        DvRtxExtra::ErrorRecord(kDownLoadFile);
        return true;
    }
    if (registry->RemoteFileDownload(kTransferKind, remote, target, {}, kToFile, {})) {
        (void)FileDelete(target);
        return true;
    }
    Path = target;
    return false;
}

bool TranslateRemoteFile(const qlcGlobals& globals, QString& Url, QString& DatabaseName) {
    KxRegSvr::Registry* registry = globals.Registry;
    if (registry == nullptr)
        return fail(kTranslateRemoteFile, RunTime::ErrObjectNotSet,
                    QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
    if (DatabaseName.isEmpty())
        DatabaseName = registry->CurrentDatabaseName();
    if (registry->RemoteServer().isEmpty())
        return false;
    const KxRegSvr::Database* found = DatabaseOf(*registry, DatabaseName, kTranslateRemoteFile);
    if (found == nullptr)
        return true;
    const KxRegSvr::Database& database = *found;
    // An empty root stands for every path: the whole configuration lies on the server.
    const QString root = database.LocalRoot;
    if (!database.Remote)
        return false;
    // The part of the path below the root, as the text gives it (from the separator on, when the
    // root ends without one).
    QString rest;
    const qsizetype n = root.size();
    if (Url.size() >= n &&
        KxRtxOle::Utility::PathConvert(Url.left(n))
                .compare(KxRtxOle::Utility::PathConvert(root), Qt::CaseInsensitive) == 0 &&
        // "/cat" is no root of "/catalog/x.htm".
        (n == 0 || KxRtxOle::Utility::IsPathSeparator(root.back()) || Url.size() == n ||
         KxRtxOle::Utility::IsPathSeparator(Url.at(n)))) {
        rest = Url.mid(n);
    } else if (!KxRtxOle::Utility::PathBelow(Url, root, &rest)) {
        // Nor the same folder reached by another name (a link to it).
        return false;
    }
    // No remote URL: the pages lie in the server's files folder, and a copy of each page
    // (with the files beside it that it names) is kept in the session's page cache.
    if (database.RemoteUrl.isEmpty()) {
        QString path = rest;
        while (!path.isEmpty() && KxRtxOle::Utility::IsPathSeparator(path.front()))
            path.remove(0, 1);
        if (PageDownLoad(globals, path))
            return true;
        Url = path;
        return false;
    }
    QString translated = database.RemoteUrl;
    if (!rest.isEmpty() && !KxRtxOle::Utility::IsPathSeparator(rest.front()) &&
        !translated.endsWith(u'/'))
        translated += u'/';
    translated += rest;
    translated.replace(QLatin1Char('\\'), QLatin1Char('/'));
    Url = translated;
    return false;
}

void InstallRemoteFileHooks(const qlcGlobals& globals, qlcContext& context) {
    context.FilterDownLoad = [&globals](QString& path) { return FilterDownLoad(globals, path); };
    context.DownLoadFile = [&globals](QString& path) { return DownLoadFile(globals, path); };
}

}  // namespace qlcModule
