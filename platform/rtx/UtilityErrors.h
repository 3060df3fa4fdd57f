#pragma once

#include <functional>
#include <optional>

#include "platform/rtx/ErrorInfo.h"

class QObject;

// The pending error: the one recorded error that error displays, message boxes and the scripting
// classes' LastError members hand out, with the trail of procedures that passed it on.
namespace KxRtxOle::Utility {

// What ErrorPush receives: every field optional, as the recorder may leave any of them out.
struct ErrorArgs {
    std::optional<qint32> number;
    std::optional<QString> source;
    std::optional<QString> description;
    std::optional<QString> helpFile;
    std::optional<QString> helpContext;
    std::optional<qint32> dllError;
    qint32 flags = 0;
    QVariant extra;
    std::optional<qint32> line;
};

// Flags 4 and 8 mark a pass-through: a caller reports that a callee failed. Such a push without
// a number only adds its source to the trail; with a number it records a new error.
void ErrorPush(const ErrorArgs& args);

ErrorInfo LastError();
qint32 LastErrorNumber();
// Copies the pending error's number into `number`; returns the same number.
qint32 LastErrorNumberInto(qint32& number);
QString LastErrorSource();
QString LastErrorDescription();
qint32 LastErrorLine();
// The procedures that passed the pending error on, innermost first.
QStringList LastErrorTrail();
// The pending error as one readable text: number, description, source and trail.
QString LastErrorText();
void ErrorClear();

// Makes the pending error the error being handled, so the caller's own trap records it.
void RaiseLastError();

// Bracket of a clean-up that must not change the pending error: whatever the clean-up records
// between the two calls is dropped when the bracket closes. Brackets nest.
void ExitBlockBegin();
void ExitBlockEnd();

// The system's text for an errno value.
QString SystemErrorText(qint32 code);

// Answers of message boxes follow the Windows numbering: 1 OK, 2 Cancel, 3 Abort, 4 Retry,
// 5 Ignore, 6 Yes, 7 No. `buttons` is a Windows style word (buttons, icon, default button).
using MessageBoxHandler =
    std::function<qint32(const QString& text, qint32 buttons, const QString& caption)>;

// The program installs its dialog here; without one the text goes to the standard error stream
// and the box answers its default button.
void SetMessageBoxHandler(MessageBoxHandler handler);
// Shows `text`, or the pending error when `text` is empty.
qint32 MessageBox(const QString& text = {}, qint32 buttons = 0, const QString& caption = {});
// The answer a box gives when nobody can choose: its default button, never a Yes that the
// default does not name.
qint32 DefaultAnswer(qint32 buttons);
// The answer of a box that closed by itself at its time-out, when nobody chose: the default
// button that the style names (256 the second, 512 the third), else the box's No or Cancel (Abort
// for Abort, Retry and Ignore; OK for a box with OK alone). Never Yes, never OK beside Cancel: a
// kiosk left alone must not agree to anything.
qint32 TimeOutAnswer(qint32 buttons);
// Shows an object's own last error (its `LastError` property when it has one).
void ShowObjectError(const QObject* object);
void MessageBeep(qint32 type = 0);

// RAII form of the exit bracket.
class ExitBlock final {
public:
    ExitBlock() { ExitBlockBegin(); }
    ~ExitBlock() { ExitBlockEnd(); }
    ExitBlock(const ExitBlock&) = delete;
    ExitBlock& operator=(const ExitBlock&) = delete;
};

}  // namespace KxRtxOle::Utility
