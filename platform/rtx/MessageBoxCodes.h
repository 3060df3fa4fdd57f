#pragma once

#include <QtGlobal>

// The codes of Utility::MessageBox and of the pointer shapes, as registries and pages give them.
inline constexpr qint32 kBoxYesNo = 4;
inline constexpr qint32 kBoxQuestion = 32;
inline constexpr qint32 kStyleExclamation = 48;
inline constexpr qint32 kStyleInformation = 64;
inline constexpr qint32 kBoxSecondDefault = 256;
inline constexpr qint32 kAnswerNo = 7;
inline constexpr qint32 kPointerHourglass = 11;
