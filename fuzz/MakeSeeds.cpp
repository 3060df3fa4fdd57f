// Writes the seed corpus of the fuzz targets with the catalogue writer:
//   fuzz_make_seeds <repository>/fuzz/corpus
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "FuzzInput.h"
#include "client/database/CatalogWriter.h"
#include "client/database/RecordTable.h"
#include "client/database/Uni2TagIncPack.h"
#include "client/query/QueryArgRecord.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityPackets.h"

using CatalogWriter::IndexKey;
using namespace Uni2TagInc;

namespace {

// Builds small, valid inputs with the program's own writers and packers, adds some cut or
// mismatched variants, and saves each as a seed file. Each seed function fills one folder handed
// to it by main, usually putting a few selector bytes or numbers in front of the encoded data. All
// of them return true on success, while several library calls they use return true on failure,
// hence the differing tests. The first failure ends the run, and files written before it stay in
// place.
bool save(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// An unreadable file gives the same empty array as an empty file, so the caller cannot tell the
// two apart.
QByteArray load(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool unpackSeeds(const QDir& out) {
    const FieldArray fields = CatalogWriter::Fields({{200, "Il nome della rosa"},
                                                     {700, "Eco, Umberto"},
                                                     {29999, "257"},
                                                     {0, ""},
                                                     {210, QByteArray(120, 'm')}});
    const qint32 writerOptions[] = {0,
                                    FPF_NOFIELDFLAGS,
                                    FPF_POSINDEX,
                                    FPF_HEADER | FPF_NOFIELDFLAGS,
                                    FPF_TRANSFORM | FPF_LENGTHPREFIX,
                                    FPF_COMPRESS,
                                    FPF_COMPRESS | FPF_TRANSFORM | FPF_POSINDEX | FPF_LENGTHPREFIX};
    qint32 n = 0;
    for (qint32 options : writerOptions) {
        // The reader gets only the four flags named here, plus FPF_CODEINDEX every time.
        // FPF_POSINDEX and FPF_HEADER are dropped, so the FPF_HEADER | FPF_NOFIELDFLAGS pack is
        // read with FPF_NOFIELDFLAGS | FPF_CODEINDEX.
        const qint32 readerOptions =
            (options & (FPF_NOFIELDFLAGS | FPF_TRANSFORM | FPF_COMPRESS | FPF_LENGTHPREFIX)) |
            FPF_CODEINDEX;
        QByteArray buffer, codes, positions;
        if (BuildFieldPackEx(fields, 5, buffer, options, codes, positions) < 0)
            return false;
        // Layout: reader options, the number 700, then the pack. The codes and positions that the
        // builder also returns are not stored.
        const QByteArray seed =
            FuzzInput::Int32Bytes(readerOptions) + FuzzInput::Int32Bytes(700) + buffer;
        // Names follow the order of writerOptions, seed1 to seed7, so an option inserted in the
        // middle renumbers those after it.
        if (!save(out.filePath(QStringLiteral("seed%1").arg(++n)), seed))
            return false;
    }
    return true;
}

bool keySeeds(const QDir& out) {
    QTemporaryDir dir;
    const QString index = dir.filePath("S_I.X");
    // The keys cover a record list, an empty one, and references to another key both by number and
    // by text.
    const std::vector<IndexKey> keys = {
        IndexKey::WithRecords("ALFA", {3, 9}), IndexKey::ReferenceByNumber("ALPHA", 1),
        IndexKey::ReferenceByText("ALPHABET", "ALFA"), IndexKey::WithRecords("BETA", {}),
        IndexKey::WithRecords("GAMMA", {1, 2, 4, 8})};
    qint32 n = 0;
    // Four seeds result: seed1 and seed2 are version 798 with flags 0 and 0x200, seed3 and seed4
    // the same for 800.
    for (const qint32 version : {798, 800}) {
        for (const qint16 flags : {qint16(0), qint16(0x200)}) {
            // True means failure here. Each round writes to the same path, so the files must be
            // loaded before the next round.
            if (CatalogWriter::WriteIndex(index, keys, version, flags))
                return false;
            const QByteArray indexBytes = load(index);
            // The first byte is 1 for version 798 and 0 for 800. The index size comes next because
            // two files are joined: it marks where the index ends and the S_L.X bytes begin.
            const QByteArray seed = QByteArray(1, version < 799 ? '\1' : '\0') +
                                    FuzzInput::Int32Bytes(static_cast<qint32>(indexBytes.size())) +
                                    indexBytes + load(dir.filePath("S_L.X"));
            if (!save(out.filePath(QStringLiteral("seed%1").arg(++n)), seed))
                return false;
        }
    }
    return true;
}

bool setSeeds(const QDir& out) {
    KxRtxOle::Bloom sparse(5000);
    KxRtxOle::Bloom dense(300);
    KxRtxOle::Bloom empty(0);
    for (const qint32 n : {1, 17, 4999})
        (void)sparse.SetMember(n, true);
    // Sets the odd numbers 1 to 299, 150 of the 300 possible members.
    for (qint32 n = 1; n <= 300; n += 2)
        (void)dense.SetMember(n, true);
    // The second seed holds two serialized sets end to end, so data follows the first one.
    return save(out.filePath("seed1"), sparse.Serialize()) &&
           save(out.filePath("seed2"), dense.Serialize() + sparse.Serialize()) &&
           save(out.filePath("seed3"), empty.Serialize());
}

bool queryRowSeeds(const QDir& out) {
    QueryArgs rows;
    QueryArgRecord& first = QueryArgAdd(rows);
    first.FieldNo = 2;
    first.Value = QStringLiteral("rosa");
    first.Indexes = QStringLiteral("TIT");
    // The first row is completely filled before this call, as a reference into rows need not
    // survive another add.
    QueryArgRecord& second = QueryArgAdd(rows);
    second.FieldNo = 3;
    second.Conj = 1;
    // QStringLiteral takes its length from the literal, so the NUL stays inside an 11-character
    // value; going through a plain C string would cut it to "Eco".
    second.Value = QStringLiteral("Eco\0Umberto");
    QByteArray two;
    // Besides the whole pack, one seed stops halfway through it and one is five fixed bytes with
    // no rows behind them.
    return !qlcModule::QueryArgPack(two, rows) && save(out.filePath("seed1"), two) &&
           save(out.filePath("seed2"), two.left(two.size() / 2)) &&
           save(out.filePath("regress-huge-count"), QByteArray::fromHex("03FFFFFF7F"));
}

bool decompressSeeds(const QDir& out) {
    // 34 characters repeated 40 times give 1360 bytes.
    const QByteArray text = QByteArray("Il nome della rosa; Eco, Umberto. ").repeated(40);
    QByteArray packed;
    if (KxRtxOle::Utility::Compress(text, packed))
        return false;
    const auto seed = [&](qint32 expected, qint32 limit, const QByteArray& data) {
        return FuzzInput::Int32Bytes(expected) + FuzzInput::Int32Bytes(limit) + data;
    };
    const qint32 length = static_cast<qint32>(text.size());
    // The expected size is right (1360) in the first two seeds, with the limit of 100 below it in
    // the second. The third expects one byte less, 1359, and the last pairs the largest qint32
    // with only the first ten packed bytes.
    return save(out.filePath("seed1"), seed(length, -1, packed)) &&
           save(out.filePath("seed2"), seed(length, 100, packed)) &&
           save(out.filePath("seed3"), seed(length - 1, -1, packed)) &&
           save(out.filePath("seed4"), seed(0x7FFFFFFF, -1, packed.left(10)));
}

// The retrieval server's replies as the client reads them, built as the server builds them: a
// picking byte (record, query, key search, file date, file), a flags byte, the reply packet.
bool clientReplySeeds(const QDir& out) {
    // Each value is appended in order with the type it was written in: 9 as an int, a date as a
    // QString, a record as a QByteArray.
    const auto packet = [](std::initializer_list<QVariant> fields) {
        QByteArray bytes;
        for (const QVariant& field : fields)
            (void)KxRtxOle::Utility::PacketAppend(bytes, field);
        return bytes;
    };
    const auto seed = [&](const char* name, char pick, char flags, const QByteArray& reply) {
        return save(out.filePath(name), QByteArray(1, pick) + QByteArray(1, flags) + reply);
    };
    QByteArray record;
    if (RecordTable::EncodeOld(CatalogWriter::Fields({{1, "ID00012"},
                                                      {200, "Il nome della rosa"},
                                                      {700, "Eco, Umberto"},
                                                      {210, "Milano : Bompiani, 1980"}}),
                               4, record))
        return false;
    QueryArgs rows(1);
    QueryArgRecord row;
    row.FieldNo = 1;
    row.Value = QStringLiteral("MARE");
    row.Indexes = QStringLiteral("TITLES");
    row.Hits = 3;
    row.Total = 3;
    rows.push_back(row);
    QByteArray packedRows;
    // Three members out of 30 agree with the row's Hits and Total, and with the 3 and 30 in the
    // query replies below.
    KxRtxOle::Bloom set(30);
    for (const qint32 n : {2, 25, 30})
        (void)set.SetMember(n, true);
    QByteArray setText;
    // The two calls signal failure differently: QueryArgPack by true, BloomToText by a result of
    // zero or less.
    if (qlcModule::QueryArgPack(packedRows, rows) ||
        KxRtxOle::Utility::BloomToText(set, setText) <= 0)
        return false;
    const QString date = QStringLiteral("2024-05-01T10:20:30.123Z");
    const QByteArray ini = "[QRSERVER]\r\nAddress=127.0.0.1:7070\r\nTimeout=10000\r\n";
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int, and its
    // negation would reach the packet as a wider type.
    return seed("record", 0, 0, packet({record})) &&
           seed("record-as-stored", 0, 0x31, packet({record})) &&
           seed("query", 1, 0, packet({3, packedRows, setText, 30})) &&
           seed("query-without-size", 1, 0, packet({3, packedRows, setText})) &&
           seed("seek", 2, 0, packet({9})) && seed("seek-prefix", 2, 0x0D, packet({-5})) &&
           seed("seek-beyond", 2, 0x01, packet({-2147483647 - 1})) &&
           seed("file-date", 3, 0, packet({date})) && seed("file", 4, 0, packet({date, ini}));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder>\n");
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    // A folder that cannot be made becomes a path expected not to exist, so the first save into it
    // fails and main reports it.
    const auto folder = [&corpus](const char* name) {
        return corpus.mkpath(name) ? QDir(corpus.filePath(name)) : QDir("/nonexistent");
    };
    // Evaluation stops at the first failure, so later folders are not even created.
    if (!unpackSeeds(folder("unpack")) || !keySeeds(folder("keys")) ||
        !setSeeds(folder("set-files")) || !queryRowSeeds(folder("query-rows")) ||
        !decompressSeeds(folder("decompress")) || !clientReplySeeds(folder("client-replies"))) {
        std::fprintf(stderr, "fuzz_make_seeds: cannot write the seeds\n");
        return 1;
    }
    return 0;
}
