// qr-pwhash: prints the crypto_pwhash string of a password for the registry file.
//
//   qr-pwhash            asks for the password twice (not echoed) and prints its hash
//   qr-pwhash --upper    hashes the upper-cased password (the export password compares
//                        without case)
//   qr-pwhash --stdin    reads one line from the standard input instead (for scripts)
//
// The password is never an argument, so that it does not show in the process list or the
// shell's history.

#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Password.h"
#include "platform/session/Registry.h"
#include "platform/ui/UiLanguage.h"
#include "tools/pwhash/SecretInput.h"

namespace {

constexpr char kUsage[] = "Usage: qr-pwhash [--upper] [--stdin]\n";

constexpr char kHelp[] =
    "Prints the password hash (Argon2id) that a user's \"Password\" member of the registry file\n"
    "holds. The password is asked for twice at the terminal (not echoed), never taken as an\n"
    "argument, so that it shows neither in the process list nor in the shell's history.\n"
    "\n"
    "Options:\n"
    "  --upper    hashes the password in capitals: the export password is compared without\n"
    "             regard to case\n"
    "  --stdin    reads one line from the standard input instead (for scripts)\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Example: echo lettore | qr-pwhash --stdin\n"
    "\n"
    "Exit status 0, 1 when no password was given or it cannot be hashed (the reason on standard\n"
    "error), 2 for a wrong command line.\n";

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Why a password cannot be hashed is told in the locale's language.
    (void)UiLanguage::Use(KxRegSvr::Registry::LocaleTextLanguage());
    bool upper = false;
    bool fromStdin = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--upper")) {
            upper = true;
        } else if (arg == QLatin1String("--stdin")) {
            fromStdin = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == QLatin1String("--version") || arg == QLatin1String("-V")) {
            std::puts("qr-pwhash " QR_PRODUCT_VERSION);
            return 0;
        } else {
            std::fputs(kUsage, stderr);
            std::fputs("Try 'qr-pwhash --help' for more information.\n", stderr);
            return 2;
        }
    }

    QString password;
    if (SecretInput::Ask(QT_TRANSLATE_NOOP("SecretInput", "Password"), fromStdin, password))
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
