/*
 * Converts a MARC record into one flat array of coded fields and rebuilds the record from such an
 * array. BuildFieldArray writes the leader parts first, then for each data field the ready-made
 * texts, a start entry and the letter and value pairs. RecordFromFields walks the array in the
 * same order, keeps the leader, control fields and pairs, and drops what was derived. Both
 * directions take their codes from GroupFor, so a change there alters writing and reading
 * together. IsLayoutCode must accept each code that is written, or the way back fails.
 */
#include "client/marclayout/FieldLayout.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "client/marclayout/FieldCodes.h"

namespace MkCatalog {
namespace {

namespace C = FieldCodes;
using Kind = FieldGroup::Kind;

// Gives -1 for a tag that is not three bytes long and 0 for three bytes that are no number,
// because toInt returns 0 on failure. RecordFromFields turns both away by asking for at least 10.
int tagNumber(const QByteArray& tag) {
    return tag.size() == 3 ? tag.toInt() : -1;
}

// Subfields with a digit for a code, such as $3 and $4, hold identifiers and relator codes, so the
// heading and subject texts leave them out.
bool isDigit(const QByteArray& code) {
    return code.size() == 1 && code.at(0) >= '0' && code.at(0) <= '9';
}

// Personal, corporate and family names join their parts differently.
enum class NameKind { Personal, Corporate, Family, Other };

// The tens digit decides: 702 gives 0 and is personal, 710 gives 1 and is corporate, 720 gives 2
// and is a family. SubjectText cannot use this, since 600, 601 and 602 would all give 0.
NameKind nameKind(int tag) {
    switch (tag % 100 / 10) {
        case 0:
            return NameKind::Personal;
        case 1:
            return NameKind::Corporate;
        case 2:
            return NameKind::Family;
        default:
            return NameKind::Other;
    }
}

// Adds one part to a name with the separator its code and the kind of name call for. The first
// part goes in bare, whatever its code. A separator already at the end of the text is not doubled:
// "Manzoni" and $b "Alessandro" give "Manzoni, Alessandro", and "Manzoni," gives the same.
void appendNamePart(QByteArray& out, char code, const QByteArray& value, NameKind kind) {
    if (out.isEmpty()) {
        out = value;
        return;
    }
    const bool person = kind == NameKind::Personal || kind == NameKind::Family;
    switch (code) {
        case 'b':
            if (kind == NameKind::Corporate)
                out += out.endsWith('.') ? " " : ". ";
            else if (person)
                out += out.endsWith(',') ? " " : ", ";
            else
                out += ' ';
            break;
        case 'c':
            // After a part that ends in its own separator (a $f "(1805-1876 ;" whose parenthesis
            // the $c closes) a blank is enough.
            out +=
                kind == NameKind::Personal && !out.endsWith(';') && !out.endsWith(',') ? ", " : " ";
            break;
        case 'f':
            if (person) {
                // DatesPart already returns the value, with its brackets, so this case must leave
                // before the common line at the end adds it a second time. "1785-1873" is added as
                // " <1785-1873>".
                out += ' ' + DatesPart(value);
                return;
            }
            out += ' ';
            break;
        default:
            out += ' ';
    }
    out += value;
}

bool isSubdivision(char code) {
    return code == 'j' || code == 'x' || code == 'y' || code == 'z';
}

// The ordinal is the size before the push, so it equals the entry's own index in the array.
// Entries must therefore only be added at the end; inserting or removing one would put the later
// ordinals out of step.
void append(FieldArray& fields, qint32 code, QByteArray value) {
    const auto ordinal = static_cast<qint32>(fields.size());
    fields.push_back(FieldEntry{code, std::move(value), 0, ordinal, 0, 0});
}

void appendCopy(FieldArray& fields, const MarcField& field) {
    if (const MarcSubfield* library = field.Find('a'))
        append(fields, C::CopyLibrary, library->Value);
    if (const MarcSubfield* shelf = field.Find('d'))
        append(fields, C::CopyShelfMark, shelf->Value);
    // Each inventory number takes the availability, conservation and barcode that follow it.
    const std::vector<MarcSubfield>& s = field.Subfields;
    // Subfields before the first $e belong to no inventory number and get no pair here. They still
    // appear among the copy's letter and value entries, which BuildFieldArray writes afterwards.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i].Code != "e")
            continue;
        append(fields, C::CopyInventory, s[i].Value);
        bool seen[3] = {false, false, false};
        // The inner walk stops at the next $e, so details do not leak into the following copy.
        // Within one copy the first $f, $g and $h count and repeats are passed over: $e 10 $f A $f
        // B $e 11 gives 10 with the pair A, then 11 with no pair.
        for (size_t k = i + 1; k < s.size() && s[k].Code != "e"; ++k) {
            const int pair = s[k].Code == "f"   ? 0
                             : s[k].Code == "g" ? 1
                             : s[k].Code == "h" ? 2
                                                : -1;
            if (pair < 0 || seen[pair])
                continue;
            seen[pair] = true;
            // The key is made from the position: $f is 0 and gives "e5", $g is 1 and gives "e6",
            // $h is 2 and gives "e7". The value must come directly after its key, because
            // RecordFromFields skips the two together.
            append(fields, C::CopyPairKey, QByteArray("e") + char('5' + pair));
            append(fields, C::CopyValue, s[k].Value);
        }
    }
}

// A 995 is one copy: its library ($b, else $c), shelf mark ($k) and barcode ($f), the number
// the copy is known by. The barcode is not repeated as pair "e7": a serial's copies table reads
// that pair as the copy's note.
void appendHoldings(FieldArray& fields, const MarcField& field) {
    // A $b that is present but blank counts as absent, so the library is then looked for in $c.
    // With neither subfield no library entry is written.
    const MarcSubfield* library = field.Find('b');
    if (library == nullptr || library->Value.trimmed().isEmpty())
        library = field.Find('c');
    if (library != nullptr)
        append(fields, C::CopyLibrary, library->Value);
    if (const MarcSubfield* shelf = field.Find('k'))
        append(fields, C::CopyShelfMark, shelf->Value);
    if (const MarcSubfield* barcode = field.Find('f'))
        append(fields, C::CopyInventory, barcode->Value);
}

}  // namespace

