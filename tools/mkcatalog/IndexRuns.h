#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

// The keys of one browse index gathered in bounded memory: they are held in a run until the
// caller finds the runs too large, then written sorted to a file of their own; at the end the
// runs are merged into the index and key-list files. The index comes out as IndexBuilder would
// give it: keys in ascending comparison form, each with the text it was first added with and its
// records in ascending order.
namespace MkCatalog {

class IndexRuns final {
public:
    // Runs are files in `folder` whose names start with `name`. With `unique`, each record's key
    // must be its own (IndexBuilder::AddUnique); otherwise keys gather records (Add).
    IndexRuns(QString folder, QString name, bool unique);
    ~IndexRuns();
    IndexRuns(const IndexRuns&) = delete;
    IndexRuns& operator=(const IndexRuns&) = delete;

    // Adds record `recNo` (records in ascending order, a record never split between runs) to
    // `key`. A key whose comparison form is empty is left out, or, with `unique`, lengthened.
    void Add(const QByteArray& key, qint32 recNo);

    // Bytes that the run in memory holds, about.
    qint64 Held() const { return held_; }
    // Writes the run in memory to a file and empties it. True on failure.
    [[nodiscard]] bool Spill();

    // Merges everything added into `indexPath` and its key-list file, with readers and runs in
    // about `memory` bytes, and removes the runs. True on failure.
    [[nodiscard]] bool Write(const QString& indexPath, qint32 version, qint64 memory);

    // Keys written.
    qint32 Keys() const { return keys_; }

private:
    struct Entry {
        QString Form;
        QByteArray Text;
        std::vector<qint32> Records;
    };
    [[nodiscard]] bool reduceRuns(QStringList& runs, qsizetype most, qint64 memory);
    [[nodiscard]] bool writeKeys(const QString& indexPath, qint32 version, qint64 memory);
    [[nodiscard]] bool writeUnique(const QString& indexPath, qint32 version, qint64 memory);
    QString nextRunName();
    // The entries in memory in ascending form, equal forms in the order added.
    std::vector<qsizetype> sortedEntries() const;

    QString folder_;
    QString name_;
    bool unique_;
    QHash<QString, qsizetype> byForm_;
    std::deque<Entry> entries_;
    qint64 held_ = 0;
    QStringList runs_;
    qint32 runCount_ = 0;
    qint32 keys_ = 0;
};

}  // namespace MkCatalog
