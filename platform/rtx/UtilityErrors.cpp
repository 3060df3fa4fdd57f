/*
 * Keeps one pending error for each thread and works out which button a message box answers when
 * nobody presses one. ErrorPush records a new error or adds to the pending one, and the LastError
 * readers, LastErrorText and RaiseLastError work from that record until it is replaced or cleared.
 * ExitBlockBegin and ExitBlockEnd save and restore it around a clean-up and belong in pairs.
 * MessageBox tries the page's repeat check first, then the installed handler, then the standard
 * error stream.
 */
#include "platform/rtx/UtilityErrors.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <cstring>
#include <iostream>
#include <vector>

#include "platform/rtx/Err.h"
#include "platform/rtx/PageCallScope.h"

namespace KxRtxOle::Utility {
namespace {

struct PendingError {
    ErrorInfo error;
    QStringList trail;
};

struct ErrorState {
    PendingError pending;
    std::vector<std::pair<PendingError, ErrorInfo>> brackets;
    MessageBoxHandler messageBox;
};

ErrorState& state() {
    // An error recorded on one thread is not seen on another, and a handler set through
    // SetMessageBoxHandler serves the thread that set it.
    thread_local ErrorState s;
    return s;
}

constexpr qint32 kPassThroughFlags = 4 | 8;

}  // namespace

void ErrorPush(const ErrorArgs& args) {
    PendingError& p = state().pending;
    if ((args.flags & kPassThroughFlags) && !args.number.has_value()) {
        // A caller reporting a callee's failure: the error stays, the trail grows.
        if (args.source && !args.source->isEmpty())
            p.trail.append(*args.source);
        // A description given with a pass-through replaces the recorded one, while the number,
        // source and line of the first failure stay.
        if (args.description && !args.description->isEmpty())
            p.error.description = *args.description;
        return;
    }
    ErrorInfo e;
    e.number = args.number.value_or(0);
    e.source = args.source.value_or(QString());
    e.description = args.description.value_or(QString());
    e.helpFile = args.helpFile.value_or(QString());
    e.helpContext = args.helpContext.value_or(QString());
    e.dllError = args.dllError.value_or(0);
    e.flags = args.flags;
    e.extra = args.extra;
    e.line = args.line.value_or(0);
    p.error = std::move(e);
    // The old trail tells who passed on the error just replaced, so it must not survive into the
    // new one.
    p.trail.clear();
}

ErrorInfo LastError() {
    return state().pending.error;
}

qint32 LastErrorNumber() {
    return state().pending.error.number;
}

qint32 LastErrorNumberInto(qint32& number) {
    number = state().pending.error.number;
    return number;
}

QString LastErrorSource() {
    return state().pending.error.source;
}

QString LastErrorDescription() {
    return state().pending.error.description;
}

qint32 LastErrorLine() {
    return state().pending.error.line;
}

QStringList LastErrorTrail() {
    return state().pending.trail;
}

QString LastErrorText() {
    const PendingError& p = state().pending;
    // The reader's language: the number and the source stay as they are.
    QString text = QCoreApplication::translate("Utility", "Errore %1: %2")
                       .arg(p.error.number)
                       .arg(p.error.description);
    if (!p.error.source.isEmpty())
        text += QStringLiteral("\r\nS=") + p.error.source;
    if (!p.trail.isEmpty())
        text += QStringLiteral(" < ") + p.trail.join(QStringLiteral(" < "));
    return text;
}

void ErrorClear() {
    state().pending = PendingError{};
}

void RaiseLastError() {
    ErrorInfo e = state().pending.error;
    if (e.number == 0)
        e.number = 20000;
    Err::Raise(e);
}

void ExitBlockBegin() {
    ErrorState& s = state();
    // The pending error and the error being handled are saved together, since a clean-up can
    // change both.
    s.brackets.emplace_back(s.pending, Err::Current());
}

void ExitBlockEnd() {
    ErrorState& s = state();
    if (s.brackets.empty())
        return;
    s.pending = std::move(s.brackets.back().first);
    Err::Raise(s.brackets.back().second);
    // Popped last, because the raise above still reads the saved error out of the bracket.
    s.brackets.pop_back();
}

QString SystemErrorText(qint32 code) {
    if (code == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(code));
}

qint32 DefaultAnswer(qint32 buttons) {
    const qint32 set = buttons & 0x0F;
    // 0x103 gives set 3 and index 1, so the row {6, 7, 2} answers 7. An index past the row's end,
    // such as 2 for set 4, falls back to the first button.
    const qint32 defaultIndex = (buttons & 0x300) >> 8;  // 0, 1, 2 for the first, second, third
    static const std::vector<std::vector<qint32>> answers = {
        {1},        // OK
        {1, 2},     // OK, Cancel
        {3, 4, 5},  // Abort, Retry, Ignore
        {6, 7, 2},  // Yes, No, Cancel
        {6, 7},     // Yes, No
        {4, 2},     // Retry, Cancel
    };
    if (set < 0 || set >= static_cast<qint32>(answers.size()))
        return 1;
    const auto& row = answers[static_cast<size_t>(set)];
    if (defaultIndex < static_cast<qint32>(row.size()))
        return row[static_cast<size_t>(defaultIndex)];
    return row.front();
}

qint32 TimeOutAnswer(qint32 buttons) {
    constexpr qint32 kOk = 1, kCancel = 2, kAbort = 3, kNo = 7;
    const qint32 set = buttons & 0x0F;
    // Only a default the style names explicitly counts: the second or third button is never Yes
    // nor OK, and an implicit first button would be.
    if ((buttons & 0x300) != 0 && set >= 1 && set <= 5) {
        // 260 (set 4, second button) gives 7, which is taken. 513 names a third button that set 1
        // lacks, so DefaultAnswer falls back to 1; that is refused here and the switch below
        // answers 2.
        const qint32 chosen = DefaultAnswer(buttons);
        if (chosen != 6 && chosen != kOk)
            return chosen;
    }
    switch (set) {
        case 0:
            return kOk;
        case 2:
            return kAbort;
        case 4:
            return kNo;
        default:
            return kCancel;
    }
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    state().messageBox = std::move(handler);
}

qint32 MessageBox(const QString& text, qint32 buttons, const QString& caption) {
    const QString shown = text.isEmpty() ? LastErrorText() : text;
    // A page's call that fails the same way again is answered without a box: the log has it, and
    // the script its failure.
    if (PageBoxes* page = PageCallScope::Current()) {
        // A numbered error is recognised by number and source, so a repeat with another
        // description still counts as the same failure.
        const qint32 number = LastErrorNumber();
        const QString key = number != 0
                                ? QString::number(number) + QLatin1Char('\n') + LastErrorSource()
                                : caption + QLatin1Char('\n') + shown;
        if (!page->FirstTime(key))
            return TimeOutAnswer(buttons);
    }
    if (state().messageBox)
        return state().messageBox(shown, buttons, caption);
    std::cerr << (caption.isEmpty() ? "" : caption.toStdString() + ": ") << shown.toStdString()
              << std::endl;
    return DefaultAnswer(buttons);
}

void ShowObjectError(const QObject* object) {
    if (object == nullptr)
        return;
    const QVariant last = object->property("LastError");
    // Without the property, or with an empty one, the text is empty and MessageBox shows the
    // pending error instead.
    MessageBox(last.isValid() ? last.toString() : QString(), 16);
}

void MessageBeep(qint32) {}

}  // namespace KxRtxOle::Utility
