/*
 * Keeps saved sets in the FILTERS table of an SQLite file, one row per set with its name,
 * description, date and contents. `Open` must succeed before the queries run, and each object
 * reaches its file through a named Qt connection of its own. The methods that can fail return true
 * on failure, with the error recorded under the caller's `source`, and hand results back through
 * reference parameters. `Insert` and `Update` write inside a transaction that rolls back on any
 * early return.
 */
#include "client/output/FiltersDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>
#include <atomic>
#include <limits>

#include "client/database/CatalogErrors.h"
#include "client/database/SetFilePlaces.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityFiles.h"

namespace {

constexpr qint32 kErrStore = 20000;
// Carries no time zone, so the text means local time both when written and when read.
constexpr auto kDateFormat = "yyyy-MM-dd HH:mm:ss";

// Texts are stored as texts, an empty one too (a null QString would bind as NULL).
QVariant textValue(const QString& text) {
    // In the WHERE clauses a NULL would also match nothing, since SQL's "FLT_DB = NULL" is never
    // true, not even for a row that holds NULL.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QString newConnectionName() {
    // Connection names are shared by the whole process, and adding one that exists replaces it.
    // The counter gives each object its own: "FiltersDb0", then "FiltersDb1".
    static std::atomic<qint32> next{0};
    return QStringLiteral("FiltersDb%1").arg(next.fetch_add(1));
}

// Undoes a transaction that did not end in a commit; its own failure changes nothing more.
class Transaction final {
public:
    explicit Transaction(QSqlDatabase db) : db_(std::move(db)) {}
    ~Transaction() {
        if (open_)
            QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The write lock is taken at once, so that a new id stays free until the commit.
    bool Begin(QSqlError& error) {
        QSqlQuery q(db_);
        // When BEGIN fails `open_` stays false, so the destructor sends no ROLLBACK for a
        // transaction that never started.
        open_ = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        error = q.lastError();
        return !open_;
    }
    bool Commit(QSqlError& error) {
        QSqlQuery q(db_);
        // A COMMIT that fails, for instance on a busy file, can leave the transaction open;
        // `open_` stays true so that the destructor undoes it.
        if (!q.exec(QStringLiteral("COMMIT"))) {
            error = q.lastError();
            return true;
        }
        open_ = false;
        return false;
    }

private:
    QSqlDatabase db_;
    bool open_ = false;
};

}  // namespace

FiltersDb::FiltersDb() : connection_(newConnectionName()) {}

FiltersDb::~FiltersDb() {
    Close();
}

QString FiltersDb::PathIn(const QString& baseFolder) {
    // Named "Filters\\Filters.qfa" in the configuration, whose folder names go without case: the
    // filter folder the start-up makes, "FILTERS".
    return KxRtxOle::Utility::AddBackslash(baseFolder) + QStringLiteral("FILTERS/") +
           SetFilePlaces::SavedSetsName();
}

QString FiltersDb::DateText(const QDateTime& date) {
    return date.toLocalTime().toString(QLatin1String(kDateFormat));
}

QDateTime FiltersDb::DateFromText(const QString& text) {
    // Text that does not fit the format, an empty one included, gives an invalid date and no
    // error.
    QDateTime date = QDateTime::fromString(text, QLatin1String(kDateFormat));
    date.setTimeSpec(Qt::LocalTime);
    return date;
}

QString FiltersDb::NoAccessText(qint32 id) {
    return QStringLiteral("Impossibile accedere all'inseme #") + QString::number(id);
}

bool FiltersDb::failSql(const QString& source, const QString& what, const QString& text) {
    return CatalogErrors::Fail(
        source, kErrStore,
        QCoreApplication::translate("FiltersDb", "Archivio degli insiemi salvati: %1: %2")
            .arg(what, text));
}

bool FiltersDb::Open(const QString& path, const QString& source) {
    // The connection name is used again, so the old connection goes first. A failed `Open`
    // therefore leaves the object closed, even if another archive was open before.
    Close();
    const QString file = KxRtxOle::Utility::PathConvert(path);
    qint32 attributes = 0;
    if (KxRtxOle::Utility::FileTest(file, &attributes) != KxRtxOle::Utility::FileFound ||
        (attributes & KxRtxOle::Utility::AttrDirectory) != 0) {
        return CatalogErrors::Fail(
            source, kErrStore,
            QCoreApplication::translate("FiltersDb",
                                        "L'archivio degli insiemi salvati %1 non esiste.")
                .arg(QDir::toNativeSeparators(file)));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    // "mode=rw" makes SQLite refuse a file that vanished meanwhile instead of creating it.
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=rw"));
    // Fully encoded, so that a "?", "#" or "%" in a folder name stays part of the path and is not
    // read as URI syntax.
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    // Without the URI option SQLite would take the whole URL for a file name. The timeout lets a
    // statement wait up to 5000 ms for another connection's lock before it fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        // The text is copied and the handle emptied before the removal, because Qt wants no
        // QSqlDatabase using the connection when it is removed.
        const QString text = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
        return failSql(source, QDir::toNativeSeparators(file), text);
    }
    return false;
}

void FiltersDb::Close() {
    if (!QSqlDatabase::contains(connection_))
        return;
    {
        // The inner block destroys this handle before removeDatabase, which would otherwise warn
        // that the connection is still in use. The false keeps Qt from opening a closed connection
        // just to close it.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

bool FiltersDb::IsOpen() const {
    return QSqlDatabase::contains(connection_) &&
           QSqlDatabase::database(connection_, false).isOpen();
}

bool FiltersDb::List(const QString& dbName, const QString& indexName, QList<Row>& rows,
                     const QString& source) {
    // Rows come in whatever order SQLite yields, as the query sets none. On a failure midway the
    // rows read so far stay in the list, so callers should use it only when the result is false.
    rows.clear();
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT FLT_ID, FLT_NAME, FLT_DESC, FLT_DATE, FLT_SIZE "
                                  "FROM FILTERS WHERE FLT_DB = ? AND FLT_TABLE = ?"))) {
        return failSql(source, QStringLiteral("list"), q.lastError().text());
    }
    q.addBindValue(textValue(dbName));
    q.addBindValue(textValue(indexName));
    if (!q.exec())
        return failSql(source, QStringLiteral("list"), q.lastError().text());
    while (q.next()) {
        // Empty (NULL) fields read as 0 and "".
        Row row;
        row.Id = q.value(0).toInt();
        row.Name = q.value(1).toString();
        row.Desc = q.value(2).toString();
        row.Date = DateFromText(q.value(3).toString());
        row.Size = q.value(4).toInt();
        rows.append(row);
    }
    // next() returns false both at the end and on an error; only the error check tells a complete
    // list from one cut short.
    if (q.lastError().isValid())
        return failSql(source, QStringLiteral("list"), q.lastError().text());
    return false;
}

