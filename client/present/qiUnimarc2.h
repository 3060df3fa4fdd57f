#pragma once

#include <QByteArray>
#include <QString>

#include "client/database/FieldEntry.h"
#include "platform/session/TextTable.h"

namespace KxRegSvr {
class Registry;
class TableDef;
}  // namespace KxRegSvr

// What a record's UNIMARC content says beside its text: the images of this system that its
// electronic-location fields (856) name, assembled page by page, and the display text of its
// publication dates (100 $a positions 8-16). Failures are recorded under "qiUnimarc2.<name>"
// with the callee's error kept.
namespace qiUnimarc2 {

// Internal codes of the electronic-location field and its subfield entries.
inline constexpr qint32 ElectronicLocation = 185;
inline constexpr qint32 SubfieldValue = 186;
inline constexpr qint32 SubfieldCode = 187;

// Image flags of an "i" subfield.
inline constexpr qint32 ImageHide = 1;
inline constexpr qint32 ImageShown = 2;

// A NameList of this one character asks for no collection.
inline const QString NoCollection = QString(QChar(0));

// The flags of an image instruction: words separated by "&&", trimmed and without case;
// "HIDE" gives ImageHide, "IMAGE" ImageShown.
qint32 ImageFlags(const QString& FlagText);

// The images of this system that the record names: each electronic-location field with the
// processor "sorbela" and the instruction IMAGE gives its path ("d" and "u" in front, "f"
// behind), configuration variables replaced. Written to `ListFile` one a line (CR LF, stored
// code page) unless it is "", and collected in `NameList` each followed by a NUL unless it is
// NoCollection. `FieldText` is the record's raw field text, `FieldArray` its fields. True on
// failure, the list file then deleted.
[[nodiscard]] bool ImagesFromUM(const QString& ListFile, const QByteArray& FieldText,
                                const FieldArray& FieldArray, KxRegSvr::Registry& Session,
                                const KxRegSvr::TextItems& VarTable, QString& NameList);

// The same with the value of every field of code `FieldCode` as an image name.
[[nodiscard]] bool ImagesFromTag(const QString& ListFile, qint32 FieldCode,
                                 const QByteArray& FieldText, const FieldArray& FieldArray,
                                 KxRegSvr::Registry& Session, const KxRegSvr::TextItems& VarTable,
                                 QString& NameList);

// One page of the record's images, NUL-separated names relative to the table's image folder,
// built by the table's image-list builder: from the table's image expression, or, without
// one, from a list file of the record's own images (field `FieldCode` when > 0, else its
// electronic-location fields) written in `TempDir` and deleted again. The builder's list file
// and position are as before the call, whatever happens. True on failure; `NameList` and
// `TotalImages` keep what was built.
[[nodiscard]] bool ImagesCollect(KxRegSvr::TableDef& ImageTableDef, const QByteArray& FieldText,
                                 const FieldArray& FieldArray, bool Thumbnails, qint32 PerPage,
                                 QString& NameList, qint32& FirstImage, qint32& TotalImages,
                                 qint32 BuildExtra, bool ResetList, KxRegSvr::Registry& Session,
                                 const KxRegSvr::TextItems& VarTable, qint32 FieldCode,
                                 const QString& TempDir);

// The display text of a publication date: `DateText` is the type-of-date code, date 1 and
// date 2 (100 $a from position 8). "9999" reads as unknown (four blanks); with `MarkUnknown`
// blanks show as "?".
QString PubDateFormat(const QString& DateText, bool MarkUnknown);

}  // namespace qiUnimarc2
