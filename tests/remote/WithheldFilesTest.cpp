#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QSslKey>

#include "Gzipped.h"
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

}  // namespace
