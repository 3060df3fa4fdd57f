#pragma once

#include <QString>

// Keeps secrets out of log files: every log writer passes its text through here first.
namespace LogMask {

// What stands in the log for a secret value; its length tells nothing about the secret.
inline constexpr const char* kMasked = "****";

// The text with the value of every secret-bearing setting replaced by kMasked. A setting is a
// name that holds "PWD", "PASS", "PSW" or "SECRET" (any case, as "/PWD=", "Password:",
// "expPwd =", "\"password\": ") followed by its value: a quoted text up to its closing quote, else
// everything up to the end of the line or tab-separated field, whatever it holds.
QString MaskSecrets(const QString& text);

}  // namespace LogMask