bool FiltersDb::NameTaken(const QString& dbName, const QString& indexName, const QString& name,
                          bool& taken, const QString& source) {
    // The answer is in `taken`; a true return means that the query failed, not that the name
    // exists.
    taken = false;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.prepare(QStringLiteral("SELECT FLT_ID FROM FILTERS "
                                  "WHERE FLT_DB = ? AND FLT_TABLE = ? AND FLT_NAME = ?"))) {
        return failSql(source, QStringLiteral("name check"), q.lastError().text());
    }
    q.addBindValue(textValue(dbName));
    q.addBindValue(textValue(indexName));
    q.addBindValue(textValue(name));
    if (!q.exec())
        return failSql(source, QStringLiteral("name check"), q.lastError().text());
    taken = q.next();
    return false;
}

bool FiltersDb::Insert(const QString& dbName, const QString& indexName, const QString& name,
                       const QString& desc, const KxRtxOle::Bloom& set, const QDateTime& now,
                       qint32& id, const QString& source) {
    // Stays 0 unless the commit succeeds. Ids given here start at 1, so 0 never names a set saved
    // by this method.
    id = 0;
    QByteArray text;
    // Encoded before the transaction begins, so the write lock is not held meanwhile and a failure
    // here has nothing to undo.
    if (KxRtxOle::Utility::BloomToText(set, text) <= 0)
        return CatalogErrors::PassOn(source);
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    Transaction transaction(db);
    QSqlError error;
    if (transaction.Begin(error))
        return failSql(source, QStringLiteral("save"), error.text());
    // Declared after `transaction`, so it is destroyed first and its statement is finished before
    // a ROLLBACK runs.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT MAX(FLT_ID) FROM FILTERS")) || !q.next())
        return failSql(source, QStringLiteral("new id"), q.lastError().text());
    // On an empty table MAX gives one row with NULL, read as 0, so the first id is 1; after 41
    // comes 42. The sum is 64 bits wide, so 2147483647 + 1 does not wrap and is refused by the
    // range check.
    const qint64 next = q.value(0).toLongLong() + 1;
    if (next < 1 || next > std::numeric_limits<qint32>::max()) {
        return CatalogErrors::Fail(
            source, kErrStore,
            QCoreApplication::translate(
                "FiltersDb",
                "Archivio degli insiemi salvati: impossibile creare un nuovo identificativo."));
    }
    if (!q.prepare(QStringLiteral(
            "INSERT INTO FILTERS (FLT_ID, FLT_NAME, FLT_DESC, FLT_DATE, FLT_SIZE, FLT_DB, "
            "FLT_TABLE, FLT_BITS, FLT_FILTER) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
        return failSql(source, QStringLiteral("save"), q.lastError().text());
    }
    // The placeholders are positional: the binds must keep the order of the column list above.
    q.addBindValue(static_cast<qint32>(next));
    q.addBindValue(textValue(name));
    q.addBindValue(textValue(desc));
    q.addBindValue(DateText(now));
    // FLT_SIZE takes the set's Count, which `List` hands back as Row.Size; the set's own Size goes
    // to FLT_BITS.
    q.addBindValue(set.Count());
    q.addBindValue(textValue(dbName));
    q.addBindValue(textValue(indexName));
    q.addBindValue(set.Size());
    q.addBindValue(text);
    if (!q.exec())
        return failSql(source, QStringLiteral("save"), q.lastError().text());
    if (transaction.Commit(error))
        return failSql(source, QStringLiteral("save"), error.text());
    id = static_cast<qint32>(next);
    return false;
}

// Changes only the name, description and date; the stored set and its counts stay as `Insert`
// wrote them.
bool FiltersDb::Update(qint32 id, const QString& name, const QString& desc, const QDateTime& now,
                       const QString& source) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    Transaction transaction(db);
    QSqlError error;
    if (transaction.Begin(error))
        return failSql(source, QStringLiteral("save"), error.text());
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "UPDATE FILTERS SET FLT_DATE = ?, FLT_NAME = ?, FLT_DESC = ? WHERE FLT_ID = ?"))) {
        return failSql(source, QStringLiteral("save"), q.lastError().text());
    }
    q.addBindValue(DateText(now));
    q.addBindValue(textValue(name));
    q.addBindValue(textValue(desc));
    q.addBindValue(id);
    if (!q.exec())
        return failSql(source, QStringLiteral("save"), q.lastError().text());
    // An UPDATE that matches no row is no SQL error. SQLite counts matched rows even when the
    // values stay the same, so 0 means that the id does not exist.
    if (q.numRowsAffected() < 1)
        return CatalogErrors::Fail(
            source, kErrStore,
            QCoreApplication::translate("FiltersDb", "L'insieme salvato non esiste."));
    if (transaction.Commit(error))
        return failSql(source, QStringLiteral("save"), error.text());
    return false;
}

