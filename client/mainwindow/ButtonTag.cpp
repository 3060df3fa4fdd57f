/*
 * Packs a button's keyboard flag, command and argument into one tag string and takes it apart
 * again. The first comma ends the flag and the first equals sign after it ends the command, so the
 * argument may hold both characters, while a command with an equals sign would be cut there.
 * Failures are recorded and returned as true.
 */
#include "client/mainwindow/ButtonTag.h"

#include <QCoreApplication>
#include <cstdlib>

#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"

namespace {

// The number at the start of `text` as the old Val read it: leading blanks skipped, reading stops
// at the first character that cannot continue it, no number reads as 0.
bool ReadsNonZero(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // When strtod converts nothing, end stays at begin, so a flag such as "abc" reads as zero.
    return end != begin && value != 0;
}

}  // namespace

namespace ButtonTag {

bool SetTagData(QString& Tag, const QString& Cmd, const QString& Arg, qint32 Flag) {
    // Widened to 64 bits before the sign is turned, since the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const qint64 magnitude = Flag < 0 ? -static_cast<qint64>(Flag) : Flag;
    if (magnitude > 32767) {
        const QString source = QStringLiteral("MainFrm.SetTagData");
        Err::Raise(RunTime::ErrOverflow, source,
                   QCoreApplication::translate("ButtonTag", "Overflow"));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    Tag = QString::number(magnitude) + u',' + Cmd + u'=' + Arg;
    return false;
}

bool GetTagData(const QString& Tag, QString& Cmd, QString& Arg, bool KeyboardOnly, bool& KeyFlag) {
    Cmd = Tag;
    if (!Tag.isEmpty()) {
        const qsizetype comma = Tag.indexOf(u',');
        if (comma < 0) {
            const QString source = QStringLiteral("MainFrm.GetTagData");
            Err::Raise(RunTime::ErrInvalidProcedureCall, source,
                       QCoreApplication::translate("ButtonTag",
                                                   "Pulsante senza indicazione di tastiera: ") +
                           Tag);
            DvRtxExtra::ErrorRecord(source);
            return true;
        }
        KeyFlag = ReadsNonZero(Tag.left(comma));
        Cmd = Tag.mid(comma + 1);
        const qsizetype equals = Cmd.indexOf(u'=');
        if (equals >= 0) {
            // The argument is copied before the command is cut: "1,FIND=A=B" gives the argument
            // "A=B" and then the command "FIND".
            Arg = Cmd.mid(equals + 1);
            Cmd.truncate(equals);
        }
    }
    // Just the command is blanked; an argument parsed above stays in Arg.
    if (KeyboardOnly && !KeyFlag)
        Cmd.clear();
    return false;
}

}  // namespace ButtonTag