// Puts dates in angle brackets unless the value already holds a bracket of some kind, even an
// unclosed one. "1785-1873" becomes "<1785-1873>", while "(1805-1876 ;" stays as it is.
QByteArray DatesPart(const QByteArray& value) {
    for (const char c : value) {
        if (c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']')
            return value;
    }
    return '<' + value + '>';
}

// Gives the codes for a tag in the order start, letter, ordinary value, main subfield, main value,
// kind. In the rows of bare numbers the letter code is the highest but stands second: 205 starts
// at 111, its letters are 113 and its values 112. A zero main subfield means that no subfield has
// a value code of its own.
FieldGroup GroupFor(int tag) {
    switch (tag) {
        case 100:
            return {C::GenericBase + 100, C::GenericLetter, C::GenericValueBase + 100, 'a',
                    C::GeneralProcessing, Kind::Plain};
        case 200:
            return {C::TitleStart, C::TitleLetter, C::TitleOther, 'a', C::TitleProper, Kind::Plain};
        case 205:
            return {111, 113, 112, 0, 0, Kind::Plain};
        case 206:
            return {114, 116, 115, 0, 0, Kind::Plain};
        case 207:
            return {117, 119, 118, 0, 0, Kind::Plain};
        case 208:
            return {120, 122, 121, 0, 0, Kind::Plain};
        case 210:
            return {C::PublicationStart, C::PublicationLetter, C::PublicationOther, 'c',
                    C::Publisher,        Kind::Plain};
        case 211:
            return {127, 129, 128, 0, 0, Kind::Plain};
        case 215:
            return {C::PhysicalStart, C::PhysicalLetter, C::PhysicalValue, 0, 0, Kind::Plain};
        case 225:
            return {C::SeriesStart, C::SeriesLetter, C::SeriesValue, 0, 0, Kind::Plain};
        case 230:
            return {136, 138, 137, 0, 0, Kind::Plain};
        case 675:
            return {161, 164, 163, 'a', C::UdcNumber, Kind::Plain};
        case 676:
            return {165, 168, 167, 'a', C::DeweyNumber, Kind::Plain};
        case 680:
            return {169, 172, 171, 'a', C::LcNumber, Kind::Plain};
        case 686:
            return {173, 176, 175, 'a', C::OtherClassNumber, Kind::Plain};
        case 801:
            return {C::SourceStart, C::SourceLetter, C::SourceValue, 0, 0, Kind::Plain};
        case 856:
            return {C::ElectronicStart, C::ElectronicLetter, C::ElectronicValue, 0, 0, Kind::Plain};
        // Both copy tags share one start code. They are told apart by the tag kept in the start
        // entry's value, which is how the way back restores 950 or 995.
        case 950:
        case 995:
            return {C::CopyStart, C::CopyLetter, C::CopyValue, 0, 0, Kind::Copy};
        default:
            break;
    }
    if (tag >= 400 && tag <= 499)
        return {C::LinkStart, C::LinkLetter, C::LinkValue, 0, 0, Kind::Link};
    if (tag >= 600 && tag <= 617)
        return {C::SubjectStart, C::SubjectLetter, C::SubjectValue, 0, 0, Kind::Subject};
    if (tag >= 700 && tag <= 799)
        return {C::HeadingStart, C::HeadingLetter, C::HeadingValue, 0, 0, Kind::Heading};
    // Unlisted tags share a single letter code, and the start and value codes carry the tag: 300
    // starts at 1300, has letters at 2000 and values at 3300.
    return {C::GenericBase + tag, C::GenericLetter, C::GenericValueBase + tag, 0, 0, Kind::Plain};
}

