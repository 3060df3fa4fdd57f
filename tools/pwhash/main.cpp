// qr-pwhash: prints the crypto_pwhash string of a password for the registry file.
//
//   qr-pwhash            asks for the password twice (not echoed) and prints its hash
//   qr-pwhash --upper    hashes the upper-cased password (the export password compares
//                        without case)
//   qr-pwhash --stdin    reads one line from the standard input instead (for scripts)
//
// The password is never an argument, so that it does not show in the process list or the
// shell's history.

#include <QString>
#include <cstdio>

#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Password.h"
#include "tools/pwhash/SecretInput.h"

int main(int argc, char* argv[]) {
    bool upper = false;
    bool fromStdin = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--upper")) {
            upper = true;
        } else if (arg == QLatin1String("--stdin")) {
            fromStdin = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs("usage: qr-pwhash [--upper] [--stdin]\n", stdout);
            return 0;
        } else {
            std::fputs("usage: qr-pwhash [--upper] [--stdin]\n", stderr);
            return 2;
        }
    }

    QString password;
    if (SecretInput::Ask("Password", fromStdin, password))
        return 1;
    if (upper)
        password = password.toUpper();

    QString hash;
    if (KxRegSvr::Password::Hash(password, hash)) {
        std::fprintf(stderr, "%s\n", qPrintable(KxRtxOle::Utility::LastErrorDescription()));
        return 1;
    }
    std::printf("%s\n", qPrintable(hash));
    return 0;
}