bool FiltersDb::ReadSet(qint32 id, KxRtxOle::Bloom& set, const QString& source) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.prepare(QStringLiteral("SELECT FLT_FILTER FROM FILTERS WHERE FLT_ID = ?")))
        return failSql(source, QStringLiteral("read"), q.lastError().text());
    q.addBindValue(id);
    if (!q.exec())
        return failSql(source, QStringLiteral("read"), q.lastError().text());
    if (!q.next())
        return CatalogErrors::Fail(source, kErrStore, NoAccessText(id));
    bool failed = false;
    // Decoding reports through `failed`; its error is passed on under `source`, unlike the SQL
    // errors, which are worded here.
    KxRtxOle::Utility::BloomFromText(set, q.value(0).toByteArray(), failed);
    if (failed)
        return CatalogErrors::PassOn(source);
    return false;
}

// A single statement, which SQLite commits by itself, so no `Transaction` is needed. Deleting the
// highest id frees it: if 42 goes and 41 is then the highest, the next `Insert` gives 42 again, so
// ids should not be kept after a delete.
bool FiltersDb::Delete(qint32 id, const QString& source) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.prepare(QStringLiteral("DELETE FROM FILTERS WHERE FLT_ID = ?")))
        return failSql(source, QStringLiteral("delete"), q.lastError().text());
    q.addBindValue(id);
    if (!q.exec())
        return failSql(source, QStringLiteral("delete"), q.lastError().text());
    if (q.numRowsAffected() < 1)
        return CatalogErrors::Fail(source, kErrStore, NoAccessText(id));
    return false;
}
