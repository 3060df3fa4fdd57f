#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>
#include <vector>

#include "client/marclayout/MarcRecord.h"

// Records for the catalogue builder's tests: an ISO 2709 writer for hand-made records, and a
// reading of ISO 2709 files of its own (directory, terminators), so that the builder's output
// is checked against something that does not share its code.
namespace MarcFixture {

using Subfields = std::vector<std::pair<char, QByteArray>>;

struct Field {
    QByteArray Tag;
    QByteArray Indicators;  // empty for a control field
    QByteArray Data;        // a control field's text
    Subfields Subs;
};

inline Field Control(const QByteArray& tag, const QByteArray& data) {
    return {tag, {}, data, {}};
}

inline Field Data(const QByteArray& tag, const QByteArray& indicators, Subfields subs) {
    return {tag, indicators, {}, std::move(subs)};
}

// A data field as the builder's reader gives it, for tests that skip the ISO 2709 step.
inline MkCatalog::MarcField ParsedField(const QByteArray& tag, const QByteArray& indicators,
                                        const Subfields& subs) {
    MkCatalog::MarcField f{tag, indicators, {}, {}};
    for (const auto& [code, value] : subs)
        f.Subfields.push_back({QByteArray(1, code), value});
    return f;
}

// A 100 $a whose character-set positions 26-29 are `sets`.
inline Field General(const QByteArray& sets = "50  ") {
    return Data("100", "  ", {{'a', "20240115d1990    m  y0itay" + sets + "      ba"}});
}

// One ISO 2709 record; `status` gives leader positions 5-11 ("nam0 22").
inline QByteArray Record(const std::vector<Field>& fields, const QByteArray& status = "nam0 22") {
    QByteArray directory;
    QByteArray data;
    for (const Field& f : fields) {
        QByteArray body = f.Indicators.isEmpty() && f.Subs.empty() ? f.Data : f.Indicators;
        for (const auto& [code, value] : f.Subs)
            body += '\x1F' + QByteArray(1, code) + value;
        body += '\x1E';
        directory += f.Tag + QByteArray::number(body.size()).rightJustified(4, '0') +
                     QByteArray::number(data.size()).rightJustified(5, '0');
        data += body;
    }
    const qsizetype base = 24 + directory.size() + 1;
    const qsizetype length = base + data.size() + 1;
    return QByteArray::number(length).rightJustified(5, '0') + status +
           QByteArray::number(base).rightJustified(5, '0') + " i 450 " + directory + '\x1E' + data +
           '\x1D';
}

// A minimal UNIMARC record with identifier `id` and title `title`.
inline QByteArray Simple(const QByteArray& id, const QByteArray& title) {
    return Record({Control("001", id), General(), Data("200", "1 ", {{'a', title}})});
}

// The records of an ISO 2709 file as their directories say, texts as bytes.
inline std::vector<MkCatalog::MarcRecord> ParseAll(const QByteArray& file) {
    std::vector<MkCatalog::MarcRecord> records;
    qsizetype pos = 0;
    while (pos + 24 <= file.size()) {
        if (file.at(pos) == '\n' || file.at(pos) == '\r') {
            ++pos;
            continue;
        }
        const qsizetype length = file.mid(pos, 5).toLongLong();
        const QByteArray record = file.mid(pos, length);
        pos += length;
        const qsizetype base = record.mid(12, 5).toLongLong();
        MkCatalog::MarcRecord out;
        out.Leader = record.left(24);
        for (qsizetype e = 24; e + 12 < base; e += 12) {
            MkCatalog::MarcField field;
            field.Tag = record.mid(e, 3);
            const qsizetype fieldLength = record.mid(e + 3, 4).toLongLong();
            const qsizetype start = record.mid(e + 7, 5).toLongLong();
            const QByteArray body = record.mid(base + start, fieldLength - 1);
            if (field.Tag.startsWith("00")) {
                field.Data = body;
            } else {
                field.Indicators = body.left(2);
                const QList<QByteArray> parts = body.mid(2).split('\x1F');
                for (qsizetype k = 1; k < parts.size(); ++k)
                    field.Subfields.push_back({parts[k].left(1), parts[k].mid(1)});
            }
            out.Fields.push_back(std::move(field));
        }
        records.push_back(std::move(out));
    }
    return records;
}

}  // namespace MarcFixture
