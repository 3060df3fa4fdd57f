#pragma once

#include <QString>

// Where the running program finds what was installed with it, and where it keeps what it writes.
// An installed program lies in <prefix>/bin, its plug-ins and helper programs in
// <prefix>/lib/qrove; in the build tree they lie beside the program. Nothing is looked up at a
// path fixed when the program was built, so a moved or packaged installation works the same.
namespace KxRtxOle::Utility {

// The running program's own folder, without a trailing separator.
QString ProgramFolder();

// The folder of the program's plug-ins and helper programs when installed:
// <program folder>/../lib/qrove, cleaned.
QString InstalledHelperFolder();

// The helper `name` (a program or a folder): beside the running program when it is there (the
// build tree), else in the installed helper folder. The installed path when neither exists, so
// that a message can name where it was looked for.
QString ProgramHelperPath(const QString& name);

// The per-user folder of a start without a base folder of its own (no OEM switch): the temp
// folder, the saved sets and the credential key lie there. The user's data folder
// ($XDG_DATA_HOME, else ~/.local/share) followed by "/QRove", without a trailing separator.
QString UserFolder();

}  // namespace KxRtxOle::Utility
