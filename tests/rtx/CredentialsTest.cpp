/*
 * Checks the enciphering of logon texts with a key kept in a file, and the way back. Each test has
 * its own temporary folder and names a key file in it that does not exist yet; the first encode
 * creates it, while a decode without it fails. The path is state of the module, not of the
 * fixture, so it is set before and reset after each test. Failures return true and leave an error
 * whose Italian description tells the causes apart.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"

using namespace KxRtxOle::Utility;

namespace {

// Returns 0 when the file cannot be examined, which no check here takes for valid rights. The mask
// drops the file type bits that st_mode also holds.
mode_t rightsOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

class CredentialsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        keyFile_ = dir_.filePath(QStringLiteral("qrove.key"));
        SetCredentialKeyFile(keyFile_);
        ErrorClear();
    }
    // Runs before dir_ is destroyed and its folder deleted, so the module does not keep a path
    // into a folder that is gone.
    void TearDown() override { SetCredentialKeyFile({}); }

    // Also creates the key file if there is none; several tests call it for that alone and ignore
    // the text.
    QString encoded(const QString& plain) {
        QString out;
        EXPECT_FALSE(CredentialEncode(plain, out)) << LastErrorText().toStdString();
        return out;
    }

    QTemporaryDir dir_;
    QString keyFile_;
};

TEST_F(CredentialsTest, TextsRoundTrip) {
    for (const QString& plain :
         {QStringLiteral("bibliotecario"), QStringLiteral("pässwörd € 漢字 😀"), QString(),
          QStringLiteral("a,b<@>c<*>d//e"), QString(300, u'x')}) {
        const QString text = encoded(plain);
        // The empty text is among the cases, so the old value shows whether the decode really
        // wrote its result.
        QString back = QStringLiteral("stale");
        ASSERT_FALSE(CredentialDecode(text, back)) << LastErrorText().toStdString();
        EXPECT_EQ(back, plain);
    }
}

TEST_F(CredentialsTest, FirstUseCreatesAPrivateKeyFile) {
    // Makes sure that the file found below was made by the encode and not by the setup.
    ASSERT_FALSE(QFile::exists(keyFile_));
    encoded(QStringLiteral("user"));
    ASSERT_TRUE(QFile::exists(keyFile_));
    EXPECT_EQ(rightsOf(keyFile_), 0600u);
    EXPECT_EQ(QFileInfo(keyFile_).size(), 32);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(CredentialsTest, EncipheredTextFitsAConnectionString) {
    const QString a = encoded(QStringLiteral("user"));
    const QString b = encoded(QStringLiteral("user"));
    // The allowed characters include neither ; nor =, which separate the fields of a connection
    // string, so the text needs no quoting there.
    static const QRegularExpression allowed(QStringLiteral("^SB1:[A-Za-z0-9_-]+$"));
    EXPECT_TRUE(allowed.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);  // a fresh nonce each time
    EXPECT_FALSE(a.contains(QStringLiteral("user")));
}

TEST_F(CredentialsTest, SameVariableInAndOut) {
    QString value = QStringLiteral("segreto");
    // Input and output are one variable, so the function must have read the text before it clears
    // or writes the output.
    ASSERT_FALSE(CredentialEncode(value, value));
    EXPECT_TRUE(value.startsWith(QStringLiteral("SB1:")));
    ASSERT_FALSE(CredentialDecode(value, value));
    EXPECT_EQ(value, QStringLiteral("segreto"));
}

TEST_F(CredentialsTest, BackslashesInThePathAreAccepted) {
    // On a POSIX system a backslash is an ordinary character in a file name, so an unconverted
    // path would name some other file.
    SetCredentialKeyFile(QString(keyFile_).replace(u'/', u'\\'));
    EXPECT_EQ(CredentialKeyFile(), keyFile_);
    encoded(QStringLiteral("user"));
    EXPECT_TRUE(QFile::exists(keyFile_));
}

TEST_F(CredentialsTest, AnotherKeyIsRefusedClearly) {
    const QString text = encoded(QStringLiteral("user"));

    QTemporaryDir other;
    SetCredentialKeyFile(other.filePath(QStringLiteral("qrove.key")));
    QString plain = QStringLiteral("stale");
    // First stage: the new folder has no key file. Decoding must say so and must not create one,
    // since a fresh key could not open the old text.
    EXPECT_TRUE(CredentialDecode(text, plain));
    EXPECT_TRUE(plain.isEmpty());
    EXPECT_EQ(LastErrorNumber(), 20000);
    EXPECT_TRUE(LastErrorDescription().contains(QStringLiteral("non esiste")));
    EXPECT_FALSE(QFile::exists(other.filePath(QStringLiteral("qrove.key"))));

    encoded(QStringLiteral("someone else"));  // makes the other key
    ErrorClear();
    // Second stage: a valid key is there but not the one used, and the description must differ
    // from that for a missing file.
    EXPECT_TRUE(CredentialDecode(text, plain));
    EXPECT_TRUE(plain.isEmpty());
    EXPECT_EQ(LastErrorSource(), "KxRtxOle.Utility.CredentialDecode");
    EXPECT_TRUE(LastErrorDescription().contains(QStringLiteral("un'altra chiave")));
}

TEST_F(CredentialsTest, DamagedTextsAreRefused) {
    const QString good = encoded(QStringLiteral("user"));
    QString flipped = good;
    const qsizetype middle = good.size() / 2;
    // Puts in another letter that is valid in the encoding, so the text stays well formed and the
    // damage must be found in the deciphering.
    flipped[middle] = flipped[middle] == u'A' ? u'B' : u'A';

    // The added AAAA is well formed too, so extra data must be refused even when each character is
    // allowed.
    const QList<QString> damaged = {
        flipped,
        good.left(good.size() - 1),
        good.left(20),
        good.mid(4),                                 // no prefix
        QStringLiteral("SB2:") + good.mid(4),        // unknown version
        QStringLiteral("SB1:"),                      // nothing
        QStringLiteral("SB1:!!!!"),                  // not base64
        QStringLiteral("SB1:") + QString(60, u'é'),  // not even Latin letters
        good + QStringLiteral("AAAA"),
        QStringLiteral("utente in chiaro"),
    };
    for (const QString& text : damaged) {
        ErrorClear();
        QString plain = QStringLiteral("stale");
        EXPECT_TRUE(CredentialDecode(text, plain)) << text.toStdString();
        EXPECT_TRUE(plain.isEmpty());
        EXPECT_EQ(LastErrorNumber(), 20000) << text.toStdString();
    }
}

TEST_F(CredentialsTest, KeyFileOpenToOthersIsRefused) {
    const QString text = encoded(QStringLiteral("user"));
    // Each value grants the group or others at least one right, reading or writing, beyond the
    // owner's.
    for (const mode_t rights : {0640u, 0604u, 0660u, 0666u, 0620u}) {
        ASSERT_EQ(::chmod(QFile::encodeName(keyFile_).constData(), rights), 0);
        ErrorClear();
        QString plain;
        EXPECT_TRUE(CredentialDecode(text, plain)) << std::oct << rights;
        EXPECT_TRUE(LastErrorDescription().contains(QStringLiteral("0600")));
        QString out;
        // Encoding must refuse such a key as well, not just decoding.
        EXPECT_TRUE(CredentialEncode(QStringLiteral("x"), out)) << std::oct << rights;
        EXPECT_TRUE(out.isEmpty());
    }
    // Fewer rights than 0600 are accepted: what counts is that nobody but the owner has any, and
    // reading is enough to decode.
    ASSERT_EQ(::chmod(QFile::encodeName(keyFile_).constData(), 0400), 0);
    QString plain;
    EXPECT_FALSE(CredentialDecode(text, plain));
    EXPECT_EQ(plain, QStringLiteral("user"));
}

TEST_F(CredentialsTest, DamagedKeyFileIsRefused) {
    const QString text = encoded(QStringLiteral("user"));
    {
        // The block closes the file, and so writes out its 5 bytes, before the decode reads it.
        // Rewriting an existing file keeps its rights, so the refusal comes from the content and
        // not from the check for 0600.
        QFile file(keyFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("short");
    }
    QString plain;
    EXPECT_TRUE(CredentialDecode(text, plain));
    EXPECT_TRUE(LastErrorDescription().contains(QStringLiteral("danneggiato")));
    QString out;
    EXPECT_TRUE(CredentialEncode(QStringLiteral("x"), out));  // never replaced silently
}

TEST_F(CredentialsTest, KeyFileThatIsAFolderOrUnreachableIsRefused) {
    // A folder in the key file's place can be neither read as a key nor replaced by one.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("qrove.key")));
    QString out;
    EXPECT_TRUE(CredentialEncode(QStringLiteral("x"), out));
    EXPECT_EQ(LastErrorNumber(), 20000);

    // Here the parent folders do not exist, so the key cannot be created and the encode must fail
    // with the same number.
    SetCredentialKeyFile(dir_.filePath(QStringLiteral("missing/folder/qrove.key")));
    ErrorClear();
    EXPECT_TRUE(CredentialEncode(QStringLiteral("x"), out));
    EXPECT_EQ(LastErrorNumber(), 20000);
}

}  // namespace
