#pragma once

#include <QByteArray>
#include <vector>

// A bibliographic record as ISO 2709 carries it: the leader, then control and data fields in
// their order. Texts are bytes: as read from the file before the text is decoded, in
// Windows-1252 after it.
namespace MkCatalog {

struct MarcSubfield {
    QByteArray Code;  // one character
    QByteArray Value;
    // In stored form: the part that the value opens with and that does not file (a title's
    // leading article, which the source marks with non-sorting characters); "" when none.
    QByteArray NonFiling = {};

    bool operator==(const MarcSubfield&) const = default;
};

struct MarcField {
    QByteArray Tag;         // three digits
    QByteArray Indicators;  // two characters; empty for a control field
    QByteArray Data;        // a control field's text
    std::vector<MarcSubfield> Subfields;

    // Control fields are 001 to 009 (and 000).
    bool IsControl() const { return Tag.startsWith("00"); }
    // The first subfield of that code, nullptr when none.
    const MarcSubfield* Find(char code) const;

    bool operator==(const MarcField&) const = default;
};

struct MarcRecord {
    QByteArray Leader;  // 24 characters
    std::vector<MarcField> Fields;

    // The first field of that tag, nullptr when none.
    const MarcField* Find(const char* tag) const;

    bool operator==(const MarcRecord&) const = default;
};

inline const MarcSubfield* MarcField::Find(char code) const {
    for (const MarcSubfield& s : Subfields)
        if (s.Code.size() == 1 && s.Code.at(0) == code)
            return &s;
    return nullptr;
}

inline const MarcField* MarcRecord::Find(const char* tag) const {
    for (const MarcField& f : Fields)
        if (f.Tag == tag)
            return &f;
    return nullptr;
}

}  // namespace MkCatalog
