#pragma once

#include <QByteArray>
#include <QString>

#include "client/present/PresentContext.h"

class qlcRecord;

namespace KxRegSvr {
class TableDef;
}

// The banner layout of a record page: the record handed to the format's server, or, for the
// built-in layout, a table of caption and value rows in the record's field order, which the
// format's options, its field list (fields to keep, or with negative codes to leave out) and
// the field definitions' display bits shape. Failures are recorded under
// "qlcModule.<procedure>".
namespace qlcModule {

// Display bits of a field definition's Flags that the banner reads.
inline constexpr qint32 FieldIsHtml = 8;         // the value is markup: not escaped, not finished
inline constexpr qint32 FieldNoLink = 16;        // no lookup link even with a browse
inline constexpr qint32 FieldToSecondPage = 32;  // from here on: second page (plain: stop)
inline constexpr qint32 FieldInline = 64;        // linear form: a blank instead of "<br>"
inline constexpr qint32 FieldRightColumn = 128;  // the first such field starts the right column

// A display format's flag that splits the built-in table into a left and a right column.
inline constexpr qint32 FormatTwoColumns = 0x800;

// Records with more fields than this are written in the linear form, without table rows.
inline constexpr qint32 BannerLinearAbove = 1000;

// Writes the current record of `Rec` into the open page `FileNo` in format `RecFormat` (0 = the
// record set's format, returned here) of database `DbName` ("" = the current one). Fields from a
// second-page field on go to `LoanFileNo` when it is not 0. True on failure; what was written
// stays in the page.
[[nodiscard]] bool RecordShowBanner(const PresentContext& Present, qlcRecord& Rec, qint32 FileNo,
                                    qint32 Flags, qint32& RecFormat, const QString& DbName,
                                    qint32 LoanFileNo);

// Writes field `Index` of `Rec` as a row, a linear entry or a plain line, after the definitions
// of `Table`. 0 = written (or nothing to write: no definition), 1 = the current pass ends before
// this field, -1 = failed. May start the right column (`SplitIndex`), turn to the linear form
// (`Linear`) and move the output to the second page (`FileNo` takes `LoanFileNo`, which
// becomes 0).
[[nodiscard]] qint32 BannerOutputField(const KxRegSvr::TableDef& Table, qlcRecord& Rec,
                                       qint32 Index, qint32 Flags, bool& Linear, qint32& SplitIndex,
                                       qint32& FileNo, const QString& FontTag, qint32& LoanFileNo,
                                       const QString& CaptionWidth, const QString& FieldWidth);

}  // namespace qlcModule
