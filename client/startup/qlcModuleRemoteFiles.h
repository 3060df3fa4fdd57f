#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct qlcContext;
struct qlcGlobals;

// The configuration files of a database that the retrieval server serves: pages reached by URL,
// filter files kept in a local cache, record templates fetched into the temp folder. Boolean
// results are failure flags, the reason recorded under "qlcModule.<routine>". The callers call
// FilterDownLoad and DownLoadFile for remote databases only. The server knows a file by its
// path below the current database's LocalRoot (all of it when the root is empty; a relative path
// as it is); an absolute path outside that root is refused.
namespace qlcModule {

// Replaces `Path` (a remote filter file) by its local copy in the filter cache of the session's
// registry connection (the common data folder, "Sorbela/RemoteReg/", the connection's name,
// "/Filters"), downloading the file when there is no copy or the copy's date differs from the
// remote file's. The copy lies at the server's path below that folder, so that filters of one
// name in two folders are two copies; a path that leaves the served folder or names no file is
// refused. On failure `Path` stays as it was.
[[nodiscard]] bool FilterDownLoad(const qlcGlobals& globals, QString& Path);

// Replaces `Path` (a remote file) by a new temporary file ("#QTF…" with the same extension) in
// the temp folder (the base folder's "TEMP") holding the downloaded file. A path that lies
// directly in the temp folder (compared without case) is left as it is.
[[nodiscard]] bool DownLoadFile(const qlcGlobals& globals, QString& Path);

// For a remote database (DatabaseName; empty: the current one, whose name comes back), a `Url`
// below the database's LocalRoot (compared without case) becomes its RemoteUrl followed by the
// rest of `Url`, with "/" for every "\". A database without a RemoteUrl has its pages in the
// server's files folder: the rest of `Url` is fetched there (PageDownLoad) and `Url` becomes
// the local copy. Other URLs and local databases leave `Url` as it is; true when a page cannot
// be fetched.
[[nodiscard]] bool TranslateRemoteFile(const qlcGlobals& globals, QString& Url,
                                       QString& DatabaseName);

// Replaces `Path` (a page's path below the server's files folder, "/" or "\" between its parts)
// by its copy in the session's page cache (RemotePageFolder, the same path below it), fetched
// when missing or of another date than the server's; of an HTML page, also the files that it
// names by relative src and href attributes are kept so, when the server has them. A path that
// leaves the folder is refused. On failure `Path` stays as it was.
[[nodiscard]] bool PageDownLoad(const qlcGlobals& globals, QString& Path);

// A page of the session's page cache (`LocalFile`, below RemotePageFolder) that the reader
// reached by a plain link from another page: the files it names that the cache lacks are
// fetched, as PageDownLoad fetches them. Other files are left alone; a part that cannot be had
// leaves the page as it is, and nothing pending.
void LinkedPageDownLoad(const qlcGlobals& globals, const QString& LocalFile);

// The files that the downloaded page `page` (served as `pagePath`) names relatively in its src
// and href attributes (its style sheet, its pictures, the pages it links to), as paths below the
// served folder, each once: names with a scheme and names that leave the folder are left out.
[[nodiscard]] QStringList PageParts(const QString& pagePath, const QByteArray& page);

// The page cache of the session's registry connection (the common data folder,
// "Sorbela/RemoteReg/", the connection's name, "/Pages"); "" without a session.
QString RemotePageFolder(const qlcGlobals& globals);

// Hands FilterDownLoad and DownLoadFile to the catalogue procedures of `context`; `globals` must
// outlive it.
void InstallRemoteFileHooks(const qlcGlobals& globals, qlcContext& context);

}  // namespace qlcModule
