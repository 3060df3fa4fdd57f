/*
 * Reads ISO 2709 records into editable fields, writes them back with altered identifiers and
 * titles, and feeds the results to a catalogue builder. ReadRecords puts the leader first in each
 * record, and the writer relies on that place, recomputing lengths and offsets so that edited
 * bodies may grow. Build parses the source once and makes each numbered copy from those same
 * fields. A marker file tells later runs that a catalogue was finished.
 */
#include "bench/RepeatedRecords.h"

#include <QDir>
#include <QFile>
#include <cstdio>

#include "tests/TestData.h"
#include "tools/mkcatalog/CatalogBuilder.h"

namespace BenchRecords {

namespace {

QByteArray writeRecord(const std::vector<RawField>& fields) {
    QByteArray directory;
    QByteArray data;
    // Starts at 1 because fields[0] is the leader, which gets no directory entry.
    for (size_t i = 1; i < fields.size(); ++i) {
        const QByteArray body = fields[i].Body + '\x1E';
        // The entry is 12 bytes: tag, length with terminator, then offset in the data, taken
        // before the body is appended.
        directory += fields[i].Tag + QByteArray::number(body.size()).rightJustified(4, '0') +
                     QByteArray::number(data.size()).rightJustified(5, '0');
        data += body;
    }
    // The added 1 is the directory's terminator. A lone field "001" with body "AB" gives base 24 +
    // 12 + 1 = 37 and length 37 + 3 + 1 = 41.
    const qsizetype base = 24 + directory.size() + 1;
    const qsizetype length = base + data.size() + 1;
    QByteArray leader = fields[0].Body;
    leader.replace(0, 5, QByteArray::number(length).rightJustified(5, '0'));
    leader.replace(12, 5, QByteArray::number(base).rightJustified(5, '0'));
    return leader + directory + '\x1E' + data + '\x1D';
}

// The records with `words` after each first title proper, `id` after each identifier.
QByteArray withTitleWords(const std::vector<std::vector<RawField>>& records, const QByteArray& id,
                          const QByteArray& words) {
    QByteArray out;
    // Iterates by value, so the caller's records stay unedited for the next copy.
    for (std::vector<RawField> fields : records) {
        bool titled = false;
        for (RawField& f : fields) {
            if (f.Tag == "001") {
                f.Body += id;
            } else if (f.Tag == "200" && !titled) {
                // The literal is split because "\x1Fa" would be read as one longer hex escape.
                const qsizetype a = f.Body.indexOf(
                    "\x1F"
                    "a");
                if (a >= 0) {
                    qsizetype end = f.Body.indexOf('\x1F', a + 2);
                    if (end < 0)
                        end = f.Body.size();
                    f.Body.insert(end, words);
                    // Set only once words went in, so a 200 without subfield a leaves the next 200
                    // eligible.
                    titled = true;
                }
            }
        }
        out += writeRecord(fields);
    }
    return out;
}

}  // namespace

const QString& Periouni() {
    static const QString path = TestData::Path(QStringLiteral("unimarc/periouni.mrc"));
    return path;
}

std::vector<std::vector<RawField>> ReadRecords(const QByteArray& file) {
    std::vector<std::vector<RawField>> out;
    qsizetype pos = 0;
    while (pos + 24 <= file.size()) {
        // Line breaks between records are not counted in any record's length.
        if (file.at(pos) == '\n' || file.at(pos) == '\r') {
            ++pos;
            continue;
        }
        const qsizetype length = file.mid(pos, 5).toLongLong();
        const QByteArray record = file.mid(pos, length);
        pos += length;
        const qsizetype base = record.mid(12, 5).toLongLong();
        std::vector<RawField> fields;
        fields.push_back({"LDR", record.left(24)});
        // The strict bound stops before the directory's terminator: with base 37, entry 24 is read
        // (36 < 37) and 36 is not.
        for (qsizetype e = 24; e + 12 < base; e += 12) {
            const qsizetype size = record.mid(e + 3, 4).toLongLong();
            const qsizetype start = record.mid(e + 7, 5).toLongLong();
            fields.push_back({record.mid(e, 3), record.mid(base + start, size - 1)});
        }
        out.push_back(std::move(fields));
    }
    return out;
}

QByteArray CopyOf(const std::vector<std::vector<RawField>>& records, qint32 c) {
    const QByteArray suffix = QByteArray::number(c);
    return withTitleWords(records, '-' + suffix, " v" + suffix);
}

QByteArray WithTitleRun(const std::vector<std::vector<RawField>>& records, const QByteArray& run) {
    return withTitleWords(records, {}, ' ' + run);
}

QString Folder() {
    const QByteArray env = qgetenv("QR_QUERYBENCH_DIR");
    return env.isEmpty() ? QDir::tempPath() + QStringLiteral("/qrove-querybench")
                         : QString::fromLocal8Bit(env);
}

bool Build(const QString& folder, qint32 copyCount, bool again) {
    if (!again) {
        if (QFile::exists(folder + "/DONE"))
            return false;
        // No marker means an unfinished build, so its remains are cleared first.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    MkCatalog::BuildOptions options;
    options.OutputFolder = folder;
    MkCatalog::CatalogBuilder builder(options);
    if (builder.Begin())
        return true;
    if (copyCount == 0) {
        if (builder.AddFile(Periouni()))
            return true;
    } else {
        QFile file(Periouni());
        if (!file.open(QIODevice::ReadOnly))
            return true;
        const auto records = ReadRecords(file.readAll());
        // Even copy 0 is suffixed ("-0", " v0"), unlike the plain file added when copyCount is 0.
        for (qint32 c = 0; c < copyCount; ++c) {
            if (builder.AddData(CopyOf(records, c), QStringLiteral("copy %1").arg(c)))
                return true;
            if (c % 25 == 0)
                std::fprintf(stderr, "building: copy %d of %d\n", c + 1, copyCount);
        }
    }
    if (builder.Finish())
        return true;
    // Reached only after Finish succeeds; the file's existence is the signal, so it stays empty.
    QFile done(folder + "/DONE");
    return !done.open(QIODevice::WriteOnly);
}

}  // namespace BenchRecords
