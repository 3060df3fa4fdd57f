#include "platform/rtx/ChmFile.h"

#include <chm_lib.h>
#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtEndian>
#include <cstring>
#include <limits>
#include <utility>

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

// The file's layout, as the library reads it.
constexpr qint64 kItsfLength = 0x60;
constexpr quint64 kItspLength = 0x54;
constexpr quint32 kListingHead = 0x14;  // "PMGL", free space, unknown, previous, next
constexpr quint32 kIndexHead = 0x08;    // "PMGI", free space
constexpr quint32 kLzxFrame = 0x8000;   // the compressed section's block: one LZX frame
// The library reads a compressed block into a buffer of one frame and this much more.
constexpr quint64 kLzxSlack = 6144;

quint32 ChmLe32(const char* at) {
    return qFromLittleEndian<quint32>(at);
}

quint64 ChmLe64(const char* at) {
    return qFromLittleEndian<quint64>(at);
}

// An encoded number (seven bits a byte, the high bit set on all but the last) at `at`, which it
// passes; false when it runs past `end` or past 63 bits.
bool ChmNumber(const char*& at, const char* end, quint64& value) {
    value = 0;
    for (int i = 0; i < 9 && at < end; ++i) {
        const auto byte = static_cast<quint8>(*at++);
        value = (value << 7) | (byte & 0x7F);
        if (byte < 0x80)
            return true;
    }
    return false;
}

// Whether every entry of a listing ("PMGL") or index ("PMGI") chunk lies inside the chunk's used
// part, with a name of 1 to CHM_MAX_PATHLEN bytes; an index entry's chunk goes to `children`.
bool ChmChunkSound(const char* chunk, quint32 blockLength, bool index, QList<qint64>* children) {
    const quint32 head = index ? kIndexHead : kListingHead;
    const quint32 free = ChmLe32(chunk + 4);
    if (free > blockLength - head)
        return false;
    const char* at = chunk + head;
    const char* end = chunk + blockLength - free;
    while (at < end) {
        quint64 length = 0;
        if (!ChmNumber(at, end, length) || length == 0 || length > CHM_MAX_PATHLEN ||
            length > static_cast<quint64>(end - at))
            return false;
        at += length;
        quint64 value = 0;
        for (int i = 0; i < (index ? 1 : 3); ++i) {
            if (!ChmNumber(at, end, value))
                return false;
        }
        if (index)
            children->append(static_cast<qint64>(value));
    }
    return true;
}

