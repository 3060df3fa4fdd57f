#pragma once

#include <QtGlobal>

// The internal field codes that the catalogue builder writes (docs/fields.md). A UNIMARC data
// field becomes a group: a start field whose value is the tag and the two indicators, the
// fields that the readers take ready-made (derived fields), then each subfield as a letter field
// (the subfield code) followed by a value field.
namespace MkCatalog::FieldCodes {

// Record-level fields.
inline constexpr qint32 Identifier = 1;          // 001
inline constexpr qint32 RecordType = 2;          // leader/06
inline constexpr qint32 Nature = 3;              // leader/07, bibliographic level
inline constexpr qint32 HierarchicalLevel = 4;   // leader/08
inline constexpr qint32 RecordStatus = 5;        // leader/05
inline constexpr qint32 Leader = 8;              // the whole leader as read
inline constexpr qint32 GeneralProcessing = 38;  // 100 $a
inline constexpr qint32 Version = 29999;         // the record version
inline constexpr const char* kVersionText = "300";

// ISBD areas as a reader reads them, with their punctuation: derived, each written before the
// area's start field ("I promessi sposi : storia milanese / Alessandro Manzoni").
inline constexpr qint32 TitleArea = 101;        // 200
inline constexpr qint32 EditionArea = 102;      // 205
inline constexpr qint32 PublicationArea = 103;  // 210
inline constexpr qint32 PhysicalArea = 104;     // 215
inline constexpr qint32 SeriesArea = 105;       // 225

// ISBD areas: start, value of the main subfield, value of the others, subfield letter.
inline constexpr qint32 TitleNonFiling = 106;  // derived: the non-filing part of 200 $a
inline constexpr qint32 TitleStart = 107;      // 200
inline constexpr qint32 TitleProper = 108;     // 200 $a
inline constexpr qint32 TitleOther = 109;      // 200, other subfields
inline constexpr qint32 TitleLetter = 110;
inline constexpr qint32 PublicationStart = 123;  // 210
inline constexpr qint32 Publisher = 124;         // 210 $c
inline constexpr qint32 PublicationOther = 125;  // 210, other subfields
inline constexpr qint32 PublicationLetter = 126;
inline constexpr qint32 PhysicalStart = 130;  // 215
inline constexpr qint32 PhysicalValue = 131;
inline constexpr qint32 PhysicalLetter = 132;
inline constexpr qint32 SeriesStart = 133;  // 225
inline constexpr qint32 SeriesValue = 134;
inline constexpr qint32 SeriesLetter = 135;

// Links (4XX).
inline constexpr qint32 LinkStart = 143;
inline constexpr qint32 LinkTag = 144;         // derived: the link's tag
inline constexpr qint32 LinkTitleTag = 145;    // derived: the tag again, before the title
inline constexpr qint32 LinkTitle = 146;       // derived: the linked record's title
inline constexpr qint32 LinkIdentifier = 147;  // derived: the linked record's identifier
inline constexpr qint32 LinkLetter = 148;
inline constexpr qint32 LinkValue = 149;

// Subject access (600-617).
inline constexpr qint32 SubjectStart = 151;
inline constexpr qint32 SubjectTag = 152;   // derived
inline constexpr qint32 SubjectText = 153;  // derived: the subject string
inline constexpr qint32 SubjectLetter = 154;
inline constexpr qint32 SubjectValue = 155;

// Classification: UDC 675, Dewey 676, LC 680, other 686.
inline constexpr qint32 UdcNumber = 162;
inline constexpr qint32 DeweyNumber = 166;
inline constexpr qint32 LcNumber = 170;
inline constexpr qint32 OtherClassNumber = 174;

// Responsibility headings (7XX).
inline constexpr qint32 HeadingStart = 177;
inline constexpr qint32 HeadingTag = 178;   // derived
inline constexpr qint32 HeadingText = 179;  // derived: the heading as shown
inline constexpr qint32 HeadingLetter = 180;
inline constexpr qint32 HeadingValue = 181;
inline constexpr qint32 HeadingRelator = 206;  // derived: each $4

// Originating source (801).
inline constexpr qint32 SourceStart = 182;
inline constexpr qint32 SourceValue = 183;
inline constexpr qint32 SourceLetter = 184;

// Electronic location (856).
inline constexpr qint32 ElectronicStart = 185;
inline constexpr qint32 ElectronicValue = 186;
inline constexpr qint32 ElectronicLetter = 187;

// Copies (950).
inline constexpr qint32 CopyStart = 191;
inline constexpr qint32 CopyLibrary = 192;    // derived
inline constexpr qint32 CopyShelfMark = 193;  // derived
inline constexpr qint32 CopyInventory = 194;  // derived
inline constexpr qint32 CopyLetter = 195;
inline constexpr qint32 CopyValue = 196;
inline constexpr qint32 CopyPairKey = 197;  // derived: "e5", "e6", "e7", value after it

// Every other field: control field 00X at 1000 + X, data field group at 1000 + tag, letter
// 2000, value 3000 + tag.
inline constexpr qint32 GenericBase = 1000;
inline constexpr qint32 GenericLetter = 2000;
inline constexpr qint32 GenericValueBase = 3000;

}  // namespace MkCatalog::FieldCodes
