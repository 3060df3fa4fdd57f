// qr-credential: enciphers credentials for the connection strings of INI files ("<*>", see
// docs/formats.md "Enciphered credentials"), with the key file the program or server reads.
//
//   qr-credential --key-file FILE                asks for a text twice (not echoed), prints
//                                                "<*>" and its enciphered form
//   qr-credential --key-file FILE --user NAME REGISTRY
//                                                asks for NAME's password, checks it against
//                                                REGISTRY and prints the line
//                                                "File=<*>…,<*>…<@>REGISTRY" for section
//                                                QREGISTRY
//   ... --files FOLDER                           the server's files folder, where the
//                                                registry's pages lie (qrserve's --files)
//   ... --stdin                                  reads one line from the standard input instead
//   qr-credential --key-file FILE --check INI    checks that the credentials INI keeps
//                                                enciphered open with the key, as the program
//                                                would open them at its start
//
// The key file is made (rights 0600) when it does not exist. The password is never an
// argument, so that it does not show in the process list or the shell's history.

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/ConnectionString.h"
#include "platform/session/Registry.h"
#include "platform/ui/UiLanguage.h"
#include "tools/pwhash/SecretInput.h"

namespace {

constexpr char kUsage[] =
    "Usage: qr-credential --key-file FILE [--stdin] [--user NAME REGISTRY [--files FOLDER]]\n"
    "       qr-credential --key-file FILE --check INI\n";

constexpr char kHelp[] =
    "Enciphers credentials for the connection strings of INI files (\"<*>\"), with the key file\n"
    "that the program or the server reads. The text is asked for twice at the terminal (not\n"
    "echoed), never taken as an argument.\n"
    "\n"
    "Options:\n"
    "  --key-file FILE       the key file; made (rights 0600) when it does not exist\n"
    "  --user NAME REGISTRY  asks for NAME's password, checks it against the registry file\n"
    "                        REGISTRY and prints the whole line\n"
    "                        \"File=<*>...,<*>...<@>REGISTRY\" for the section QREGISTRY\n"
    "  --files FOLDER        with --user: the server's files folder, where the registry's\n"
    "                        pages lie when they are not beside it (qrserve's --files)\n"
    "  --stdin               reads one line from the standard input instead\n"
    "  --check INI           checks that the credentials which the INI file's registry\n"
    "                        connection keeps enciphered (\"<*>\") open with the key file,\n"
    "                        which is never made; nothing is asked or printed when they do\n"
    "  --help                this text\n"
    "  --version             the version\n"
    "\n"
    "Without --user it prints \"<*>\" and the enciphered text. Exit status 0, 1 when the text\n"
    "cannot be enciphered, the registry does not take the user and password or the checked\n"
    "credentials do not open (the reason on standard error, in the locale's language), 2 for a\n"
    "wrong command line.\n";

int usage() {
    std::fputs(kUsage, stderr);
    std::fputs("Try 'qr-credential --help' for more information.\n", stderr);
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

// Whether `registry` refuses a logon of `user` with `password`; the reason printed.
bool refused(const QString& registry, const QString& files, const QString& user,
             const QString& password) {
    KxRegSvr::Registry session;
    session.SetTextLanguage(KxRegSvr::Registry::LocaleTextLanguage());
    // The registry is loaded whole to log on: its pages are looked for where the server finds
    // them.
    if (!files.isEmpty())
        session.SetFilesFolder(files);
    const bool failed = session.LogonFile(registry, user, password);
    if (failed)
        std::fprintf(stderr, "qr-credential: %s\n",
                     qPrintable(KxRtxOle::Utility::LastErrorDescription()));
    // What the registry says that is taken though it may not mean what it seems.
    for (const QString& warning : session.Warnings())
        std::fprintf(stderr, "qr-credential: %s: %s\n",
                     qPrintable(QCoreApplication::translate("SecretInput", "avviso")),
                     qPrintable(warning));
    session.Logoff();
    return failed;
}

// Whether the credentials of the registry connection of INI file `ini` ("URL", else "File", of
// section QREGISTRY) fail to open with the key file set; the reason printed. The key file is
// read, never made: a missing one is a failure.
bool unreadable(const QString& ini) {
    const QFileInfo file(ini);
    if (!file.isFile() || !file.isReadable()) {
        std::fprintf(stderr, "qr-credential: %s\n",
                     qPrintable(QCoreApplication::translate("SecretInput",
                                                            "Impossibile leggere il file INI %1.")
                                    .arg(ini)));
        return true;
    }
    const KxRtxOle::IniStore store(ini);
    const QString connection = KxRegSvr::IniConnection(store);
    KxRtxOle::Utility::ErrorClear();
    const KxRegSvr::ConnectionString parsed = KxRegSvr::ConnectionStringParse(connection);
    if (!parsed.UserUnreadable && !parsed.PasswordUnreadable)
        return false;
    std::fprintf(stderr, "qr-credential: %s\n",
                 qPrintable(KxRtxOle::Utility::LastErrorDescription()));
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Why a text cannot be enciphered or a logon is refused is told in the locale's language.
    (void)UiLanguage::Use(KxRegSvr::Registry::LocaleTextLanguage());
    QString keyFile;
    QString user;
    QString registry;
    QString files;
    QString check;
    bool fromStdin = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == QLatin1String("--version") || arg == QLatin1String("-V")) {
            std::puts("qr-credential " QR_PRODUCT_VERSION);
            return 0;
        }
        if (arg == QLatin1String("--stdin")) {
            fromStdin = true;
        } else if (arg == QLatin1String("--key-file") && i + 1 < argc) {
            keyFile = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--check") && i + 1 < argc) {
            check = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--files") && i + 1 < argc) {
            files = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--user") && i + 2 < argc) {
            user = QString::fromLocal8Bit(argv[++i]);
            registry = QString::fromLocal8Bit(argv[++i]);
        } else {
            return usage();
        }
    }
    if (keyFile.isEmpty() || (!files.isEmpty() && user.isEmpty()) ||
        (!check.isEmpty() && (!user.isEmpty() || fromStdin)))
        return usage();
    KxRtxOle::Utility::SetCredentialKeyFile(keyFile);
    if (!check.isEmpty())
        return unreadable(check) ? 1 : 0;

    QString secret;
    if (SecretInput::Ask(user.isEmpty() ? QT_TRANSLATE_NOOP("SecretInput", "Testo")
                                        : QT_TRANSLATE_NOOP("SecretInput", "Password"),
                         fromStdin, secret))
        return 1;
    // A user the registry does not have, or a wrong password, would stop the server at its
    // start: it is told now, in the registry's words.
    if (!user.isEmpty() && refused(registry, files, user, secret))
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