// Checks the directory of the help file before the library reads it: the library walks the
// listing chunks by their "next" links and the index tree by its entries without counting, so a
// chain or a tree that comes back on itself would keep it reading for ever. The data section's
// start goes to `dataOffset`, the file's size to `size`; false when the file is unsound.
bool ChmDirectorySound(QFile& file, quint64& dataOffset, quint64& size) {
    size = static_cast<quint64>(file.size());
    const QByteArray itsf = file.read(kItsfLength);
    if (itsf.size() != kItsfLength || !itsf.startsWith("ITSF"))
        return false;
    const quint32 version = ChmLe32(itsf.constData() + 4);
    const quint32 headerLength = ChmLe32(itsf.constData() + 8);
    if ((version != 2 && version != 3) || headerLength < (version == 3 ? 0x60U : 0x58U))
        return false;
    const quint64 dirOffset = ChmLe64(itsf.constData() + 0x48);
    const quint64 dirLength = ChmLe64(itsf.constData() + 0x50);
    if (dirOffset > size || dirLength > size - dirOffset || dirLength < kItspLength)
        return false;
    dataOffset = version == 3 ? ChmLe64(itsf.constData() + 0x58) : dirOffset + dirLength;
    if (dataOffset > size || !file.seek(static_cast<qint64>(dirOffset)))
        return false;
    const QByteArray dir = file.read(static_cast<qint64>(dirLength));
    if (static_cast<quint64>(dir.size()) != dirLength || !dir.startsWith("ITSP") ||
        ChmLe32(dir.constData() + 4) != 1 || ChmLe32(dir.constData() + 8) != kItspLength)
        return false;
    const quint32 blockLength = ChmLe32(dir.constData() + 0x10);
    const auto root = static_cast<qint32>(ChmLe32(dir.constData() + 0x1C));
    const auto head = static_cast<qint32>(ChmLe32(dir.constData() + 0x20));
    if (blockLength < 0x40 || blockLength > 0x10000)
        return false;
    const qint64 chunks = static_cast<qint64>((dirLength - kItspLength) / blockLength);
    const auto chunk = [&](qint64 n) { return dir.constData() + kItspLength + n * blockLength; };
    const auto isKind = [&](qint64 n, const char* kind) {
        return n >= 0 && n < chunks && std::memcmp(chunk(n), kind, 4) == 0;
    };

    // The listing chain, from its head: each chunk a sound listing, none met twice.
    QList<bool> listed(chunks, false);
    for (qint64 n = head; n != -1; n = static_cast<qint32>(ChmLe32(chunk(n) + 0x10))) {
        if (!isKind(n, "PMGL") || listed[n] ||
            !ChmChunkSound(chunk(n), blockLength, false, nullptr))
            return false;
        listed[n] = true;
    }

    // The index tree, from its root (the head when there is none): every chunk an entry names
    // is a sound listing or index chunk, and no descent comes back to a chunk it passed.
    const qint64 top = root <= -1 ? head : root;
    if (top == -1)
        return true;
    enum : char { kNew, kOnPath, kDone };
    QList<char> state(chunks, kNew);
    QList<std::pair<qint64, QList<qint64>>> path;  // the chunks descended through, their children
    const auto enter = [&](qint64 n) {
        if (isKind(n, "PMGL")) {
            state[n] = kDone;
            return ChmChunkSound(chunk(n), blockLength, false, nullptr);
        }
        QList<qint64> children;
        if (!isKind(n, "PMGI") || !ChmChunkSound(chunk(n), blockLength, true, &children))
            return false;
        state[n] = kOnPath;
        path.append({n, std::move(children)});
        return true;
    };
    if (!enter(top))
        return false;
    while (!path.isEmpty()) {
        QList<qint64>& children = path.last().second;
        if (children.isEmpty()) {
            state[path.last().first] = kDone;
            path.removeLast();
            continue;
        }
        const qint64 next = children.takeLast();
        if (next < 0 || next >= chunks || state[next] == kOnPath)
            return false;
        if (state[next] == kNew && !enter(next))
            return false;
    }
    return true;
}

// The object `name` as the library finds it, lying inside the uncompressed section, and its
// bytes read from the file; false when it is missing or lies outside.
bool ChmPlainObject(chmFile* chm, QFile& file, quint64 dataOffset, quint64 plainBytes,
                    const char* name, QByteArray& bytes, quint64 largest) {
    chmUnitInfo ui{};
    if (chm_resolve_object(chm, name, &ui) != CHM_RESOLVE_SUCCESS || ui.space != CHM_UNCOMPRESSED ||
        ui.start > plainBytes || ui.length > plainBytes - ui.start || ui.length > largest ||
        !file.seek(static_cast<qint64>(dataOffset + ui.start)))
        return false;
    bytes = file.read(static_cast<qint64>(ui.length));
    return static_cast<quint64>(bytes.size()) == ui.length;
}

