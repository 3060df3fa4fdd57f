#pragma once

#include <QString>

// The text on every toolbar button and view pop-up menu entry: keyboard flag, ",", command, "=",
// argument ("1,BACK=", "0,QUERY=FORM1"). The argument may hold commas and equals signs itself.
namespace ButtonTag {

// Tag := |Flag| in decimal, ",", Cmd, "=", Arg. True (error recorded "MainFrm.SetTagData", Tag
// unchanged) when |Flag| does not fit 16 bits.
[[nodiscard]] bool SetTagData(QString& Tag, const QString& Cmd, const QString& Arg, qint32 Flag);

// Takes a tag apart. An empty tag gives an empty command and leaves Arg and KeyFlag alone; a tag
// without "=" leaves Arg alone. With KeyboardOnly a button the keyboard may not run gives an empty
// command. A non-empty tag without a comma is malformed: Cmd holds the whole tag, the rest is
// left alone and the result is true (recorded "MainFrm.GetTagData").
[[nodiscard]] bool GetTagData(const QString& Tag, QString& Cmd, QString& Arg, bool KeyboardOnly,
                              bool& KeyFlag);

}  // namespace ButtonTag
