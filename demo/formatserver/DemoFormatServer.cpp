/*
 * Turns a packed catalogue record into a citation card, in place in the caller's buffer. Record
 * passes the buffer to Unpack, which checks lengths against the bytes left and yields a list of
 * fields or nothing. Card then picks the heading, areas and subjects out of that list by field
 * code and writes them as text or HTML, as TextAsked finds in the server text. The helpers share
 * no state; the object keeps just the text of the last failure, which a successful call clears.
 */
#include "demo/formatserver/DemoFormatServer.h"

#include <QStringList>
#include <QtEndian>
#include <optional>
#include <vector>

namespace {

// The catalogue's codes the card reads (docs/fields.md): the ISBD areas as a reader reads them,
// a responsibility heading and a subject heading.
constexpr quint16 kTitleArea = 101;
constexpr quint16 kSeriesArea = 105;
constexpr quint16 kHeading = 179;
constexpr quint16 kSubject = 153;

// Bits of a packed record's header word.
constexpr quint32 kHeaderWord = 0x80000000u;
constexpr quint32 kNoFieldFlags = 0x1;
constexpr quint32 kTransformed = 0x2;
constexpr quint32 kPositionIndex = 0x10;

struct Field {
    quint16 code = 0;
    QByteArray value;
};

// Reads the packed record; nothing when it is cut, damaged or in a layer this server does not
// read (a transformed body).
std::optional<std::vector<Field>> Unpack(const QByteArray& buffer) {
    const auto* data = reinterpret_cast<const uchar*>(buffer.constData());
    const qsizetype size = buffer.size();
    qsizetype at = 0;
    // Takes the next four bytes as a little-endian number and moves on; with fewer than four left
    // it returns false and leaves the position alone.
    const auto word = [&](quint32& out) {
        if (size - at < 4)
            return false;
        out = qFromLittleEndian<quint32>(data + at);
        at += 4;
        return true;
    };
    quint32 first = 0;
    if (!word(first))
        return std::nullopt;
    bool fieldFlags = true;
    // With the top bit set the first word is a header and the count comes later; otherwise the
    // first word is already the count and the fields carry flags.
    if ((first & kHeaderWord) != 0) {
        if ((first & kTransformed) != 0)
            return std::nullopt;
        fieldFlags = (first & kNoFieldFlags) == 0;
        // The index is stepped over unread: with a length word of 12, the count starts 12 bytes
        // after that word.
        if ((first & kPositionIndex) != 0) {
            quint32 indexLength = 0;
            if (!word(indexLength) || indexLength > quint32(size - at))
                return std::nullopt;
            at += qsizetype(indexLength);
        }
        if (!word(first))
            return std::nullopt;
    }
    const qint32 count = static_cast<qint32>(first);
    // The smallest possible field: 2 bytes of code, 4 of length and, where present, 4 of flags.
    const qsizetype entry = fieldFlags ? 10 : 6;
    // Bounds the count by the bytes that are there before reserve uses it: 75 bytes left and
    // 10-byte entries allow at most 7 fields.
    if (count < 0 || count > (size - at) / entry)
        return std::nullopt;
    std::vector<Field> fields;
    fields.reserve(size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        if (size - at < 2)
            return std::nullopt;
        Field field;
        field.code = qFromLittleEndian<quint16>(data + at);
        at += 2;
        quint32 flags = 0;
        quint32 length = 0;
        if ((fieldFlags && !word(flags)) || !word(length))
            return std::nullopt;
        const qint32 signedLength = static_cast<qint32>(length);
        // A length of 0, or one that is negative when read as signed, takes no bytes; the field is
        // still added, with an empty value.
        if (signedLength > 0) {
            if (signedLength > size - at)
                return std::nullopt;
            field.value = buffer.mid(at, signedLength);
            at += signedLength;
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

// Whether the server text's parameters ask for plain text.
bool TextAsked(const QString& spec) {
    // Parameters follow the first comma; without a comma the whole text is taken as parameters.
    // "X,A=2;@EXPTEXTFMT=1" gives the items "A=2" and "@EXPTEXTFMT=1".
    const qsizetype comma = spec.indexOf(QLatin1Char(','));
    const QStringList items =
        (comma >= 0 ? spec.mid(comma + 1) : spec).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals > 0 && item.left(equals).trimmed().compare(QLatin1String("@EXPTEXTFMT"),
                                                              Qt::CaseInsensitive) == 0)
            return item.mid(equals + 1).trimmed() == QLatin1String("1");
    }
    return false;
}

// Record data in a page: it cannot open a tag or an entity.
QByteArray Escaped(const QByteArray& value) {
    QByteArray out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The areas one after the other with the bibliography's stop and dash between them.
QByteArray Areas(const std::vector<Field>& fields) {
    QByteArray line;
    for (quint16 code = kTitleArea; code <= kSeriesArea; ++code) {
        // The first field of a code that has text stands for its area, so the line follows the
        // order of the codes and not that of the record.
        for (const Field& field : fields) {
            if (field.code != code || field.value.trimmed().isEmpty())
                continue;
            // An area that already ends in a stop gets no second one: "Roma" and "Roma." both
            // continue as "Roma. - 1990".
            if (!line.isEmpty())
                line += line.endsWith('.') ? " - " : ". - ";
            line += field.value.trimmed();
            break;
        }
    }
    return line;
}

// Subjects keep the record's order, and blank ones are dropped. Text output has one line per part
// and no escaping; HTML output escapes the values, since they come from the record.
QByteArray Card(const std::vector<Field>& fields, bool text) {
    QByteArray heading;
    QList<QByteArray> subjects;
    for (const Field& field : fields) {
        if (field.code == kHeading && heading.isEmpty())
            heading = field.value.trimmed();
        else if (field.code == kSubject && !field.value.trimmed().isEmpty())
            subjects.append(field.value.trimmed());
    }
    const QByteArray areas = Areas(fields);
    if (text) {
        QByteArray out;
        for (const QByteArray& line : QList<QByteArray>{heading, areas} + subjects)
            if (!line.isEmpty())
                out += line + "\r\n";
        return out;
    }
    QByteArray out = "<div class=\"citation\" style=\"margin:1em 2em;line-height:1.5\">\r\n";
    if (!heading.isEmpty())
        out += "<p style=\"font-weight:bold;margin:0\">" + Escaped(heading) + "</p>\r\n";
    if (!areas.isEmpty())
        out += "<p style=\"margin:0.3em 0 0.8em 1.5em;text-indent:-1.5em\">" + Escaped(areas) +
               "</p>\r\n";
    for (const QByteArray& subject : subjects)
        out += "<p style=\"font-style:italic;margin:0 0 0 1.5em\">" + Escaped(subject) + "</p>\r\n";
    out += "</div>\r\n";
    return out;
}

}  // namespace

bool DemoFormatServer::GetCapabilities(qint32 which, QVariant& result) {
    // The card needs nothing of the session.
    (void)which;
    result = false;
    return false;
}

// On success Buffer holds the card instead of the record. On failure Buffer still holds the record
// and LastError gives the reason.
qint32 DemoFormatServer::Record(QString& Spec, QByteArray& Buffer) {
    const std::optional<std::vector<Field>> fields = Unpack(Buffer);
    if (!fields) {
        error_ = QStringLiteral("The record handed to the citation card cannot be read.");
        return Failed;
    }
    Buffer = Card(*fields, TextAsked(Spec));
    error_.clear();
    return 0;
}

qint32 DemoFormatServer::RecordEx(QString& Spec, QByteArray& Buffer, KxRegSvr::Registry*) {
    return Record(Spec, Buffer);
}
