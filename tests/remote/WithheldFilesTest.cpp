#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSslKey>
#include <QTemporaryDir>

#include "Gzipped.h"
#include "platform/rtx/Bloom.h"
#include "tools/qrserve/WithheldFiles.h"

namespace {

QString secretKindOf(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return QStringLiteral("unopened");
    return WithheldFiles::SecretKind(buffer);
}

QByteArray derKey() {
    QFile pem(QStringLiteral(QR_REMOTE_DATA_DIR "/server.key"));
    return pem.open(QIODevice::ReadOnly) ? QSslKey(pem.readAll(), QSsl::Rsa).toDer() : QByteArray();
}

struct Content {
    const char* name;
    QByteArray bytes;
    bool secret;
};

// Hand-written heads of files that a files folder may hold: what holds a secret is withheld,
// whatever its name, and the pages, style sheets and lists beside it are served.
TEST(WithheldFilesTest, SecretsAreKnownByTheirContent) {
    const QByteArray key(
        "\x8f\x01\xfe\x33\x00\x91\xc2\x7a\x10\x55\xaa\x0b\xde\x42\x99\x17"
        "\x61\x03\xb4\x7e\xc9\x2d\x88\xf0\x12\x34\x56\x78\x9a\xbc\xde\xf0",
        32);
    // A filter file of a few keys is as long as a key; a key may open as a set does.
    KxRtxOle::Bloom filter(380);
    for (qint32 key = 3; key <= 40; ++key)
        ASSERT_FALSE(filter.SetMember(key, key < 10 || key > 20));
    const QByteArray filterFile = filter.Serialize();
    ASSERT_EQ(filterFile.size(), key.size());
    const QByteArray keyLikeASet = QByteArray("QRNS\x01\x00\x00\x00", 8) + key.left(24);
    const Content cases[] = {
        {"registry", "{\n  \"Format\": 1,\n  \"Databases\": [],\n  \"Users\": []\n}\n", true},
        {"registry_with_bom", "\xEF\xBB\xBF  {\"Format\": 1, \"Databases\": []}", true},
        {"password_hash", "reader $argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA\n", true},
        {"ini", "[QREGISTRY]\r\nFile=<*>SB1:abc<@>/etc/qrserve/registry.json\r\n", true},
        {"ini_after_comments", "\xEF\xBB\xBF; the server\n\n# site\n  [QRSERVE] \nSearchTime=5\n",
         true},
        {"credential_key", key, true},
        {"pem_key", "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBg\n-----END PRIVATE KEY-----\n",
         true},
        {"rsa_key", "-----BEGIN RSA PRIVATE KEY-----\nMIIEow\n-----END RSA PRIVATE KEY-----\n",
         true},
        {"ini_comment_after_header",
         "[QREGISTRY] ; the server\r\nFile=<*>SB1:abc<@>/etc/qrserve/registry.json\r\n", true},
        {"ini_key_before_section",
         "DataDir=/srv/qrserve/data\r\n[QREGISTRY]\r\nFile=<*>SB1:abc<@>/etc/registry.json\r\n",
         true},
        {"ini_hash_comment_header", "# site\n\n[QRSERVE] # TLS\nPrivateKey=/etc/qrserve/k\n", true},
        {"registry_after_spaces", QByteArray((1 << 20) + 5, ' ') + "{\"Format\": 1, \"Users\": []}",
         true},
        {"registry_escaped_name", "{\"Format\": 1, \"\\u0055sers\": []}", true},
        {"hashes_after_spaces",
         QByteArray((1 << 20) - 3, ' ') + "reader $argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA",
         true},
        {"gzip_registry", Gzipped("{\n  \"Format\": 1,\n  \"Users\": [{\"Password\": \"x\"}]\n}\n"),
         true},
        {"gzip_ini", Gzipped("[QREGISTRY]\r\nFile=<*>SB1:abc<@>/etc/registry.json\r\n"), true},
        {"key_with_newline", key + "\n", true},
        {"key_opening_as_a_set", keyLikeASet, true},
        {"key_in_hex", key.toHex() + "\n", true},
        {"key_in_base64", key.toBase64() + "\n", true},
        {"der_key", derKey(), true},
        {"gzip_page", Gzipped("<html><body>Il barone rampante</body></html>"), false},
        {"style_sheet_selectors", "[dir=rtl] .menu {\n  float: right;\n}\na[href=\"x\"] { }\n",
         false},
        {"script_arrays", "[1, 2].forEach(n => show(n));\nconst size = 3;\n", false},
        {"json_with_names_inside", "{\"Titles\": [{\"Users\": 1}], \"Note\": \"Databases\"}",
         false},
        {"png_head", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(64, '\x01'),
         false},
        {"page", "<html><head><title>Aiuto</title></head><body>[QREGISTRY]</body></html>\n", false},
        {"style_sheet", "body { margin: 0; }\n", false},
        {"other_json", "{\"Titles\": [\"Il barone rampante\"]}", false},
        {"script", "[1, 2].forEach(n => show(n));\n", false},
        {"loans", "# copies\n0000002\tPRESTITO\t15/01/2027\n", false},
        {"text_of_32_bytes", "Il barone rampante, 1957, Torino", false},
        {"certificate", "-----BEGIN CERTIFICATE-----\nMIIDdz\n-----END CERTIFICATE-----\n", false},
        {"empty", "", false},
        {"filter_file_as_long_as_a_key", filterFile, false},
    };
    for (const Content& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty() && c.secret);
        const QString kind = secretKindOf(c.bytes);
        EXPECT_EQ(!kind.isEmpty(), c.secret) << kind.toStdString();
    }
}