// Joins the nonblank parts in the order they stand in the field. A 700 with $a "Manzoni", $b
// "Alessandro" and $f "1785-1873" gives "Manzoni, Alessandro <1785-1873>". The result is empty
// when no part has text, and then no heading entry is written.
QByteArray HeadingText(const MarcField& field) {
    const NameKind kind = nameKind(tagNumber(field.Tag));
    QByteArray out;
    for (const MarcSubfield& s : field.Subfields) {
        const QByteArray value = s.Value.trimmed();
        if (value.isEmpty() || isDigit(s.Code))
            continue;
        appendNamePart(out, s.Code.at(0), value, kind);
    }
    return out;
}

// Subdivisions are set off by " - ", and so is each later part of a subject that is not a name. A
// 600 with $a "Manzoni", $b "Alessandro" and $x "Critica" gives "Manzoni, Alessandro - Critica"; a
// 606 with $a "Letteratura" and $x "Storia" gives "Letteratura - Storia".
QByteArray SubjectText(const MarcField& field) {
    const int tag = tagNumber(field.Tag);
    // 600, 601 and 602 are names as 700, 710 and 720 are.
    const NameKind kind = tag == 600   ? NameKind::Personal
                          : tag == 601 ? NameKind::Corporate
                          : tag == 602 ? NameKind::Family
                                       : NameKind::Other;
    QByteArray out;
    for (const MarcSubfield& s : field.Subfields) {
        const QByteArray value = s.Value.trimmed();
        if (value.isEmpty() || isDigit(s.Code))
            continue;
        const char code = s.Code.at(0);
        if (out.isEmpty())
            out = value;
        else if (isSubdivision(code) || kind == NameKind::Other)
            out += " - " + value;
        else
            appendNamePart(out, code, value, kind);
    }
    return out;
}

// Links come in two forms: with subfields of their own, or with whole fields embedded after $1. A
// nonblank $0 wins wherever it stands, so an embedded 001 is only remembered until the loop ends.
// A $1 of "001ABC12" gives "ABC12".
QByteArray LinkIdentifier(const MarcField& field) {
    QByteArray embedded;
    for (const MarcSubfield& s : field.Subfields) {
        if (s.Code == "1") {
            if (s.Value.startsWith("001") && embedded.isEmpty())
                embedded = s.Value.mid(3).trimmed();
            continue;
        }
        if (s.Code == "0" && !s.Value.trimmed().isEmpty())
            return s.Value.trimmed();
    }
    return embedded;
}

