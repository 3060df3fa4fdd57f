#pragma once

#include <QByteArray>

#include "client/database/FieldEntry.h"
#include "client/marclayout/MarcRecord.h"

// How a UNIMARC record becomes a field array of internal codes, and back (docs/fields.md).
namespace MkCatalog {

// The codes of one UNIMARC data field's group.
struct FieldGroup {
    enum class Kind { Plain, Link, Subject, Heading, Copy };

    qint32 Start = 0;      // the start field: tag and indicators
    qint32 Letter = 0;     // each subfield's code
    qint32 Value = 0;      // each subfield's value
    char MainCode = 0;     // a subfield whose value has a code of its own ...
    qint32 MainValue = 0;  // ... this one
    Kind Type = Kind::Plain;

    qint32 ValueCode(char code) const {
        return code == MainCode && MainValue != 0 ? MainValue : Value;
    }
};

// The group of a data field tag (10 to 999).
FieldGroup GroupFor(int tag);

// The field array of a record in stored form: entry 0 unused, then the version, the leader
// fields and every field of the record in its order.
FieldArray BuildFieldArray(const MarcRecord& stored);

// The record that a field array was built from (derived fields left out). False when the array
// does not follow the layout.
bool RecordFromFields(const FieldArray& fields, MarcRecord& record);

// Whether a code is one the layout writes.
bool IsLayoutCode(qint32 code);

// The display texts of the derived fields.
// A name's dates ($f) as the heading shows them: in angle brackets, unless the value carries
// brackets of its own ("(1835-1906)", or the "(1805-1876 ;" of a parenthesis that $c closes),
// which are kept as they stand.
QByteArray DatesPart(const QByteArray& value);
QByteArray HeadingText(const MarcField& field);     // 179, of a 7XX heading
QByteArray SubjectText(const MarcField& field);     // 153, of a 600-617 subject
QByteArray LinkIdentifier(const MarcField& field);  // 147: $0, or an embedded 001
QByteArray LinkTitle(const MarcField& field);       // 146: $t, or $a of an embedded 200
// 101-105: the ISBD area of a 200, 205, 210, 215 or 225 as one text with the area's
// punctuation ("Milano : Mondadori, 1985"; a series in parentheses); "" for other tags.
QByteArray AreaText(const MarcField& field);

}  // namespace MkCatalog
