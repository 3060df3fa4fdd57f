#pragma once

#include <QtGlobal>

// Error numbers that many procedures raise, named once: the numbers are what users and peers see
// in error boxes and logs, so they never change.
inline constexpr qint32 kErrInvalidCall = 5;
inline constexpr qint32 kErrOverflow = 6;
inline constexpr qint32 kErrSubscript = 9;  // a value beyond an array's bounds
inline constexpr qint32 kErrTypeMismatch = 13;
inline constexpr qint32 kErrFileNotFound = 53;
inline constexpr qint32 kErrPathNotFound = 76;
inline constexpr qint32 kErrGeneral = 20000;
inline constexpr qint32 kErrUndefined = 20016;  // no definition of that name
inline constexpr qint32 kErrUnknownDefinition = 20016;
inline constexpr qint32 kErrLoanNoAnswer = 20040;  // a loan server that did not answer in time
// The retrieval server cannot be reached, or went away during a request (a server's own refusal
// keeps the number it gave): the terminal keeps what it shows and tries again later.
inline constexpr qint32 kErrServerGone = 20060;
// A reply of the retrieval server that cannot be read (a frame that is no reply, a field missing
// or of another kind, a count or a record no catalogue holds): nothing on the workstation is
// broken, so the reader keeps the page and reads in plain words to try again; the log keeps the
// details, and the next request asks the server afresh.
inline constexpr qint32 kErrReplyDamaged = 20066;
// The retrieval server stopped a search that ran past its time budget; a workstation shows the
// registry's text of this number.
inline constexpr qint32 kErrSearchTooCostly = 20041;
// A row of a search holds more words or characters than a search may
// (qlcModule::QueryRowWordsMost); the reader reads the registry's text of this number, or the
// program's own.
inline constexpr qint32 kErrSearchRowTooLong = 20042;
// The catalogue was rebuilt while a session read it, and the generation the session reads is
// gone: the reader is told to search again, never shown a record of the new catalogue.
inline constexpr qint32 kErrCatalogRenewed = 20064;
