// mkfiltersdb [--replace] FILE: writes an empty saved-sets database (table FILTERS and its
// index FLT_ID, docs/formats.md). An existing file is left alone unless --replace is given, so
// that no reader's saved sets are lost by mistake.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// make() runs these in order, as the index needs the table. FLT_ID is not a primary key, so SQLite
// fills in no number of its own: a row inserted without one is refused by NOT NULL, and a number
// already present by the unique index.
const char* const kSchema[] = {
    "CREATE TABLE FILTERS ("
    "FLT_ID INTEGER NOT NULL, "
    "FLT_NAME VARCHAR(255), "
    "FLT_DESC VARCHAR(80), "
    "FLT_DATE TEXT, "
    "FLT_SIZE INTEGER, "
    "FLT_DB VARCHAR(64), "
    "FLT_TABLE VARCHAR(64), "
    "FLT_BITS INTEGER, "
    "FLT_FILTER BLOB)",
    "CREATE UNIQUE INDEX FLT_ID ON FILTERS (FLT_ID)",
};

constexpr char kHelp[] =
    "Usage: mkfiltersdb [--replace] FILE\n"
    "Writes an empty saved-sets database (SQLite: the table FILTERS and its index FLT_ID) into\n"
    "FILE, for a reader's FILTERS/Filters.qfa or a site's shared one. The program itself never\n"
    "makes one. The folders of FILE are made as needed.\n"
    "\n"
    "Options:\n"
    "  --replace  writes FILE anew when it exists (its saved sets are lost); without it an\n"
    "             existing FILE is left alone and the command fails\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "A FILE whose name begins with \"-\" is given as \"./-name\".\n"
    "\n"
    "Example: mkfiltersdb ~/.local/share/QRove/FILTERS/Filters.qfa\n"
    "\n"
    "Exit status 0, 1 when FILE exists (without --replace) or cannot be made (the reason on\n"
    "standard error), 2 for a wrong command line.\n";

// Returns the exit status 1, so that a caller can report and leave in one statement; a wrong
// command line returns 2 without coming here.
int fail(const QString& text) {
    std::fprintf(stderr, "mkfiltersdb: %s\n", qPrintable(text));
    return 1;
}

// The connection stays registered as "new" after the return, and a failure may leave a partly
// written file; main() clears up both.
int make(const QString& path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("new"));
    db.setDatabaseName(path);
    if (!db.open())
        return fail(QStringLiteral("%1 cannot be made: %2").arg(path, db.lastError().text()));
    QSqlQuery q(db);
    // No transaction spans the two statements: if the index fails, the table is already in the
    // file.
    for (const char* statement : kSchema) {
        if (!q.exec(QString::fromLatin1(statement)))
            return fail(QStringLiteral("%1 cannot be written: %2").arg(path, q.lastError().text()));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString usage = QStringLiteral(
        "Usage: mkfiltersdb [--replace] FILE\nTry 'mkfiltersdb --help' for more information.");
    // Looked for anywhere in the line before the rest is checked, so "--replace --help a b" still
    // prints the help and returns 0.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args.contains(QStringLiteral("--version")) || args.contains(QStringLiteral("-V"))) {
        std::puts("mkfiltersdb " QR_PRODUCT_VERSION);
        return 0;
    }
    // Every "--replace" is taken out, wherever it stands, so that only FILE should remain: "F
    // --replace" leaves "F".
    const bool replace = args.removeAll(QStringLiteral("--replace")) > 0;
    for (const QString& arg : args) {
        // A file whose name begins with "-" is given as "./-name".
        if (arg.startsWith(u'-')) {
            std::fprintf(stderr, "mkfiltersdb: unknown option %s\n%s\n", qPrintable(arg),
                         qPrintable(usage));
            return 2;
        }
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "%s\n", qPrintable(usage));
        return 2;
    }
    const QString path = args.first();
    if (QFileInfo::exists(path)) {
        if (!replace)
            return fail(QStringLiteral("%1 exists; --replace writes it anew").arg(path));
        // The old file has to go first, since CREATE TABLE fails where FILTERS already exists.
        QFile old(path);
        if (!old.remove())
            return fail(QStringLiteral("%1 cannot be removed: %2").arg(path, old.errorString()));
    }
    // A bare name gets the working folder: "Filters.qfa" run in /home/x gives "/home/x".
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir())
        return fail(
            QStringLiteral("%1 cannot be made: %2 is a file, not a folder").arg(path, folder));
    // Succeeds as well when the folder is already there.
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("the folder %1 cannot be made: %2")
                        .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    // SQLite names no path and no reason for a folder it may not write into.
    if (!QFileInfo(folder).isWritable())
        return fail(
            QStringLiteral("%1 cannot be made: the folder %2 is not writable").arg(path, folder));
    const int result = make(path);
    // Only after make() has returned are its database and query objects gone, as Qt requires
    // before a connection is removed. This also closes the file before it may be deleted below.
    QSqlDatabase::removeDatabase(QStringLiteral("new"));
    // No file stood at this path before make(), so only its own remains are deleted; left behind,
    // they would make the next run without --replace stop at "exists".
    if (result != 0)
        QFile::remove(path);
    return result;
}
