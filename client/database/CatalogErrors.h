#pragma once

#include <QString>

// The two ways a procedure of the catalogue readers fails: with an error of its own, or because
// a callee failed and already recorded why. Both return true so that a trap reads
// `return Fail(...)`.
namespace CatalogErrors {

// Error number of a catalogue file or buffer whose content cannot be what the writer made.
inline constexpr qint32 ErrDamaged = 20000;
// Error numbers of the run time that the readers raise like the original did.
inline constexpr qint32 ErrInvalidCall = 5;
inline constexpr qint32 ErrOverflow = 6;
inline constexpr qint32 ErrSubscript = 9;

// Raises `number` with `text` and records it under `source`.
bool Fail(const QString& source, qint32 number, const QString& text);
// Raises error 20000 saying that `file` is damaged: `what` went wrong at byte `offset`.
bool FailDamaged(const QString& source, const QString& file, qint64 offset, const QString& what);
// Raises error 75 naming `path` and why the system refused it, so that a librarian can act on
// it: "Path/File access error: /srv/catalog/DEMO.dbr: Permission denied". `error` is the system
// call's error number, taken as the call failed (errno), before anything else can change it.
bool FailAccessPath(const QString& source, const QString& path, int error);
// The same with the reason already known (a file's error string kept when the call failed).
bool FailAccessReason(const QString& source, const QString& path, const QString& reason);
// The reason given when the system gave none.
QString NoReason();
// A library or session call failed and left its reason pending: raises it and records it
// under `source`.
bool FailLibrary(const QString& source);
// Records that a callee failed (recorder flag 4).
bool PassOn(const QString& source);

}  // namespace CatalogErrors
