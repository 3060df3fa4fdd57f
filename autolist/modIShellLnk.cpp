/*
 * Wraps ShellLink's reader, turning its failure into a recorded error and cutting the texts it
 * returns.
 */
#include "autolist/modIShellLnk.h"

#include "autolist/ShellLink.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityText.h"

namespace modIShellLnk {

bool GetLinkInfo(const QString& shortcut, QString& target, QString& name, QString& comment,
                 QString& iconFile, qint32& iconIndex, qint32& showCommand) {
    const QString source = QStringLiteral("modIShellLnk.GetLinkInfo");
    const ShellLink reader;
    if (!reader.Read(shortcut, target, name, comment, iconFile, iconIndex, showCommand)) {
        // Raised before ErrorRecord, which is given only the source and not the error text.
        Err::Raise(20000, source, QStringLiteral("ShellLink Error"));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    // Runs only after a successful read; on failure the texts are not cut.
    target = KxRtxOle::Utility::TextToNul(target);
    name = KxRtxOle::Utility::TextToNul(name);
    comment = KxRtxOle::Utility::TextToNul(comment);
    iconFile = KxRtxOle::Utility::TextToNul(iconFile);
    return false;
}

}  // namespace modIShellLnk
