#include "tools/pwhash/SecretInput.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace SecretInput {

QString ReadLine(bool echo) {
    termios saved{};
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
        std::fprintf(stderr, "%s: ", prompt);
        secret = ReadLine(false);
        std::fputs("Again: ", stderr);
        if (ReadLine(false) != secret) {
            std::fputs("The two differ.\n", stderr);
            return true;
        }
    }
    if (secret.isEmpty()) {
        std::fputs("Empty text refused.\n", stderr);
        return true;
    }
    return false;
}

}  // namespace SecretInput
