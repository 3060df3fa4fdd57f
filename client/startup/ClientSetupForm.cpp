/*
 * Moves the start-up settings between the INI section, the form and the logon. Read fills the form
 * from the file, Keep copies its values into the logon's settings as text, and Save later writes
 * those settings out without needing the form.
 */
#include "client/startup/ClientSetupForm.h"

#include <algorithm>

#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/Logon.h"

namespace {

// Read and Keep share these keys, so what is saved is found again.
const QString kIsShell = QStringLiteral("IsShell");
const QString kShutCount = QStringLiteral("ShutCount");
const QString kFirstRun = QStringLiteral("FirstRun");

}  // namespace

void ClientSetupForm::Read(const QString& iniFile, const QString& section) {
    const KxRtxOle::IniStore store(iniFile);
    const auto text = [&](const QString& key, const char* fallback) {
        return KxRtxOle::Utility::GetSetting(section, key, QLatin1String(fallback), store);
    };
    *this = ClientSetupForm{};
    // Reused for both numbers, so it counts only after a successful parse. An IsShell of 40000 is
    // dropped and stays 0, whereas a ShutCount of 45 becomes 30.
    qint32 number = 0;
    if (KxRtxOle::Utility::TextToLong(text(kIsShell, "0"), number) && number >= 0 &&
        number <= kIsShellMax)
        IsShell = number;
    if (KxRtxOle::Utility::TextToLong(text(kShutCount, "0"), number))
        ShutCount = std::clamp(number, 0, kShutCountMax);
    bool flag = false;
    if (KxRtxOle::Utility::TextToBoolean(text(kFirstRun, "0"), flag))
        FirstRun = flag;
}

void ClientSetupForm::Keep(KxRegSvr::Logon& logon) const {
    logon.Settings.insert(kIsShell, QString::number(IsShell));
    logon.Settings.insert(kShutCount, QString::number(ShutCount));
    // Written as the program writes its flags, a truth word.
    logon.Settings.insert(kFirstRun, FirstRun ? QStringLiteral("True") : QStringLiteral("False"));
}

bool ClientSetupForm::Save(const KxRegSvr::Logon& logon, const QString& iniFile,
                           const QString& section) {
    KxRtxOle::IniStore store(iniFile);
    // Writes every setting the logon holds, not just the form's three, and stops at the first
    // failure.
    for (auto it = logon.Settings.cbegin(); it != logon.Settings.cend(); ++it) {
        // The store leaves its error pending for the caller.
        if (KxRtxOle::Utility::SaveSetting(section, it.key(), it.value(), store))
            return true;
    }
    return false;
}
