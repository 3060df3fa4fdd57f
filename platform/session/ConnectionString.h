#pragma once

#include <QString>

// The registry connection string of the INI file ("URL", else "File", of section "QREGISTRY"):
// "[scheme//][credentials<@>]address", the credentials "<?>" (ask the reader) or
// "user[,password]" where a part that begins with "<*>" is enciphered (CredentialEncode).
namespace KxRegSvr {

inline constexpr const char* kConnectionAt = "<@>";
inline constexpr const char* kConnectionAsk = "<?>";
inline constexpr const char* kConnectionEnciphered = "<*>";
inline constexpr const char* kConnectionScheme = "//";

struct ConnectionString final {
    bool HasCredentials = false;      // the string holds "<@>"
    bool Ask = false;                 // the credentials are "<?>"
    QString UserName;                 // deciphered; empty with Ask
    QString Password;                 // deciphered; empty with Ask
    QString Url;                      // the scheme with its "//" followed by the address
    bool UserUnreadable = false;      // an enciphered user name that cannot be deciphered
    bool PasswordUnreadable = false;  // an enciphered password that cannot be deciphered
};

// Splits a connection string. Never fails: an enciphered part that cannot be deciphered is left
// empty, its flag set and the reason left as the pending error.
ConnectionString ConnectionStringParse(const QString& text);

}  // namespace KxRegSvr