// Every file the demo's terminals fetch is served: only its registry is withheld.
TEST(WithheldFilesTest, TheDemosPagesAndPicturesAreNoSecret) {
    QDirIterator files(QStringLiteral(QR_SOURCE_DIR "/demo/registry"), QDir::Files,
                       QDirIterator::Subdirectories);
    qint32 seen = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        SCOPED_TRACE(file.fileName().toStdString());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString kind = WithheldFiles::SecretKind(file);
        EXPECT_EQ(kind.isEmpty(), !file.fileName().endsWith("/registry.json"))
            << kind.toStdString();
        ++seen;
    }
    EXPECT_GT(seen, 20);
}

// A registry document larger than a piece is read whole to be known.
TEST(WithheldFilesTest, ALargeRegistryIsReadWhole) {
    QByteArray whole = "{\"Format\": 1, \"Messages\": \"";
    whole += QByteArray(3 * WithheldFiles::kChunkBytes, 'x');
    whole += "\", \"Databases\": []}";
    EXPECT_FALSE(secretKindOf(whole).isEmpty());
}

// The file `name` written with `bytes` in `dir` and asked for by that name: why it is withheld,
// "" when it is served.
QString withheldAs(WithheldFiles& withheld, const QTemporaryDir& dir, const QString& name,
                   const QByteArray& bytes) {
    QFile file(dir.filePath(QStringLiteral("f_") + QString(name).replace('/', '_')));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QStringLiteral("not written");
    file.close();
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("not opened");
    return withheld.Withholds(file, name);
}

// Copies of secrets in the disguises a hand leaves them in, each under the names of every kind
// the folder serves and their own: none is served.
TEST(WithheldFilesTest, DisguisedSecretsAreWithheldUnderEveryName) {
    const QByteArray key(
        "\x8f\x01\xfe\x33\x00\x91\xc2\x7a\x10\x55\xaa\x0b\xde\x42\x99\x17"
        "\x61\x03\xb4\x7e\xc9\x2d\x88\xf0\x12\x34\x56\x78\x9a\xbc\xde\xf0",
        32);
    const QByteArray registry =
        "{\"Format\": 1, \"Databases\": [{\"Name\": \"DEMO\"}], \"Users\": [{\"Name\": "
        "\"lettore\", \"Password\": \"$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA\"}]}";
    const Content disguises[] = {
        {"registry nested in an object", "{\"backup\": " + registry + "}\n", true},
        {"registry nested in an array", "[\n" + registry + "\n]\n", true},
        {"registry with $ escaped", QByteArray(registry).replace("$", "\\u0024"), true},
        {"users alone, hashes escaped",
         "[{\"Name\": \"lettore\", \"Password\": "
         "\"\\u0024argon2id\\u0024v=19\\u0024m=65536,t=2,p=1\\u0024c2FsdA\\u0024aGFzaA\"}]",
         true},
        {"key in base64url",
         key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals), true},
        {"key in colon hex", key.toHex(':') + "\n", true},
        {"key in JSON", "{\"key\": \"" + key.toBase64() + "\"}\n", true},
        {"key twice over", key + key, true},
        {"key twice over in hex", key.toHex() + key.toHex() + "\n", true},
        {"key twice over in base64", (key + key).toBase64() + "\n", true},
        {"the File line alone", "File=<*>SB1:q83vEjRWeJq83vEjRWeJ<@>/etc/qrserve/registry.json\r\n",
         true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WithheldFiles withheld;
    for (const Content& c : disguises) {
        for (const char* name :
             {"pages/backup.txt", "pages/backup.htm", "pages/backup.html", "pages/style.css",
              "pages/search.js", "images/logo.png", "images/logo.jpg", "images/logo.svg",
              "filters/ODD.SET", "backup.json", "qrove.key", "server.ini", "backup"}) {
            SCOPED_TRACE(std::string(c.name) + " as " + name);
            EXPECT_FALSE(withheldAs(withheld, dir, QString::fromUtf8(name), c.bytes).isEmpty());
        }
    }
}

// Every file of the demo's folder that a terminal fetches is served by its own name: pages,
// help, style sheets, script, pictures, the loans list; its registry is not.
TEST(WithheldFilesTest, TheDemosFilesAreServedByTheirNames) {
    const QString root = QStringLiteral(QR_SOURCE_DIR "/demo/registry");
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    WithheldFiles withheld;
    qint32 seen = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        const QString name = file.fileName().mid(root.size() + 1);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString why = withheld.Withholds(file, name);
        EXPECT_EQ(why.isEmpty(), name != QLatin1String("registry.json")) << why.toStdString();
        ++seen;
    }
    EXPECT_GT(seen, 30);
}

