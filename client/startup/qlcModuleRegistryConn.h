#pragma once

#include <QString>

struct qlcGlobals;

// The registry connection string of the INI file ("URL", else "File", of section "QREGISTRY"):
// "[scheme//][credentials<@>]address", the credentials "<?>" (ask the reader) or
// "user[,password]" where a part that begins with "<*>" is enciphered (CredentialEncode).
namespace qlcModule {

// What the start reads from a connection string.
struct RegistryConnection {
    bool HasCredentials = false;  // the string holds "<@>"
    bool Ask = false;             // the credentials are "<?>"
    QString UserName;             // deciphered; empty with Ask
    QString Url;                  // the scheme with its "//" followed by the address
    bool UserUnreadable = false;  // an enciphered user name that cannot be deciphered
};

// Splits a connection string. Never fails: an enciphered user name that cannot be deciphered
// leaves UserName empty, sets UserUnreadable and leaves the reason as the pending error.
RegistryConnection RegistryConnectionParse(const QString& text);

// The string written back: scheme, "<*>", the enciphered user name, ",<*>", the enciphered
// password, "<@>", address. True (pending error) when enciphering fails; `text` is then empty.
[[nodiscard]] bool RegistryConnectionCompose(const QString& userName, const QString& password,
                                             const QString& url, QString& text);

// The second half of ClientStartIniProcs: when the connection string asks for credentials, or
// "AskPwd" says they are always asked, shows frmLogin and writes the string back with the
// entered credentials enciphered. 0 go on, -1 failure (also a cancelled dialog; recorded).
[[nodiscard]] qint32 ClientStartRegistryConn(qlcGlobals& g);

}  // namespace qlcModule
