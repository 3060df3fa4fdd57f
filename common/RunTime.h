#pragma once

#include <QtGlobal>

// The run-time's numbers that the whole program shares: error numbers it raises itself, the
// screen's mouse pointers and the styles of message boxes (buttons + icon + default button).
namespace RunTime {

// Error numbers.
inline constexpr qint32 ErrInvalidProcedureCall = 5;  // an argument the procedure cannot take
inline constexpr qint32 ErrOverflow = 6;              // a number too large for its type
inline constexpr qint32 ErrDivisionByZero = 11;       // a size or count that divides is 0
inline constexpr qint32 ErrObjectNotSet = 91;         // an object the procedure needs is missing

// Mouse pointers, as the screen's pointer setter takes them.
inline constexpr qint32 PointerDefault = 0;
inline constexpr qint32 PointerArrow = 1;
inline constexpr qint32 PointerHourglass = 11;

// Message-box styles: buttons, icon and default button added together.
inline constexpr qint32 BoxOkOnly = 0;
inline constexpr qint32 BoxOkCancel = 1;
inline constexpr qint32 BoxYesNo = 4;
inline constexpr qint32 BoxQuestion = 32;
inline constexpr qint32 BoxExclamation = 48;
inline constexpr qint32 BoxDefaultButton2 = 256;
inline constexpr qint32 BoxOkCancelQuestion = BoxOkCancel + BoxQuestion;                   // 33
inline constexpr qint32 BoxYesNoQuestion = BoxYesNo + BoxQuestion;                         // 36
inline constexpr qint32 BoxYesNoQuestionDefaultNo = BoxYesNoQuestion + BoxDefaultButton2;  // 292

}  // namespace RunTime
