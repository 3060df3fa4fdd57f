#pragma once

#include <QString>

namespace KxRtxOle {
class IniStore;
}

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
// Whether a connection string's credentials are "<?>" (the reader is asked), without
// deciphering anything.
bool ConnectionStringAsks(const QString& text);
// A connection string's address with its scheme ("[scheme//]address"), without deciphering.
QString ConnectionStringAddress(const QString& text);

// The registry connection that INI file `ini` gives the program at its start: "URL", else
// "File", of section QREGISTRY; `key` (when given) gets the name of the key it came from.
QString IniConnection(const KxRtxOle::IniStore& ini, QString* key = nullptr);
// Whether the start asks the reader for the credentials of INI file `ini`'s connection: only a
// connection with credentials ("<@>") asks, when "AskPwd" of QREGISTRY (a truth value, 0 when
// missing) is set or the credentials are "<?>". True when AskPwd is no truth value, its text in
// `askText`.
[[nodiscard]] bool IniConnectionAsks(const KxRtxOle::IniStore& ini, bool& asks, QString& askText);
// The registry file that a connection's address ("[file://]path", the scheme in any case, "\"
// taken as "/") names, a relative path from folder `iniFolder` (the INI file's); "" for another
// scheme.
QString RegistryFileOf(const QString& address, const QString& iniFolder);

}  // namespace KxRegSvr
