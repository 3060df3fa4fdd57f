#pragma once

#include <QString>

// A secret read from the standard input: from a terminal without echo, asked for and typed
// twice; from a pipe one line as it comes (for scripts). Secrets are never arguments, so that
// they do not show in the process list or the shell's history.
namespace SecretInput {

// One line; its end of line (and a carriage return before it) removed.
QString ReadLine(bool echo);

// Asks with `prompt` (a text of the context "SecretInput", shown in the locale's language) on
// standard error and reads the secret: twice without echo when
// `fromStdin` is false, once with it. True on failure (the two differ, or it is empty), the
// reason printed on standard error after the program's name.
[[nodiscard]] bool Ask(const char* prompt, bool fromStdin, QString& secret);

}  // namespace SecretInput
