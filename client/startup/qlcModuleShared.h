#pragma once

#include <QString>

struct qlcGlobals;

// Small routines that many modules share: temporary file names and the debug log.
namespace qlcModule {

// The name of the debug log in the program's own folder.
inline constexpr const char* kDebugLogName = "QROVEDEBUG.LOG";

// Creates a new empty temporary file and returns its full name: `folder` (empty: the program's
// temp folder), "#QTF", the millisecond tick in upper-case hexadecimal and `extension` (a "." is
// put in front when it lacks one). The file is created exclusively, so no two calls get the
// same name, also in the same millisecond; a caller that renames or copies onto it replaces it.
// There is no fall-back to a shared system folder: with no folder given and no temp folder set,
// or when no file can be created, it returns "" with the error raised for the caller's trap.
[[nodiscard]] QString TempFileName(const qlcGlobals& globals, const QString& folder,
                                   const QString& extension);

// Appends `text` and CRLF to the debug log (kDebugLogName in ProgramPath, else in the
// executable's folder), with secrets masked. The callers test DebugFlag. Never fails; a line
// that cannot be written is lost.
void DebugLogWrite(const qlcGlobals& globals, const QString& text);

}  // namespace qlcModule