// A gzip bomb is refused by its kind at its first piece, whatever the name it is asked by; the
// content check alone stops unpacking at a bound, and any check stops at its deadline.
TEST(WithheldFilesTest, TheCheckIsBounded) {
    const QByteArray bomb = GzippedZeros(WithheldFiles::kMostUnpacked + (8 << 20));
    ASSERT_GT(bomb.size(), 1000);
    ASSERT_LT(bomb.size(), 1 << 20);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WithheldFiles withheld;
    for (const char* name :
         {"pages/a.txt", "pages/a.htm", "images/a.png", "filters/a.SET", "a.gz"}) {
        SCOPED_TRACE(name);
        const QString why = withheldAs(withheld, dir, QString::fromUtf8(name), bomb);
        EXPECT_FALSE(why.isEmpty());
        EXPECT_FALSE(why.contains("compressed")) << why.toStdString();
    }
    EXPECT_EQ(secretKindOf(bomb), "a compressed file too large to check");
    QByteArray page = "<html><body>Il barone rampante</body></html>";
    QBuffer buffer(&page);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(WithheldFiles::SecretKind(buffer, QDeadlineTimer(0)), "a file too slow to check");
    QFile file(dir.filePath("late.htm"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(page) == page.size());
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(withheld.Withholds(file, "late.htm", QDeadlineTimer(0)), "a file too slow to check");
    // A check cut short keeps no verdict: the next one reads the file and serves it.
    EXPECT_FALSE(withheld.Known(file, "late.htm"));
    EXPECT_EQ(withheld.Withholds(file, "late.htm"), "");
}

// The verdict on a file is kept while the file stays as it is, for the name's kind it was
// asked by; a file written since, or asked by a name of another kind, is checked again.
TEST(WithheldFilesTest, AVerdictIsKeptForAnUnchangedFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("list.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray lines;
    while (lines.size() < (3 << 20))
        lines += "0000002\tPRESTITO\t15/01/2027\n";
    ASSERT_EQ(file.write(lines), lines.size());
    file.close();
    WithheldFiles withheld;
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(withheld.Known(file, "loans/list.txt"));
    EXPECT_EQ(withheld.Withholds(file, "loans/list.txt"), "");
    EXPECT_TRUE(withheld.Known(file, "loans/list.txt"));
    EXPECT_EQ(file.pos(), 0);
    // Another opening of the same file, unchanged.
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(withheld.Known(again, "loans/list.txt"));
    EXPECT_FALSE(withheld.Known(again, "loans/list.htm"));
    EXPECT_FALSE(withheld.Withholds(again, "loans/list.htm").isEmpty());
    EXPECT_TRUE(withheld.Known(again, "loans/list.htm"));
    // Written since: checked anew, and now withheld for what it holds.
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::Append));
    ASSERT_GT(writer.write("[QREGISTRY]\nFile=<*>SB1:abc<@>/etc/registry.json\n"), 0);
    writer.close();
    EXPECT_FALSE(withheld.Known(again, "loans/list.txt"));
    EXPECT_FALSE(withheld.Withholds(again, "loans/list.txt").isEmpty());
    // A file the server reads itself is withheld whatever verdict its content had.
    withheld.Add({path});
    EXPECT_EQ(withheld.Withholds(again, "loans/list.txt"), "a file the server reads itself");
}

}  // namespace
