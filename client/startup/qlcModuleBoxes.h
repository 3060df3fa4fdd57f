#pragma once

#include <QString>

struct qlcGlobals;
namespace KxRegSvr {
class Registry;
}

// The boxes every module shows the reader: the pending error, a message, a line of input. While
// a box is up the message hook passes everything and the idle clock is held (flags 3); the box
// closes by itself after the profile's idle limit, with an answer that never agrees to anything
// (KxRtxOle::Utility::TimeOutAnswer; Cancel for the input box).
namespace qlcModule {

// Writes the pending error to the activity log and shows it with `text` in the utility
// library's message box. `buttons` is the box style (36: Yes and No with the question icon). The
// pressed button, or -1 when the error could not be shown. Never fails.
[[nodiscard]] qint32 DispError(qlcGlobals& globals, const QString& text, qint32 buttons);

// A failure that leaves the program as it was (a print, an export, a file the reader named):
// writes the pending error to the activity log, shows the reader `text` with the error's own
// words (no number, no procedure names) in the utility library's message box, and clears the
// error. The pressed button, or -1 when the box could not be shown. Never fails.
// A reply of the retrieval server that could not be read (kErrReplyDamaged) shows as the
// registry's text of that number, else the program's own, in place of the error's words.
qint32 DispFailure(qlcGlobals& globals, const QString& text);

// The words a reader reads for a reply of the retrieval server that could not be read: the
// registry's text of kErrReplyDamaged in the session's language, else the program's own
// (`registry` may be null).
QString ReplyDamagedText(const KxRegSvr::Registry* registry);

// Shows `text` in a new message dialog with the profile's dialog font; the pressed button, or -1
// when the box could not be shown (recorded as "qlcModule.DispMessage").
[[nodiscard]] qint32 DispMessage(qlcGlobals& globals, const QString& text, qint32 style,
                                 const QString& title = {});

// Asks for a line of text, masked when `password`; `value` holds the default on entry and the
// box's text when it closes, also after Cancel. 1 OK, 2 Cancel, or -1 when the box could not be
// shown (recorded as "qlcModule.InputString"; `value` unchanged).
[[nodiscard]] qint32 InputString(qlcGlobals& globals, const QString& prompt, QString& value,
                                 qint32 style, bool password);

}  // namespace qlcModule
