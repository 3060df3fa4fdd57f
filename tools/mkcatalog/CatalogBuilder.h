#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include "client/database/RecordTable.h"
#include "tools/mkcatalog/IndexKeys.h"
#include "tools/mkcatalog/MarcText.h"

// Builds a catalogue in the program's own files from UNIMARC records: the record table and the
// browse indexes (docs/fields.md). Records that cannot be read are refused one by one with a
// reason and the run goes on; the catalogue holds the others, numbered from 1 in the order read.
// The files are built in a folder of their own inside the output folder and swapped in only when
// the whole catalogue is written, so that a failed or interrupted build leaves the old one; a
// build that writes no record fails. Each catalogue file of the output folder is a link
// "NAME -> .catalog/NAME", and ".catalog" is a link to the folder of the current catalogue
// (".mkcatalog-XXXXXX"): the swap is one rename of ".catalog", so that readers, who open the
// files by their names as before, see the old catalogue or the new one, never a mix, whenever
// the build stops. A folder of plain files from before is taken over on the way (the files stay
// the old catalogue until the swap). Builds into one folder run one after the other, and each
// removes what a killed one left behind.
namespace MkCatalog {

struct BuildOptions {
    QString OutputFolder;
    QString FilePrefix = QStringLiteral("DEMO");
    QString TableCode = QStringLiteral("REC");
    RecordLayout Layout{800, true, false, 0};
    // Called after every `ProgressEvery` records and at the end of each input.
    std::function<void(qint64 records, qint64 bytesDone, qint64 bytesTotal)> Progress;
    qint32 ProgressEvery = 10000;
    // About how many bytes the build may hold: index keys beyond it go to sorted runs in files.
    qint64 Memory = qint64{256} << 20;
    // When set and non-zero, the build stops as a failure (a signal handler sets it).
    const volatile std::sig_atomic_t* Interrupted = nullptr;
    // Called before each step of the swap into the output folder, numbered from 0 (tests stop
    // the build there).
    std::function<void(int step)> SwapStep;
};

struct Rejection {
    QString Source;     // the input's name
    qint64 Number = 0;  // the record's place in its input, from 1
    qint64 Offset = 0;  // its first byte in the input
    QString Reason;
};

// A record written with characters that became "?".
struct LeftOutText {
    QString Source;     // the input's name
    qint64 Number = 0;  // the record's place in its input, from 1
    qint64 Characters = 0;
};

struct BuildSummary {
    qint64 Read = 0;
    qint64 Written = 0;
    qint64 Rejected = 0;
    std::vector<Rejection> Rejections;  // the first kMaxListed
    TextCounts Text;
    qint64 RecordsLeftOut = 0;         // records written with characters that became "?"
    std::vector<LeftOutText> LeftOut;  // the first kMaxListed of them
    std::array<qint32, kIndexCount> Keys{};

    static constexpr size_t kMaxListed = 10000;
};

class CatalogBuilder final {
public:
    explicit CatalogBuilder(BuildOptions options);
    ~CatalogBuilder();
    CatalogBuilder(const CatalogBuilder&) = delete;
    CatalogBuilder& operator=(const CatalogBuilder&) = delete;

    // Starts the record table in the output folder (created when missing). True on failure.
    [[nodiscard]] bool Begin();
    // Adds the records of a file, or of bytes read elsewhere under the name `source`. True when
    // the input cannot be read or the table cannot be written; refused records are no failure.
    [[nodiscard]] bool AddFile(const QString& path);
    [[nodiscard]] bool AddData(const QByteArray& data, const QString& source);
    // Writes the indexes and moves the catalogue into the output folder. True on failure, and
    // when no record was written.
    [[nodiscard]] bool Finish();

    const BuildSummary& Summary() const { return summary_; }

    // The files, folder included.
    QString TableName() const;
    QString IndexPath(int index) const;

private:
    [[nodiscard]] bool addRecords(const QByteArray& data, const QString& source, bool mapped);
    [[nodiscard]] bool interrupted(const QString& source) const;
    [[nodiscard]] bool moveIn(const QString& folder) const;
    // Removes the folders and links that killed builds left in the output folder.
    void removeLeftovers() const;
    QString fileName(int index, QChar kind) const;

    struct State;
    BuildOptions options_;
    BuildSummary summary_;
    std::unique_ptr<State> state_;
};

}  // namespace MkCatalog
