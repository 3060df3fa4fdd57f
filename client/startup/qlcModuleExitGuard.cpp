#include "client/startup/qlcModuleExitGuard.h"

#include <QCoreApplication>

#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleStart.h"
#include "common/RunTime.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {
constexpr qint32 kAnswerOk = 1;
constexpr qint32 kWindowFlagConfirmExit = 0x10;
constexpr qint32 kMessageWrongPassword = 20023;
}  // namespace

bool ExitGuard(qlcGlobals& globals, const std::function<void()>& unloadForm, bool unloadIt) {
    // The guard never leaves an error of its own behind: whatever it meets, it goes on.
    const KxRtxOle::Utility::ExitBlock ignored;
    KxRegSvr::Registry* registry = globals.Registry;
    // With no session the options cannot be read: the password is asked, and no typed text
    // can match. A program that closes by itself asks nobody: nobody is there to type it.
    const bool withoutPassword =
        globals.ExitUnattended || (registry != nullptr && registry->Config().ExitWithoutPassword);

    if (!withoutPassword) {
        QString typed;
        if (InputString(
                globals,
                QCoreApplication::translate("qlcModule", "Introdurre la password di uscita:"),
                typed, RunTime::BoxOkCancelQuestion, true) != kAnswerOk)
            return true;
        // A profile without an exit password lets an empty entry through.
        const bool right =
            registry != nullptr && (registry->Config().ExitPassword.isEmpty()
                                        ? typed.isEmpty()
                                        : registry->Config().CheckExitPassword(typed));
        if (!right) {
            const QString text =
                registry != nullptr ? registry->MessageText(kMessageWrongPassword, {}) : QString();
            (void)DispMessage(globals, text, RunTime::BoxExclamation, {});
            return true;
        }
        if (globals.Settings != nullptr)
            (void)KxRtxOle::Utility::SaveSetting(QLatin1String(kIniSection),
                                                 QStringLiteral("Logged"), QStringLiteral("False"),
                                                 *globals.Settings);
    } else if (!globals.ExitUnattended &&
               (registry->Config().WindowFlags & kWindowFlagConfirmExit) != 0) {
        if (DispMessage(globals,
                        modAppMsg::AppMessage(registry, QStringLiteral("10003=CLI SHUTDOWN")),
                        RunTime::BoxYesNoQuestionDefaultNo, {}) == kAnswerNo)
            return true;
    }

    if (unloadIt && unloadForm)
        unloadForm();
    return false;
}

}  // namespace qlcModule
