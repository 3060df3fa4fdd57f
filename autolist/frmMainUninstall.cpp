// The Uninstall tab: the uninstall entries that the registry lists, their uninstallers and the
// removal of stale entries.
#include <QProcess>
#include <QVariant>
#include <exception>

#include "autolist/frmMain.h"
#include "autolist/sections/AutoRunSections.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityRegistry.h"
#include "platform/rtx/UtilitySystem.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// kWindowsKey already ends in a backslash, so the name follows directly.
const QString kUninstallKey = AutoRunSections::kWindowsKey + QStringLiteral("Uninstall");

constexpr qint32 kShowMinimised = 2;

}  // namespace

// Rows count from 1 and 0 means none. Out-of-range rows become 0, which keeps the
// `at(uninstallSelected_ - 1)` calls below within the list.
void frmMain::SelectUninstall(qint32 row) {
    uninstallSelected_ = row >= 1 && row <= uninstall_.size() ? row : 0;
}

// True means failure, as with the registry calls it uses. The old rows go first, so a failed
// listing leaves an empty list, not stale rows.
bool frmMain::LoadUnstKeys() {
    try {
        uninstall_.clear();
        uninstallSelected_ = 0;
        QStringList keys;
        if (Utility::RegistryListKeys(kUninstallKey, keys)) {
            // A desktop with nothing to uninstall has no such key: an empty list.
            if (AutoRunSections::DllCodeOf(Utility::LastErrorDescription()) ==
                AutoRunSections::kKeyMissing) {
                // The missing key counts as success here, so its pending error must not stay
                // behind for later code to report.
                Utility::ErrorClear();
                return false;
            }
            (void)Utility::MessageBox();
            return true;
        }
        // A key without a readable DisplayName is left out. One whose command can't be read is
        // still listed with an empty command: it can be deleted, but UninstItemUninstall does
        // nothing for it.
        for (const QString& key : keys) {
            const QString path = kUninstallKey + u'\\' + key;
            QVariant name;
            if (Utility::RegistryReadValue(path, QStringLiteral("DisplayName"), name))
                continue;
            // The command is run as it stands: read only from a registry file that no one but
            // its owner may change.
            QVariant command;
            UninstallRow row{key, name.toString(), QString()};
            if (!Utility::RegistryReadValue(path, QStringLiteral("UninstallString"), command,
                                            WinReg::HKEY_LOCAL_MACHINE, true))
                row.Command = command.toString();
            uninstall_.append(row);
        }
        if (!uninstall_.isEmpty())
            uninstallSelected_ = 1;
        return false;
    } catch (const std::exception& e) {
        Err::Raise(20000, QStringLiteral("frmMain.LoadUnstKeys"), QString::fromLocal8Bit(e.what()));
    }
    // Reached only after the catch, since each path through the try block returns.
    Recorded("LoadUnstKeys", true);
    return true;
}

void frmMain::UninstItemUninstall() {
    if (uninstallSelected_ < 1) {
        Utility::MessageBeep();
        return;
    }
    const QString command = uninstall_.at(uninstallSelected_ - 1).Command.trimmed();
    if (command.isEmpty())
        return;
    // The program and its arguments stay apart; no shell reads the command.
    QStringList words = QProcess::splitCommand(command);
    // takeFirst below needs at least one word.
    if (words.isEmpty()) {
        ErrorBox(QStringLiteral("Comando di disinstallazione non valido: %1").arg(command), 5,
                 "UninstItemUninstall");
        return;
    }
    // For `"/opt/my app/remove" -x` the program is `/opt/my app/remove` and the one argument is
    // `-x`.
    const QString program = words.takeFirst();
    Utility::RunOptions options;
    // The uninstaller may still be running when this returns, so the row stays in the list.
    options.noWait = true;
    options.windowStyle = kShowMinimised;
    if (Utility::RunProgram(program, words, options))
        ErrorBox(Utility::LastErrorDescription(), Utility::LastErrorNumber(),
                 "UninstItemUninstall");
}

// Removes only the registry key and its row; the uninstall command is not run.
void frmMain::UninstItemDelete() {
    if (uninstallSelected_ < 1) {
        Utility::MessageBeep();
        return;
    }
    const UninstallRow row = uninstall_.at(uninstallSelected_ - 1);
    // "No" is the default button, so pressing Enter at once keeps the entry.
    const qint32 answer = Utility::MessageBox(
        QStringLiteral("Confermi la rimozione di %1 dal registry?").arg(row.DisplayName),
        kBoxYesNo | kBoxQuestion | kBoxSecondDefault);
    if (answer == kAnswerNo)
        return;
    // The registry comes first: if the key can't be deleted, the row stays and still matches it.
    if (Utility::RegistryDeleteKey(kUninstallKey + u'\\' + row.Key)) {
        (void)Utility::MessageBox();
        return;
    }
    uninstall_.removeAt(uninstallSelected_ - 1);
    // Deleting row 3 of 3 selects min(3, 2) = 2; deleting the only row selects 0, none.
    SelectUninstall(std::min<qint32>(uninstallSelected_, static_cast<qint32>(uninstall_.size())));
}
