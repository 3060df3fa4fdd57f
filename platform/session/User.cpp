/*
 * Checks a language choice against the offered codes, and a typed password against the stored
 * hash.
 */
#include "platform/session/User.h"

#include <QCoreApplication>

#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Password.h"

namespace KxRegSvr {

bool User::SetLanguage(const QString& code) {
    const QString wanted = code.trimmed().toUpper();
    // An empty Languages list accepts any code that is not blank. On failure LanguageCode keeps
    // its old value.
    if (wanted.isEmpty() || (!Languages.isEmpty() && !Languages.contains(wanted))) {
        KxRtxOle::Utility::ErrorArgs e;
        e.number = 20018;
        e.source = QStringLiteral("KxRegSvr.User.SetLanguage");
        e.description = QCoreApplication::translate("User", "Lingua non disponibile: %1").arg(code);
        KxRtxOle::Utility::ErrorPush(e);
        return true;
    }
    LanguageCode = wanted;
    return false;
}

bool User::CheckPassword(const QString& typed) const {
    // The member Password hides the scope of the same name here, so the call needs the full
    // qualification.
    return KxRegSvr::Password::Verify(Password, typed);
}

}  // namespace KxRegSvr
