#pragma once

#include <QSharedDataPointer>
#include <QString>
#include <bitset>
#include <memory>

#include "platform/rtx/Collection.h"

class QJsonObject;

namespace KxRtxOle {

// How a key text becomes its sort form. Every character is looked up by its 16-bit code and
// either maps to one sort code, expands to several (a ligature: "Æ" gives "AE"), or is dropped;
// codes beyond the table's entries pass unchanged. After the mapping a table may collapse each
// run of blanks (code 32) into one and trim blanks at both ends. Sort forms compare by their
// 16-bit code values, so the table alone decides the order of an index's keys: the catalogue
// builder and the reader must use the same tables, and a table never depends on the locale.
//
// A table holds 256 entries (codes 0-255) until an entry above 255 is set, then all 65536.
// Copies share their entries until one of them is changed.
//
// Configuration form (FromJson), all members optional:
//   {"base": "identity" | "default",        what the entries start from ("identity")
//    "map": {"ÀÁÂ": "A", "Æ": "AE", "'": ""}, each character of a name maps to the value:
//                                            one code, several codes, or "" to drop it
//    "blanks": "keep" | "collapse" | "collapse-trim"}   (the base's own setting when absent)
class SortTable final {
public:
    // The identity over 256 entries: nothing changes, blanks kept.
    SortTable();
    SortTable(const SortTable& other);
    SortTable(SortTable&& other) noexcept;
    SortTable& operator=(const SortTable& other);
    SortTable& operator=(SortTable&& other) noexcept;
    ~SortTable();

    // The table used when a key has no sort tables of its own (65536 entries):
    // - letters upper case; Latin letters lose their accents and marks ("é" gives "E"), strokes
    //   ("Ø", "Ł", "Đ" give "O", "L", "D") and ligatures expand ("Æ", "Œ", "ß", "Þ" give
    //   "AE", "OE", "SS", "TH"); Greek and Cyrillic letters are only upper-cased;
    // - digits stay; superscript digits become digits;
    // - punctuation, symbols, blanks of every kind, TAB, CR, LF, VT and FF become a blank;
    // - other control characters (style codes among them), format characters, combining marks
    //   and modifier letters are dropped;
    // - runs of blanks collapse into one, and blanks are trimmed at both ends.
    // Characters outside Basic Latin to Cyrillic (0-0x4FF), Latin Extended Additional, General
    // Punctuation, "€" and "™" pass unchanged, so that new Unicode versions cannot reorder keys.
    static const SortTable& Default();

    // Reads the configuration form above; true (with the pending error) when it is malformed.
    [[nodiscard]] static bool FromJson(const QJsonObject& json, SortTable& table);

    QString Name() const;
    void SetName(const QString& name);

    // 256 or 65536.
    qsizetype Entries() const;
    // The sort form of one character: one code, several (an expansion) or none (dropped).
    QString Codes(char16_t c) const;
    void SetCode(char16_t c, char16_t code);
    void SetDropped(char16_t c);
    // Empty codes drop the character; one code maps it.
    void SetCodes(char16_t c, const QString& codes);

    // The codes 0-255 that the table maps to themselves, one code each. A text made only of
    // them is its own sort form unless the table's blank rules change it.
    const std::bitset<256>& Unchanged() const;

    bool CollapseBlanks() const;
    bool TrimBlanks() const;
    void SetCollapseBlanks(bool on);
    void SetTrimBlanks(bool on);

    // Replaces the text by its sort form under this table.
    void Apply(QString& text) const;

    bool operator==(const SortTable& other) const;

private:
    struct Data;
    void grow();
    QSharedDataPointer<Data> d_;
};

// A key's sort tables, applied in order, as the session library keeps them by name.
using SortTables = Collection<std::shared_ptr<SortTable>>;

}  // namespace KxRtxOle
