#pragma once

#include <QString>

struct qlcGlobals;

// Small routines that many modules share: temporary file names and the debug log.
namespace qlcModule {

// The names of the debug logs begin with it.
inline constexpr const char* kDebugLogName = "QROVEDEBUG";

// Creates a new empty temporary file and returns its full name: `folder` (empty: the program's
// temp folder), "#QTF", the millisecond tick in upper-case hexadecimal and `extension` (a "." is
// put in front when it lacks one). The file is created exclusively, so no two calls get the
// same name, also in the same millisecond; a caller that renames or copies onto it replaces it.
// There is no fall-back to a shared system folder: with no folder given and no temp folder set,
// or when no file can be created, it returns "" with the error raised for the caller's trap.
[[nodiscard]] QString TempFileName(const qlcGlobals& globals, const QString& folder,
                                   const QString& extension);

// Names the session's debug log in DebugLogFile: in the folder of the activity log (else the
// default log folder), kDebugLogName, the start time and the process, so that sessions never
// share one nor remove another's. The file is made by the first line written.
void DebugLogStart(qlcGlobals& globals);

// Appends `text` and CRLF to the session's debug log, with secrets masked. The callers test
// DebugFlag. Never fails; a line that cannot be written, or comes before DebugLogStart, is lost.
void DebugLogWrite(const qlcGlobals& globals, const QString& text);

}  // namespace qlcModule
