#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <functional>
#include <iterator>

#include "CoreAppEnvironment.h"
#include "SessionFixture.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

[[maybe_unused]] const ::testing::Environment* const kCoreApp = CoreAppEnvironment::Add();

// A failure the platform's libraries meet in what a site or a reader hands them, with the words
// that must stand in its box in each language.
struct Failure {
    const char* name;
    // Makes the failure happen in `dir`; true when it did (the error pending).
    std::function<bool(const QTemporaryDir& dir)> happen;
    const char* italian;
    const char* english;
};

// Words that only one of the two languages uses in these texts.
const char* const kItalianWords[] = {"Errore", " non ",     " è ",    " della ",    "danneggiat",
                                     "atteso", "pacchetto", "chiave", "credenziali"};
const char* const kEnglishWords[] = {"Error ",   " not ",  " is ", " the ",      "damaged",
                                     "expected", "packet", " key", "credentials"};

const Failure kFailures[] = {
    {"damaged packet",
     [](const QTemporaryDir&) {
         // A truth value of 5 where only 0 and 1 are.
         qsizetype position = 1;
         QVariant value;
         return !Utility::PacketRead(QByteArray("\x01\x05", 2), position, value);
     },
     "Il pacchetto è danneggiato alla posizione 1: un valore di verità non è né 0 né 1.",
     "The packet is damaged at position 1: a truth value is neither 0 nor 1."},
    {"unreadable packed file",
     [](const QTemporaryDir& dir) {
         QFile packed(dir.filePath(QStringLiteral("pages.pak")));
         if (!packed.open(QIODevice::WriteOnly) || packed.write("no packed file") < 0)
             return false;
         packed.close();
         return Utility::UnpackFiles(packed.fileName(), dir.path(), 0);
     },
     "non è un pacchetto di file.", "is not a packed file."},
    {"bad registry value",
     [](const QTemporaryDir& dir) {
         QJsonObject root = SessionFixture::minimal();
         root[QStringLiteral("Format")] = QStringLiteral("1");
         KxRegSvr::Registry registry;
         return registry.LogonFile(SessionFixture::write(dir, root), QStringLiteral("reader"),
                                   QStringLiteral("secret"));
     },
     "registry.Format: è atteso un numero intero", "registry.Format: a whole number is expected"},
    {"credential of another key",
     [](const QTemporaryDir& dir) {
         Utility::SetCredentialKeyFile(dir.filePath(QStringLiteral("first.key")));
         QString text;
         if (Utility::CredentialEncode(QStringLiteral("lettore"), text))
             return false;
         Utility::SetCredentialKeyFile(dir.filePath(QStringLiteral("second.key")));
         QString other;
         if (Utility::CredentialEncode(QStringLiteral("lettore"), other))
             return false;
         QString plain;
         const bool failed = Utility::CredentialDecode(text, plain);
         Utility::SetCredentialKeyFile({});
         return failed;
     },
     "Le credenziali sono state cifrate con un'altra chiave o sono danneggiate.",
     "The credentials were enciphered with another key or are damaged."},
};

// The box of each failure, as the reader gets it.
QStringList boxesOfTheFailures() {
    QStringList shown;
    Utility::SetMessageBoxHandler([&shown](const QString& text, qint32, const QString&) {
        shown.append(text);
        return 1;
    });
    for (const Failure& f : kFailures) {
        QTemporaryDir dir;
        Utility::ErrorClear();
        if (!dir.isValid() || !f.happen(dir)) {
            shown.append(QStringLiteral("(%1 did not fail)").arg(QString::fromUtf8(f.name)));
            continue;
        }
        (void)Utility::MessageBox(Utility::LastErrorText());
        Utility::ErrorClear();
    }
    Utility::SetMessageBoxHandler({});
    return shown;
}

void expectOneLanguage(const QStringList& shown, bool english) {
    ASSERT_EQ(shown.size(), static_cast<qsizetype>(std::size(kFailures)))
        << shown.join(u'|').toStdString();
    for (size_t i = 0; i < std::size(kFailures); ++i) {
        const Failure& f = kFailures[i];
        const QString& box = shown[static_cast<qsizetype>(i)];
        // The box names the procedure too ("S=KxRtxOle.Utility.…"): that part is no language.
        const QString text = box.left(box.indexOf(QStringLiteral("\r\nS=")));
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(text.contains(QString::fromUtf8(english ? f.english : f.italian)))
            << box.toStdString();
        for (const char* word : english ? kItalianWords : kEnglishWords)
            EXPECT_FALSE(text.contains(QString::fromUtf8(word)))
                << word << ": " << box.toStdString();
    }
}

}  // namespace

// What a site's files or a damaged reply make go wrong is told in the session's language, never
// half in the other.
TEST(FailureLanguageTest, FailuresOfThePlatformAreShownInTheSessionsLanguage) {
    expectOneLanguage(boxesOfTheFailures(), false);

    QTranslator catalogue;
    ASSERT_TRUE(catalogue.load(QStringLiteral(QR_CATALOGUE_EN)));
    ASSERT_TRUE(QCoreApplication::installTranslator(&catalogue));
    const QStringList shown = boxesOfTheFailures();
    QCoreApplication::removeTranslator(&catalogue);
    expectOneLanguage(shown, true);
}
