#pragma once

#include <QString>

namespace KxRtxOle {
class IniStore;
}

// Enciphered credentials for connection strings kept in INI files (see docs/formats.md
// "Enciphered credentials"). The key is a random 32-byte file readable by its owner alone; the
// enciphered text uses only letters, digits, '-', '_' and ':', so it never holds the "<@>",
// "<*>", "," or "//" that the connection string is split on.
namespace KxRtxOle::Utility {

// The size of a key file, in bytes.
constexpr qint64 kCredentialKeyBytes = 32;

// The key file; `\` is accepted as a separator. Empty restores the default, "qrove.key" in the
// user's own folder (UserFolder). The program's start sets its own (qlcModule::ClientStart).
void SetCredentialKeyFile(const QString& path);
QString CredentialKeyFile();
// The site's key that INI file `ini` names for the credentials it keeps ("KeyFile" of section
// QREGISTRY; a name without its folder lies beside the INI file, as its registry file does), or
// "" when it names none.
QString CredentialKeyFileNamedBy(const IniStore& ini);
// The same, a name without its folder taken from folder `iniFolder` (where the INI file is to lie).
QString CredentialKeyFileNamedBy(const IniStore& ini, const QString& iniFolder);

// Enciphers `plain` into `out` (the two may be the same variable), creating the key file with
// rights 0600 when it does not exist. Returns true when it failed (`out` is then empty).
[[nodiscard]] bool CredentialEncode(const QString& plain, QString& out);
// Deciphers a text that CredentialEncode made into `plain` (the two may be the same variable).
// Returns true when it failed: no key file or one with loose rights, a text that is damaged or
// was made with another key (`plain` is then empty).
[[nodiscard]] bool CredentialDecode(const QString& text, QString& plain);

}  // namespace KxRtxOle::Utility
