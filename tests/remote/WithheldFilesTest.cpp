#include <gtest/gtest.h>

#include <QByteArray>

#include "tools/qrserve/WithheldFiles.h"

namespace {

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
        const QString kind =
            WithheldFiles::SecretKind(c.bytes, c.bytes.size(), [&c] { return c.bytes; });
        EXPECT_EQ(!kind.isEmpty(), c.secret) << kind.toStdString();
    }
}

// A registry document larger than the head is read whole to be known.
TEST(WithheldFilesTest, ALargeRegistryIsReadWhole) {
    QByteArray whole = "{\"Format\": 1, \"Messages\": \"";
    whole += QByteArray(WithheldFiles::kHeadBytes, 'x');
    whole += "\", \"Databases\": []}";
    const QByteArray head = whole.left(WithheldFiles::kHeadBytes);
    EXPECT_FALSE(
        WithheldFiles::SecretKind(head, whole.size(), [&whole] { return whole; }).isEmpty());
}

}  // namespace
