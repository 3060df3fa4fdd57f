#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace KxRtxOle {
class Bloom;
}

// The saved-sets database "Filters.qfa" in the program's filter folder "FILTERS" (SQLite, table
// FILTERS; docs/formats.md): named copies of browse lists' record-number sets, each row belonging
// to one catalogue database and one index. The program opens an existing file only, never creates
// one. Every statement binds its values; a save is one transaction. Failure flags are true on
// failure, with the error recorded under the `source` given.
class FiltersDb final {
public:
    // A listed row, without its set.
    struct Row {
        qint32 Id = 0;
        QString Name;
        QString Desc;
        QDateTime Date;
        qint32 Size = 0;
    };

    FiltersDb();
    ~FiltersDb();
    FiltersDb(const FiltersDb&) = delete;
    FiltersDb& operator=(const FiltersDb&) = delete;

    // The database's path in the base folder.
    static QString PathIn(const QString& baseFolder);
    // FLT_DATE as stored: local time, to the second.
    static QString DateText(const QDateTime& date);
    static QDateTime DateFromText(const QString& text);

    // Opens the existing file shared and writable; a missing file is a failure.
    [[nodiscard]] bool Open(const QString& path, const QString& source);
    void Close();
    bool IsOpen() const;

    // The rows of database `dbName` and index `indexName`, in the engine's order.
    [[nodiscard]] bool List(const QString& dbName, const QString& indexName, QList<Row>& rows,
                            const QString& source);
    // Whether a row of that database and index has exactly `name`.
    [[nodiscard]] bool NameTaken(const QString& dbName, const QString& indexName,
                                 const QString& name, bool& taken, const QString& source);
    // A new row holding `set`, dated `now`; its id comes back in `id`.
    [[nodiscard]] bool Insert(const QString& dbName, const QString& indexName, const QString& name,
                              const QString& desc, const KxRtxOle::Bloom& set, const QDateTime& now,
                              qint32& id, const QString& source);
    // New name, description and date of row `id` ("L'insieme salvato non esiste." when it is gone).
    [[nodiscard]] bool Update(qint32 id, const QString& name, const QString& desc,
                              const QDateTime& now, const QString& source);
    // The set of row `id`, whatever size `set` had.
    [[nodiscard]] bool ReadSet(qint32 id, KxRtxOle::Bloom& set, const QString& source);
    [[nodiscard]] bool Delete(qint32 id, const QString& source);

    // The text of a missing row's error.
    static QString NoAccessText(qint32 id);

private:
    [[nodiscard]] bool failSql(const QString& source, const QString& what, const QString& text);

    QString connection_;
};
