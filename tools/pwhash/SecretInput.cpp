/*
 * Reads a secret from standard input, either as one plain line or typed twice at a prompt and
 * compared, and refuses an empty one. Prompts and refusals go to standard error, which leaves
 * standard output to the calling tool's result.
 */
#include "tools/pwhash/SecretInput.h"

#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

namespace SecretInput {

namespace {

// A refusal as every message of the tool: its name first, the text in the locale's language.
void refuse(const char* text) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(QCoreApplication::translate("SecretInput", text)));
}

}  // namespace

QString ReadLine(bool echo) {
    termios saved{};
    // The settings must have been read, since they are what is put back after the line; a pipe has
    // none.
    const bool terminal = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal && !echo) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal && !echo) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter typed was not echoed either, so the line is ended here.
        std::fputs("\n", stderr);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

bool Ask(const char* prompt, bool fromStdin, QString& secret) {
    if (fromStdin) {
        secret = ReadLine(true);
    } else {
        std::fprintf(stderr,
                     "%s: ", qPrintable(QCoreApplication::translate("SecretInput", prompt)));
        secret = ReadLine(false);
        std::fprintf(stderr,
                     "%s: ", qPrintable(QCoreApplication::translate("SecretInput", "Di nuovo")));
        // On a mismatch `secret` still holds the first text, so callers must go by the return
        // value.
        if (ReadLine(false) != secret) {
            refuse(QT_TRANSLATE_NOOP("SecretInput", "I due testi sono diversi."));
            return true;
        }
    }
    // Also catches an input that ends before any text.
    if (secret.isEmpty()) {
        refuse(QT_TRANSLATE_NOOP("SecretInput", "Testo vuoto: rifiutato."));
        return true;
    }
    return false;
}

}  // namespace SecretInput