// A $t counts only before the first $1, since after one the subfields belong to the embedded
// field. Otherwise the title is the first nonblank $a inside an embedded 200: $1 "2001 " sets the
// tag to "200" and the $a after it is taken. Empty when neither is found.
QByteArray LinkTitle(const MarcField& field) {
    QByteArray inside;  // the tag of the embedded field the subfields belong to
    QByteArray embedded;
    for (const MarcSubfield& s : field.Subfields) {
        if (s.Code == "1") {
            inside = s.Value.left(3);
            continue;
        }
        if (inside.isEmpty() && s.Code == "t" && !s.Value.trimmed().isEmpty())
            return s.Value.trimmed();
        if (inside == "200" && s.Code == "a" && embedded.isEmpty())
            embedded = s.Value.trimmed();
    }
    return embedded;
}

// Builds the punctuated text of an area, or nothing for a tag without a table. The mark in front
// belongs to the subfield that follows it, so the first one shown has none. A 210 with $a
// "Milano", $c "Rizzoli", $d "1950", $e "Bergamo" and $g "Tip" gives "Milano : Rizzoli, 1950
// (Bergamo : Tip)".
QByteArray AreaText(const MarcField& field) {
    // What goes before each subfield of the area that is not its first, by its code; codes not
    // listed are left out.
    using Leads = std::vector<std::pair<char, const char*>>;
    static const Leads title = {{'a', " ; "}, {'c', ". "},  {'d', " = "}, {'e', " : "},
                                {'f', " / "}, {'g', " ; "}, {'h', ". "},  {'i', ", "}};
    static const Leads edition = {
        {'a', " ; "}, {'b', ", "}, {'d', " = "}, {'f', " / "}, {'g', " ; "}};
    static const Leads publication = {{'a', " ; "}, {'c', " : "}, {'d', ", "},
                                      {'e', " ("},  {'g', " : "}, {'h', ", "}};
    static const Leads physical = {{'a', " ; "}, {'c', " : "}, {'d', " ; "}, {'e', " + "}};
    static const Leads series = {{'a', ". "}, {'d', " = "}, {'e', " : "}, {'f', " / "},
                                 {'h', ". "}, {'i', ", "},  {'v', " ; "}, {'x', ", "}};
    const Leads* leads = field.Tag == "200"   ? &title
                         : field.Tag == "205" ? &edition
                         : field.Tag == "210" ? &publication
                         : field.Tag == "215" ? &physical
                         : field.Tag == "225" ? &series
                                              : nullptr;
    if (leads == nullptr)
        return {};
    QByteArray text;
    char previous = 0;
    bool manufacture = false;  // the place of manufacture's "(" waits for its ")"
    for (const MarcSubfield& s : field.Subfields) {
        const QByteArray value = s.Value.trimmed();
        if (value.isEmpty() || s.Code.size() != 1)
            continue;
        const char code = s.Code.at(0);
        const auto lead = std::find_if(leads->begin(), leads->end(),
                                       [code](const auto& l) { return l.first == code; });
        if (lead == leads->end())
            continue;
        // Only $g and $h continue the manufacture statement. Another listed code closes the
        // parenthesis before its own mark is added, so a second $e starts a new one.
        if (manufacture && code != 'g' && code != 'h') {
            text += ')';
            manufacture = false;
        }
        if (!text.isEmpty())
            // A name of part follows its number after ", ", the title itself after ". ".
            text += code == 'i' && previous != 'h' ? ". " : lead->second;
        text += value;
        manufacture = manufacture || (code == 'e' && field.Tag == "210");
        // Set only for subfields that were shown, so a blank or unlisted one between $h and $i
        // does not change the mark. "Opere", $h "2" and $i "Romanzi" give "Opere. 2, Romanzi";
        // without the $h they give "Opere. Romanzi".
        previous = code;
    }
    if (manufacture)
        text += ')';
    if (field.Tag == "225" && !text.isEmpty())
        text = '(' + text + ')';
    return text;
}

