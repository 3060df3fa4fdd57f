// qr-credential: enciphers credentials for the connection strings of INI files ("<*>", see
// docs/formats.md "Enciphered credentials"), with the key file the program or server reads.
//
//   qr-credential --key-file FILE                asks for a text twice (not echoed), prints
//                                                "<*>" and its enciphered form
//   qr-credential --key-file FILE --user NAME REGISTRY
//                                                asks for NAME's password and prints the line
//                                                "File=<*>…,<*>…<@>REGISTRY" for section
//                                                QREGISTRY
//   ... --stdin                                  reads one line from the standard input instead
//
// The key file is made (rights 0600) when it does not exist. The password is never an
// argument, so that it does not show in the process list or the shell's history.

#include <QString>
#include <QStringList>
#include <cstdio>

#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "tools/pwhash/SecretInput.h"

namespace {

int usage() {
    std::fputs("usage: qr-credential --key-file FILE [--stdin] [--user NAME REGISTRY]\n", stderr);
    return 2;
}

// "<*>" and the enciphered form of `plain`; true on failure, the reason printed.
bool encipher(const QString& plain, QString& out) {
    if (KxRtxOle::Utility::CredentialEncode(plain, out)) {
        std::fprintf(stderr, "qr-credential: %s\n",
                     qPrintable(KxRtxOle::Utility::LastErrorDescription()));
        return true;
    }
    out.prepend(QStringLiteral("<*>"));
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    QString keyFile;
    QString user;
    QString registry;
    bool fromStdin = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--stdin")) {
            fromStdin = true;
        } else if (arg == QLatin1String("--key-file") && i + 1 < argc) {
            keyFile = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--user") && i + 2 < argc) {
            user = QString::fromLocal8Bit(argv[++i]);
            registry = QString::fromLocal8Bit(argv[++i]);
        } else {
            return usage();
        }
    }
    if (keyFile.isEmpty())
        return usage();
    KxRtxOle::Utility::SetCredentialKeyFile(keyFile);

    QString secret;
    if (SecretInput::Ask(user.isEmpty() ? "Text" : "Password", fromStdin, secret))
        return 1;
    QString enciphered;
    if (encipher(secret, enciphered))
        return 1;
    if (user.isEmpty()) {
        std::printf("%s\n", qPrintable(enciphered));
        return 0;
    }
    QString name;
    if (encipher(user, name))
        return 1;
    std::printf("File=%s,%s<@>%s\n", qPrintable(name), qPrintable(enciphered),
                qPrintable(registry));
    return 0;
}
