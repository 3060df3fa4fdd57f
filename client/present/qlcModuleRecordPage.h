#pragma once

#include <QByteArray>
#include <QString>

#include "client/present/PresentContext.h"

class qlcRecord;
struct qlcContext;

namespace KxRegSvr {
class Format;
}

// The record page writer: the current record of a record set as an HTML page in the temp
// folder (template head, the record in its format's layout, template tail), and for a frameset
// format a second page and the frameset page that shows both. Failure flags are true on
// failure, with the reason recorded under "qlcModule.<procedure>".
namespace qlcModule {

// Page-writing flags, passed down the whole chain; other bits go on to the session's text
// post-processing and cooking.
inline constexpr qint32 PagePlain = 0x800;         // plain listing of captions and values
inline constexpr qint32 PageMonospace = 0x2000;    // the built-in head uses "Courier New"
inline constexpr qint32 PageText = 0x4000;         // text output: no template, plain listing
inline constexpr qint32 PageNoOwn = 0x8000;        // a format server gets "@EXPNOOWN=1"
inline constexpr qint32 PageBinary = 0x10000;      // binary page file, no template
inline constexpr qint32 PageNoTemplate = 0x40000;  // no template head or tail
inline constexpr qint32 PageNoLinks = 0x100000;    // no "DVQ:LINK=" links on fields

// Bits of a display format's Flags (the low byte is the layout kind).
inline constexpr qint32 FormatLayoutMask = 0xFF;
inline constexpr qint32 FormatLayoutCooked = 2;
inline constexpr qint32 FormatBinaryPage = 0x200;
inline constexpr qint32 FormatFrameset = 0x400;

// The markers of a record template: the head is the text before the first, the tail the text
// after the second, and the text between them the record part.
inline constexpr char TemplateOpen[] = "<DVQRECORD>";
inline constexpr char TemplateClose[] = "</DVQRECORD>";

// True when the format's layout kind is the cooked one. Records nothing.
bool FormatIsCooked(const KxRegSvr::Format& Fmt);

// Writes `Text`, and CR LF when `NewLine` is set, to the open page `FileNo`.
[[nodiscard]] bool RecordWrite(qint32 FileNo, const QByteArray& Text, bool NewLine);

// Creates the page `FileName` ("" = a new temporary name with extension "HTM", returned here)
// empty and for this writer alone, leaves it open as `FileNo` and writes the template head
// (HtmlLoan when `IsLoan`, else HtmlTemplate; the built-in template when that is ""), unless
// `Flags` has PageBinary, PageText or PageNoTemplate. `RecordPart` gets the text between the
// markers. On failure the page is closed.
[[nodiscard]] bool RecordCreateHtml(qlcRecord& Rec, qint32 Flags, QString& FileName, qint32& FileNo,
                                    bool IsLoan, QByteArray& RecordPart);

// Writes the template tail and closes the page (on failure too). A template without markers
// has an empty tail.
[[nodiscard]] bool RecordCloseHtml(qlcRecord& Rec, qint32& FileNo, qint32 Flags, bool IsLoan);

// Writes the current record of `Rec` as a record page, and for a frameset format also a second
// page and the frameset page (Rec.FrameFile). `FileName`: null = the record set's own page
// (Rec.RecordFile, replaced); "" = a new page whose path comes back here; a path = only
// register that existing page (and `FrameFile` as its second page) and write nothing.
// `RecFormat`: 0 = the record set's current format (returned here), else the format to set
// first. `FrameFile`: "" = the second page is Rec.LoanFile, else the second page's path comes
// back here. The page each new write replaces is deleted.
[[nodiscard]] bool RecordShow(const PresentContext& Present, qlcRecord& Rec, qint32 Flags,
                              QString* FileName, qint32& RecFormat, const QString& DbName,
                              QString& FrameFile);

// Writes the record's cooked text as one block into the open page `FileNo`: the format server's
// answer, else the value of the cook field (escaped for an HTML page), cooked by the session;
// "Formato non disponibile." when the format has no cook field.
[[nodiscard]] bool RecordShowCooked(const PresentContext& Present, qlcRecord& Rec, qint32 FileNo,
                                    qint32 Flags, const QString& DbName);

// Writes a new frameset page in `TempDir` ("" = the program's temp folder) and puts its path in
// `FileName`, deleting the page `FileName` named before. `Frames`: "source|name" items separated
// by ";" (a local path becomes a file URL); `Cols`, else `Rows`, the frame sizes; `Scrolling`:
// one value per frame, separated by ";". Fails, writing nothing, on an item without "|".
[[nodiscard]] bool FrameCreateTemp(const QString& TempDir, QString& FileName, const QString& Frames,
                                   const QString& Cols = {}, const QString& Rows = {},
                                   const QString& Scrolling = QStringLiteral("YES;YES"));

// Installs RecordShow over `Present` as the record page writer of `Context`, through which the
// record sets of the session write their pages.
void InstallRecordShow(qlcContext& Context, const PresentContext& Present);

}  // namespace qlcModule