FieldArray BuildFieldArray(const MarcRecord& stored) {
    // Entry 0 is an empty placeholder, so the real entries count from 1. RecordFromFields starts
    // its walk there to match.
    FieldArray fields(1);
    fields.reserve(stored.Fields.size() * 8 + 8);
    append(fields, C::Version, QByteArray(C::kVersionText));
    append(fields, C::Leader, stored.Leader);
    // Single leader positions are copied out for readers that want just one. A leader too short
    // for a position gives an empty value, and the entry is still written.
    append(fields, C::RecordStatus, stored.Leader.mid(5, 1));
    append(fields, C::RecordType, stored.Leader.mid(6, 1));
    append(fields, C::Nature, stored.Leader.mid(7, 1));
    append(fields, C::HierarchicalLevel, stored.Leader.mid(8, 1));

    for (const MarcField& field : stored.Fields) {
        const int tag = tagNumber(field.Tag);
        if (field.IsControl()) {
            // Control fields take one entry with no letters: 001 goes to code 1 and 005 to 1005.
            append(fields, tag == 1 ? C::Identifier : C::GenericBase + tag, field.Data);
            continue;
        }
        const FieldGroup group = GroupFor(tag);
        // The area as a reader reads it, and the title proper's leading article, which the title
        // index files without. They come before the area's group: the ISBD walk of an area ends
        // at any code that is not one of the group's own.
        if (QByteArray area = AreaText(field); !area.isEmpty())
            append(fields,
                   tag == 200   ? C::TitleArea
                   : tag == 205 ? C::EditionArea
                   : tag == 210 ? C::PublicationArea
                   : tag == 215 ? C::PhysicalArea
                                : C::SeriesArea,
                   std::move(area));
        if (tag == 200) {
            const MarcSubfield* a = field.Find('a');
            if (a != nullptr && !a->NonFiling.isEmpty())
                append(fields, C::TitleNonFiling, a->NonFiling);
        }
        // The start value is the tag and the indicators, such as "2001 ". RecordFromFields looks
        // for exactly five bytes here and reads the tag and both indicators back from them.
        append(fields, group.Start, field.Tag + field.Indicators);
        // The derived entries go between the start and the first letter. They must not fall
        // between a letter and its value, where the way back accepts nothing else.
        switch (group.Type) {
            case Kind::Link: {
                append(fields, C::LinkTag, field.Tag);
                if (QByteArray id = LinkIdentifier(field); !id.isEmpty())
                    append(fields, C::LinkIdentifier, std::move(id));
                if (QByteArray title = LinkTitle(field); !title.isEmpty()) {
                    // The tag is repeated only when there is a title to follow it, so a link
                    // without one has neither entry.
                    append(fields, C::LinkTitleTag, field.Tag);
                    append(fields, C::LinkTitle, std::move(title));
                }
                break;
            }
            case Kind::Subject:
                append(fields, C::SubjectTag, field.Tag);
                if (QByteArray text = SubjectText(field); !text.isEmpty())
                    append(fields, C::SubjectText, std::move(text));
                break;
            case Kind::Heading:
                append(fields, C::HeadingTag, field.Tag);
                for (const MarcSubfield& s : field.Subfields)
                    if (s.Code == "4" && !s.Value.trimmed().isEmpty())
                        append(fields, C::HeadingRelator, s.Value.trimmed());
                if (QByteArray text = HeadingText(field); !text.isEmpty())
                    append(fields, C::HeadingText, std::move(text));
                break;
            case Kind::Copy:
                if (tag == 995)
                    appendHoldings(fields, field);
                else
                    appendCopy(fields, field);
                break;
            case Kind::Plain:
                break;
        }
        // Each subfield is written as read, untrimmed and even when blank, including those already
        // used for derived texts. These pairs are what the way back rebuilds the field from, so
        // they must stay complete. In a 200 the $a value goes to 108 and the others to 109.
        for (const MarcSubfield& s : field.Subfields) {
            append(fields, group.Letter, s.Code);
            append(fields, group.ValueCode(s.Code.at(0)), s.Value);
        }
    }
    return fields;
}

