#pragma once

#include <QString>

#include "platform/session/ConnectionString.h"

struct qlcGlobals;

// The registry connection string of the INI file is read by the session library's parser
// (KxRegSvr::ConnectionStringParse); the start-up writes it back with the credentials entered.
namespace qlcModule {

// The string written back: scheme, "<*>", the enciphered user name, ",<*>", the enciphered
// password, "<@>", address. True (pending error) when enciphering fails; `text` is then empty.
[[nodiscard]] bool RegistryConnectionCompose(const QString& userName, const QString& password,
                                             const QString& url, QString& text);

// The second half of ClientStartIniProcs: when the connection string asks for credentials, or
// "AskPwd" says they are always asked, shows frmLogin and composes the string with the entered
// credentials enciphered; g.RegistryLoginAsked tells whether it did. The string is handed to the
// logon in place of the INI file's and kept in g.RegistryConnPending: ClientStartRegistryKeep
// writes it once the logon has succeeded. `refusal`, when not empty, is what the dialog says
// instead of its usual request (the logon refused the last entry). 0 go on, -1 failure (also a
// cancelled dialog; recorded).
[[nodiscard]] qint32 ClientStartRegistryConn(qlcGlobals& g, const QString& refusal = {});
// After a successful logon: writes the string the login dialog composed into its INI key and
// forgets it. Nothing to write is no failure; true on failure (recorded).
[[nodiscard]] bool ClientStartRegistryKeep(qlcGlobals& g);
// After a start that ended without a session: forgets what the login dialog composed, so that
// nothing the reader typed reaches the INI file or the next logon.
void ClientStartRegistryForget(qlcGlobals& g);

}  // namespace qlcModule
