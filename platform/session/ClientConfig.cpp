/*
 * Checks typed passwords, each member passing its own stored hash to Password::Verify.
 */
#include "platform/session/ClientConfig.h"

#include "platform/session/Password.h"

namespace KxRegSvr {

bool ClientConfig::CheckExitPassword(const QString& typed) const {
    return Password::Verify(ExitPassword, typed);
}

bool ClientConfig::CheckAdminPassword(const QString& typed) const {
    return Password::Verify(AdminPassword, typed);
}

bool ClientConfig::CheckExportPassword(const QString& typed) const {
    // "abc" is tested as "ABC", the form that was hashed.
    return Password::Verify(ExportPassword, typed.toUpper());
}

}  // namespace KxRegSvr
