#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>

// Writes a small compiled help file by hand: the ITSF header (version 3), the ITSP directory
// header and one PMGL listing chunk, its objects stored uncompressed in section 0 (those named in
// `packed` are listed in section 1, from its start, with their data's length, and stored nowhere).
namespace ChmFixture {

inline QByteArray EncInt(quint64 value) {
    QByteArray out(1, static_cast<char>(value & 0x7F));
    value >>= 7;
    while (value != 0) {
        out.prepend(static_cast<char>(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    return out;
}

inline void Put32(QByteArray& out, qint64 value) {
    char bytes[4];
    qToLittleEndian(static_cast<quint32>(value), bytes);
    out.append(bytes, 4);
}

inline void Put64(QByteArray& out, quint64 value) {
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

// Objects by path ("/help.htm"); a path ending in "/" is a folder.
inline QByteArray Build(const QList<QPair<QByteArray, QByteArray>>& objects,
                        const QList<QByteArray>& packed = {}) {
    constexpr int kBlock = 0x1000;
    QByteArray content;
    QByteArray entries;
    for (const auto& [path, data] : objects) {
        if (packed.contains(path)) {
            entries += EncInt(path.size()) + path + EncInt(1) + EncInt(0) + EncInt(data.size());
            continue;
        }
        entries +=
            EncInt(path.size()) + path + EncInt(0) + EncInt(content.size()) + EncInt(data.size());
        content += data;
    }
    QByteArray pmgl("PMGL");
    Put32(pmgl, kBlock - 20 - entries.size());  // free space at the chunk's end
    Put32(pmgl, 0);
    Put32(pmgl, -1);  // no previous chunk
    Put32(pmgl, -1);  // no next chunk
    pmgl += entries;
    pmgl.append(kBlock - pmgl.size(), '\0');

    QByteArray itsp("ITSP");
    for (qint64 v : {1, 0x54, 10, kBlock, 2, 1, -1, 0, -1, 1, 1, 0x409})
        Put32(itsp, v);
    itsp.append(32, '\0');

    QByteArray itsf("ITSF");
    for (qint64 v : {3, 0x60, 1, 0, 0x409})
        Put32(itsf, v);
    itsf.append(32, '\0');  // directory and stream identifiers
    const quint64 dirOffset = 0x60;
    const quint64 dirLength = itsp.size() + pmgl.size();
    for (quint64 v : {quint64(0), quint64(0), dirOffset, dirLength, dirOffset + dirLength})
        Put64(itsf, v);
    return itsf + itsp + pmgl + content;
}

inline bool Write(const QString& path, const QList<QPair<QByteArray, QByteArray>>& objects) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(Build(objects)) >= 0;
}

}  // namespace ChmFixture