// How many bytes of the compressed section can be read soundly: its uncompressed length when the
// control data, the reset table and its block addresses agree with the file and with what the
// library assumes (one LZX frame a block, a block no longer than the library's buffer, a reset
// every so many blocks); 0 when they do not, and compressed objects are then refused.
quint64 ChmPackedBytes(chmFile* chm, QFile& file, quint64 dataOffset, quint64 plainBytes) {
    QByteArray control;
    QByteArray table;
    QByteArray content;
    if (!ChmPlainObject(chm, file, dataOffset, plainBytes,
                        "::DataSpace/Storage/MSCompressed/ControlData", control, 256) ||
        control.size() < 0x18 || control.mid(4, 4) != "LZXC" ||
        !ChmPlainObject(chm, file, dataOffset, plainBytes,
                        "::DataSpace/Storage/MSCompressed/Transform/"
                        "{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable",
                        table, plainBytes) ||
        table.size() < 0x28)
        return 0;
    // The library's own arithmetic, in 32 bits: the sizes count frames in version 2.
    const quint32 scale = ChmLe32(control.constData() + 8) == 2 ? kLzxFrame : 1;
    const quint32 resetInterval = ChmLe32(control.constData() + 0x0C) * scale;
    const quint32 window = ChmLe32(control.constData() + 0x10) * scale;
    const quint32 windowsPerReset = ChmLe32(control.constData() + 0x14);
    if (window < (1U << 15) || window > (1U << 21) || (window & (window - 1)) != 0 ||
        resetInterval == 0 || resetInterval % (window / 2) != 0 ||
        resetInterval / (window / 2) * windowsPerReset == 0)
        return 0;
    const quint32 blocks = ChmLe32(table.constData() + 4);
    const quint64 tableOffset = ChmLe32(table.constData() + 0x0C);
    const quint64 unpacked = ChmLe64(table.constData() + 0x10);
    const quint64 packed = ChmLe64(table.constData() + 0x18);
    chmUnitInfo ui{};
    if (ChmLe32(table.constData()) != 2 || ChmLe64(table.constData() + 0x20) != kLzxFrame ||
        blocks == 0 || tableOffset + quint64(blocks) * 8 > static_cast<quint64>(table.size()) ||
        unpacked > quint64(blocks) * kLzxFrame ||
        chm_resolve_object(chm, "::DataSpace/Storage/MSCompressed/Content", &ui) !=
            CHM_RESOLVE_SUCCESS ||
        ui.space != CHM_UNCOMPRESSED || ui.start > plainBytes ||
        ui.length > plainBytes - ui.start || packed > ui.length)
        return 0;
    // Each block's compressed bytes lie in the section and fit the library's buffer.
    quint64 previous = 0;
    for (quint32 i = 0; i <= blocks; ++i) {
        const quint64 at = i < blocks ? ChmLe64(table.constData() + tableOffset + i * 8) : packed;
        if (at < previous || at > packed || (i > 0 && at - previous > kLzxFrame + kLzxSlack))
            return 0;
        previous = at;
    }
    return unpacked;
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
    plainBytes_ = 0;
    packedBytes_ = 0;
    if (!QFileInfo(path).isFile()) {
        Fail("HelpShow", kErrFileNotFound,
             QCoreApplication::translate("ChmFile", "Manca il file dell'aiuto %1.").arg(path));
        return true;
    }
    QFile file(path);
    quint64 dataOffset = 0;
    quint64 size = 0;
    if (file.open(QIODevice::ReadOnly) && ChmDirectorySound(file, dataOffset, size))
        file_ = chm_open(QFile::encodeName(path).constData());
    if (file_ == nullptr) {
        Fail("HelpShow", kErrBadFormat,
             QCoreApplication::translate("ChmFile", "Impossibile leggere il file dell'aiuto %1.")
                 .arg(path));
        return true;
    }
    plainBytes_ = size - dataOffset;
    packedBytes_ = ChmPackedBytes(file_, file, dataOffset, plainBytes_);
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
             QCoreApplication::translate("ChmFile", "Il file dell'aiuto non ha la voce %1.")
                 .arg(path));
        return true;
    }
    // The object lies inside its section, so the library reads no more than the file holds.
    const quint64 section = ui.space == CHM_UNCOMPRESSED ? plainBytes_
                            : ui.space == CHM_COMPRESSED ? packedBytes_
                                                         : 0;
    if (ui.start > section || ui.length > section - ui.start) {
        Fail("HelpShow", kErrBadFormat,
             QCoreApplication::translate("ChmFile", "Impossibile leggere la voce %1.").arg(path));
        return true;
    }
    if (ui.length > static_cast<LONGUINT64>(std::numeric_limits<int>::max())) {
        Fail("HelpShow", kErrBadFormat,
             QCoreApplication::translate("ChmFile", "La voce %1 è troppo grande.").arg(path));
        return true;
    }
    data.resize(static_cast<qsizetype>(ui.length));
    const LONGINT64 got =
        chm_retrieve_object(file_, &ui, reinterpret_cast<unsigned char*>(data.data()), 0,
                            static_cast<LONGINT64>(ui.length));
    if (got != static_cast<LONGINT64>(ui.length)) {
        data.clear();
        Fail("HelpShow", kErrBadFormat,
             QCoreApplication::translate("ChmFile", "Impossibile leggere la voce %1.").arg(path));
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
            Fail("HelpShow", kErrWrite,
                 QCoreApplication::translate("ChmFile", "Impossibile scrivere %1.").arg(target));
            return true;
        }
        if (KxRtxOle::Utility::FileWriteReplacing(
                target, [&data](QIODevice& out) { return out.write(data) != data.size(); })) {
            Fail("HelpShow", kErrWrite,
                 QCoreApplication::translate("ChmFile", "Impossibile scrivere %1.").arg(target));
            return true;
        }
    }
    return false;
}