// Tells whether a code belongs to this layout at all, not whether it stands in the right place. A
// new code must be added here too, unless one of the ranges below covers it.
bool IsLayoutCode(qint32 code) {
    switch (code) {
        case C::Identifier:
        case C::RecordType:
        case C::Nature:
        case C::HierarchicalLevel:
        case C::RecordStatus:
        case C::Leader:
        case C::GeneralProcessing:
        case C::Version:
        case C::TitleNonFiling:
        case C::TitleArea:
        case C::EditionArea:
        case C::PublicationArea:
        case C::PhysicalArea:
        case C::SeriesArea:
        case C::LinkTag:
        case C::LinkTitleTag:
        case C::LinkTitle:
        case C::LinkIdentifier:
        case C::SubjectTag:
        case C::SubjectText:
        case C::HeadingTag:
        case C::HeadingText:
        case C::HeadingRelator:
        case C::CopyLibrary:
        case C::CopyShelfMark:
        case C::CopyInventory:
        case C::CopyPairKey:
            return true;
        default:
            break;
    }
    // The ranges take in the starts, letters and values that GroupFor gives as bare numbers, such
    // as 111 to 122. Codes in the gaps, such as 150 or 188, are refused.
    if (code >= 107 && code <= 138)
        return true;
    if ((code >= 143 && code <= 149) || (code >= 151 && code <= 155) ||
        (code >= 161 && code <= 187) || (code >= 191 && code <= 197))
        return true;
    // Generic starts run from 1000 because control fields use 1000 to 1009. Generic values start
    // at 3010, since a control field has no subfield values.
    return (code >= C::GenericBase && code <= C::GenericBase + 999) || code == C::GenericLetter ||
           (code >= C::GenericValueBase + 10 && code <= C::GenericValueBase + 999);
}

// Rebuilds the record and returns false on an unknown code, a letter that is not one byte long, or
// a letter without its value. The record is cleared first and filled along the way, so after false
// it may hold only a part. The entries 107 "2001 ", 110 "a" and 108 "Opere" give a 200 with
// indicators "1 " and $a "Opere".
bool RecordFromFields(const FieldArray& fields, MarcRecord& record) {
    record = MarcRecord{};
    FieldGroup group;
    MarcField* current = nullptr;
    bool letterPending = false;  // a letter field waits for its value
    QByteArray nonFiling;        // of the title field's first $a
    for (size_t i = 1; i < fields.size(); ++i) {
        const FieldEntry& e = fields[i];
        const qint32 code = e.Tag;
        // A waiting letter is dealt with before anything else, so the next entry must be a value
        // of the same group. For generic fields this also catches a value of another tag, as the
        // letter code is shared but the value code is not.
        if (current != nullptr && letterPending) {
            if (code != group.Value && code != group.MainValue)
                return false;
            current->Subfields.back().Value = e.Value;
            letterPending = false;
            continue;
        }
        if (current != nullptr && code == group.Letter) {
            if (e.Value.size() != 1)
                return false;
            current->Subfields.push_back({e.Value, {}});
            // The exchange empties the held article as it is used, so only the first $a of the
            // title receives it and a repeated $a has none.
            if (e.Value == "a" && current->Tag == "200" && !nonFiling.isEmpty())
                current->Subfields.back().NonFiling = std::exchange(nonFiling, {});
            letterPending = true;
            continue;
        }
        if (code == C::Leader) {
            record.Leader = e.Value;
            continue;
        }
        if (code == C::Identifier || (code >= C::GenericBase && code <= C::GenericBase + 9)) {
            MarcField field;
            field.Tag = code == C::Identifier
                            ? QByteArray("001")
                            : QByteArray::number(code - C::GenericBase).rightJustified(3, '0');
            field.Data = e.Value;
            record.Fields.push_back(std::move(field));
            // A control field has no subfields, so no group is open after it. The push may also
            // have moved the fields in memory, and the old pointer must not be used again.
            current = nullptr;
            continue;
        }
        if (code == C::CopyPairKey) {
            ++i;  // the pair's value follows it
            continue;
        }
        if (code == C::TitleNonFiling) {
            nonFiling = e.Value;  // for the title field that follows
            continue;
        }
        // Five bytes alone prove nothing, as a derived text can be that long. The entry opens a
        // field only if its first three bytes are a tag whose start code is this very code: a
        // subject text "70012" has code 153, not the 177 of a 700, and is dropped.
        if (e.Value.size() == 5) {
            const int tag = tagNumber(e.Value.left(3));
            if (tag >= 10 && GroupFor(tag).Start == code) {
                group = GroupFor(tag);
                record.Fields.push_back({e.Value.left(3), e.Value.mid(3, 2), {}, {}});
                // The pointer is taken after the push, because growing the list can move the
                // fields already in it.
                current = &record.Fields.back();
                continue;
            }
        }
        if (!IsLayoutCode(code))
            return false;
        // A derived or record-level field: not part of the record as read.
    }
    // An array that ends on a letter has lost that letter's value, so it is refused.
    return !letterPending;
}

}  // namespace MkCatalog
