// The Desktop tab: the users' desktop shortcut folders under the program-files folder, shown
// read-only.
#include <QDir>
#include <QVariant>
#include <exception>

#include "autolist/frmMain.h"
#include "autolist/modIShellLnk.h"
#include "autolist/sections/AutoRunSections.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityRegistry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

const char* const kDesktopFolder = "Kolvern/DESKTOP/";
// Shortcuts of this desktop: desktop entry files.
const char* const kShortcutPattern = "*.desktop";

}  // namespace

bool frmMain::DesktopFolder(QString& folder) const {
    QVariant value;
    QString programFiles;
    // The key constant is joined directly to section names elsewhere, so it ends in a separator;
    // that last character is cut off here because the value lies in the key itself.
    if (!Utility::RegistryReadValue(AutoRunSections::kWindowsKey.chopped(1),
                                    QStringLiteral("ProgramFilesDir"), value))
        programFiles = value.toString();
    // Without the value the configured folder serves; the registry of this desktop need not
    // have one.
    if (programFiles.isEmpty())
        programFiles = config_.ProgramFilesDir;
    // The output is left untouched, and a pending error stays so that the callers' box without
    // arguments can show it.
    if (programFiles.isEmpty())
        return true;
    // A missing registry value is no failure once a folder is known, so any error the read left
    // behind is dropped before a later box could show it.
    Utility::ErrorClear();
    folder =
        Utility::AddBackslash(Utility::PathConvert(programFiles)) + QLatin1String(kDesktopFolder);
    return false;
}

bool frmMain::LoadDesktopIcons() {
    try {
        userFolders_.clear();
        userFolderSelected_ = 0;
        shortcuts_.clear();
        QString folder;
        if (DesktopFolder(folder)) {
            (void)Utility::MessageBox();
            return true;
        }
        // A folder that does not exist gives an empty list, so a system without shortcut folders
        // is no error. The filter takes files as well as folders.
        const QStringList names = QDir(folder).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            // The filter lets hidden entries through, but names with a leading dot are left out
            // here.
            if (!name.startsWith(u'.'))
                userFolders_.append(name);
        }
        return false;
    } catch (const std::exception& e) {
        Err::Raise(20000, QStringLiteral("frmMain.LoadDesktopIcons"),
                   QString::fromLocal8Bit(e.what()));
    }
    Recorded("LoadDesktopIcons", true);
    return true;
}

void frmMain::lvwDesk_Click(qint32 index, qint32 row) {
    if (index != 0)
        return;
    // A row outside the list becomes 0, and PopulateDeskIcons then just empties the shortcuts.
    userFolderSelected_ = row >= 1 && row <= userFolders_.size() ? row : 0;
    (void)PopulateDeskIcons();
}

bool frmMain::PopulateDeskIcons() {
    try {
        // Emptied before anything can fail, so the shortcuts of the folder chosen before are never
        // shown under the new one.
        shortcuts_.clear();
        if (userFolderSelected_ < 1)
            return false;
        QString folder;
        if (DesktopFolder(folder)) {
            (void)Utility::MessageBox();
            return true;
        }
        folder += userFolders_.at(userFolderSelected_ - 1) + u'/';
        const QStringList files =
            QDir(folder).entryList({QLatin1String(kShortcutPattern)}, QDir::Files | QDir::Hidden,
                                   QDir::Name | QDir::IgnoreCase);
        for (const QString& file : files) {
            DeskShortcut shortcut;
            const qsizetype dot = file.lastIndexOf(u'.');
            // Only the last extension goes: "Mail.v2.desktop" is listed as "Mail.v2". The name and
            // comment read from the file below are not used.
            shortcut.Name = dot < 0 ? file : file.left(dot);
            QString name;
            QString comment;
            qint32 show = 0;
            // One that cannot be read is still listed, under its name, with the program's icon.
            shortcut.Read =
                !modIShellLnk::GetLinkInfo(folder + file, shortcut.Target, name, comment,
                                           shortcut.IconFile, shortcut.IconIndex, show);
            // A shortcut that names no icon takes its program's path instead, so the view can look
            // for the icon there.
            if (shortcut.Read && shortcut.IconFile.isEmpty())
                shortcut.IconFile = shortcut.Target;
            shortcuts_.append(shortcut);
        }
        return false;
    } catch (const std::exception& e) {
        // Raised before Recorded, which shows the pending error. Shortcuts added before the
        // exception stay in the list.
        Err::Raise(20000, QStringLiteral("frmMain.PopulateDeskIcons"),
                   QString::fromLocal8Bit(e.what()));
    }
    Recorded("PopulateDeskIcons", true);
    return true;
}
