#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSslKey>
#include <QTemporaryDir>

#include "Base32.h"
#include "Gzipped.h"
#include "KnownSecrets.h"
#include "platform/rtx/Bloom.h"
#include "tools/qrserve/WithheldFiles.h"

namespace {

// A folder with the server's secrets in its files (KnownSecrets), and its TLS key.
struct SecretsFolder {
    QTemporaryDir dir;
    ServerSecrets::Sources sources;
    bool written = false;
    SecretsFolder() {
        written = dir.isValid() && KnownSecrets::Write(dir.path(), sources);
        sources.PrivateKey = QStringLiteral(QR_REMOTE_DATA_DIR "/server.key");
    }
};

// Each test has the server's secrets in a folder of its own, and `withheld`, the check of a
// server that holds them.
class WithheldFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.written);
        withheld.SetSecretSources(folder.sources);
    }
    SecretsFolder folder;
    WithheldFiles withheld;
};

QString secretIn(WithheldFiles& withheld, const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return QStringLiteral("unopened");
    return withheld.SecretIn(buffer);
}

QByteArray derKey() {
    QFile pem(QStringLiteral(QR_REMOTE_DATA_DIR "/server.key"));
    return pem.open(QIODevice::ReadOnly) ? QSslKey(pem.readAll(), QSsl::Rsa).toDer() : QByteArray();
}

QByteArray pemKey() {
    QFile pem(QStringLiteral(QR_REMOTE_DATA_DIR "/server.key"));
    return pem.open(QIODevice::ReadOnly) ? pem.readAll() : QByteArray();
}

struct Content {
    const char* name;
    QByteArray bytes;
    bool secret;
};

// What a file holds decides, not its shape: the server's own secrets, read from its files, in
// their plain forms are found anywhere in a file; files of every shape a secret once had but
// that hold none of the server's are no secret.
TEST_F(WithheldFilesTest, SecretsAreKnownByWhatTheServerHolds) {
    const QByteArray key = KnownSecrets::Key();
    const QByteArray otherKey =
        QByteArray::fromHex("3a9c5e71d0b2f48c6e13a7d95b0c2f8e41d6b3a07c95e2f18d4b6a3c0e7f9d21");
    // A filter file of a few keys is as long as a key; a key may open as a set does.
    KxRtxOle::Bloom filter(380);
    for (qint32 n = 3; n <= 40; ++n)
        ASSERT_FALSE(filter.SetMember(n, n < 10 || n > 20));
    const QByteArray filterFile = filter.Serialize();
    ASSERT_EQ(filterFile.size(), key.size());
    const QByteArray keyLikeASet = QByteArray("QRNS\x01\x00\x00\x00", 8) + key.left(24);
    const Content cases[] = {
        {"the registry", KnownSecrets::Registry(), true},
        {"the key opening as a set", keyLikeASet, true},
        {"a filter file as long as a key", filterFile, false},
        {"the hash alone", "reader " + KnownSecrets::HashText() + "\n", true},
        {"the INI file", KnownSecrets::Ini(), true},
        {"the File line alone", KnownSecrets::FileLine() + "\r\n", true},
        {"the key", key, true},
        {"the key with a line end", key + "\n", true},
        {"the key in hex", key.toHex() + "\n", true},
        {"the key in base64", key.toBase64() + "\n", true},
        {"the key twice over", key + key, true},
        {"the TLS key in PEM", pemKey(), true},
        {"the TLS key in DER", derKey(), true},
        {"the registry after a mebibyte of blanks",
         QByteArray((1 << 20) + 5, ' ') + KnownSecrets::Registry(), true},
        {"the hash across two pieces",
         QByteArray(WithheldFiles::kChunkBytes - 20, ' ') + KnownSecrets::HashText(), true},

        {"another registry", "{\n  \"Format\": 1,\n  \"Databases\": [],\n  \"Users\": []\n}\n",
         false},
        {"another password hash",
         "reader "
         "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
         "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g\n",
         false},
        {"another INI file",
         "[QREGISTRY]\r\nFile=<*>SB1:q83vEjRWeJq83vEjRWeJq83vEjRWeJ<@>/etc/r.json\r\n", false},
        {"another key", otherKey, false},
        {"another key in hex", otherKey.toHex() + "\n", false},
        {"another PEM key",
         "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBg\n-----END PRIVATE KEY-----\n", false},
        {"the certificate of the TLS key",
         [] {
             QFile crt(QStringLiteral(QR_REMOTE_DATA_DIR "/server.crt"));
             return crt.open(QIODevice::ReadOnly) ? crt.readAll() : QByteArray("x");
         }(),
         false},
        {"a gzip of a page", Gzipped("<html><body>Il barone rampante</body></html>"), false},
        {"a page", "<html><head><title>Aiuto</title></head><body>[QREGISTRY]</body></html>\n",
         false},
        {"a text of 32 bytes", "Sala lettura: citt\xC3\xA0 alta 3\xC2\xB0p.\n", false},
        {"empty", "", false},
    };
    for (const Content& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty() && c.secret);
        const QString kind = secretIn(withheld, c.bytes);
        EXPECT_EQ(!kind.isEmpty(), c.secret) << kind.toStdString();
    }
}

// Every file the demo's terminals fetch holds no secret of a server over the demo's registry:
// only the registry itself holds them (its users' hashes).
TEST_F(WithheldFilesTest, TheDemosPagesAndPicturesAreNoSecret) {
    WithheldFiles overTheDemo;
    overTheDemo.SetSecretSources(
        {{}, {}, QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"), {}});
    QDirIterator files(QStringLiteral(QR_SOURCE_DIR "/demo/registry"), QDir::Files,
                       QDirIterator::Subdirectories);
    qint32 seen = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        SCOPED_TRACE(file.fileName().toStdString());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString kind = overTheDemo.SecretIn(file);
        EXPECT_EQ(kind.isEmpty(), !file.fileName().endsWith("/registry.json"))
            << kind.toStdString();
        ++seen;
    }
    EXPECT_GT(seen, 20);
}

// A file larger than a piece is read whole: a secret at its end is found.
TEST_F(WithheldFilesTest, ALargeFileIsReadWhole) {
    QByteArray whole = "{\"Format\": 1, \"Messages\": \"";
    whole += QByteArray(3 * WithheldFiles::kChunkBytes, 'x');
    whole += "\", \"Password\": \"" + KnownSecrets::HashText() + "\"}";
    EXPECT_FALSE(secretIn(withheld, whole).isEmpty());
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

// A small picture of the name's format: signature, header, end.
QByteArray png() {
    return QByteArray(
        "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0\x90wS\xde"
        "\0\0\0\0IEND\xae\x42\x60\x82",
        45);
}

// `text` cut into lines of `width` characters.
QByteArray lines(const QByteArray& text, qsizetype width, const QByteArray& between = "\n") {
    QByteArray out;
    for (qsizetype at = 0; at < text.size(); at += width)
        out += (at > 0 ? between : QByteArray()) + text.mid(at, width);
    return out;
}

// Every character of `text` written as `form` writes it ("&#%1;" with its code).
QByteArray everyCharacter(const QByteArray& text, const char* form, int base) {
    QByteArray out;
    for (const char c : text)
        out += QString::fromLatin1(form)
                   .arg(static_cast<int>(static_cast<unsigned char>(c)), base == 16 ? 2 : 1, base,
                        QLatin1Char('0'))
                   .toLatin1();
    return out;
}

// Each byte of `bytes` as a number of the list, `between` between them ("143, 1, 254").
QByteArray numbers(const QByteArray& bytes, const QByteArray& between, bool hex = false,
                   bool signedBytes = false) {
    QByteArrayList out;
    for (const char c : bytes) {
        const int value = signedBytes ? static_cast<signed char>(c) : static_cast<unsigned char>(c);
        out.append(hex ? "0x" + QByteArray::number(value, 16).rightJustified(2, '0')
                       : QByteArray::number(value));
    }
    return out.join(between);
}

TEST_F(WithheldFilesTest, TheTestsBase32IsRfc4648s) {
    EXPECT_EQ(Base32("f"), "MY======");
    EXPECT_EQ(Base32("foob"), "MZXW6YQ=");
    EXPECT_EQ(Base32("foobar"), "MZXW6YTBOI======");
}

struct Disguise {
    const char* what;
    const char* name;
    QByteArray bytes;
};

// The copies of the server's secrets that a files folder was found to hold, each asked for by a
// name of a kind the folder serves: every one is withheld for the secret it holds.
TEST_F(WithheldFilesTest, DisguisedSecretsAreWithheld) {
    const QByteArray registry = KnownSecrets::Registry();
    const QByteArray hash = KnownSecrets::HashText();
    const QByteArray key = KnownSecrets::Key();
    const QByteArray fileLine = KnownSecrets::FileLine();
    const QByteArray registry64 = registry.toBase64();
    const QByteArray key64 = key.toBase64();
    const QByteArray box = KnownSecrets::PasswordBox();
    const auto withDollar = [&](const QByteArray& dollar) {
        return QByteArray(registry).replace("$", dollar);
    };
    QByteArray jsonEscaped = registry;
    jsonEscaped.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n");
    const Disguise disguises[] = {
        {"the registry as one base64 word", "pages/backup.txt", registry64},
        {"the registry's base64 in lines", "pages/backup.txt", lines(registry64, 76)},
        {"the registry's base64 in a JS string", "pages/data.js",
         "var data = \"" + registry64 + "\";\n"},
        {"the registry's base64 in JS strings joined", "pages/data.js",
         "var data = \"" + lines(registry64, 60, "\" +\n    \"") + "\";\n"},
        {"the registry in a JS string", "pages/data.js", "var r = \"" + jsonEscaped + "\";\n"},
        {"the registry nested in an array", "pages/data.js", "[\n" + registry + "\n]\n"},
        {"$ written \\u0024", "pages/backup.txt", withDollar("\\u0024")},
        {"$ written \\x24", "pages/data.js", withDollar("\\x24")},
        {"$ written &#36;", "pages/backup.htm", "<pre>" + withDollar("&#36;") + "</pre>\n"},
        {"$ written &#x24;", "pages/backup.htm", "<pre>" + withDollar("&#x24;") + "</pre>\n"},
        {"$ written %24", "pages/backup.txt", withDollar("%24")},
        {"$ written \\24 in a style sheet", "pages/style.css",
         "/* " + withDollar("\\24 ") + " */\nbody { margin: 0 }\n"},
        {"$ dropped before a user's hash", "pages/users.txt",
         "lettore " + QByteArray(hash).replace("$", "") + "\n"},
        {"$ dropped, hash on lines of its own", "pages/users.txt",
         "lettore\n" + hash.split('$').join('\n') + "\n"},
        {"the hash in a style sheet's comment", "pages/style.css",
         "/* lettore: " + hash + " */\nbody { margin: 0 }\n"},
        {"the INI file as text", "pages/server.txt", KnownSecrets::Ini()},
        {"the File line after prose", "pages/note.txt",
         "Le credenziali del server, da non perdere: " + fileLine + "\n"},
        {"the File line in a page's comment", "pages/help.htm",
         "<html><!-- " + fileLine + " --><body>Aiuto</body></html>\n"},
        {"the File line in a script's comment", "pages/search.js",
         "// " + fileLine + "\nshow(1);\n"},
        {"the File line's credentials alone", "pages/note.txt",
         KnownSecrets::Enciphered(box).mid(3) + "\n"},
        {"a credential in standard base64", "pages/note.txt", box.toBase64() + "\n"},
        {"a credential in a page's link", "pages/help.htm",
         "<a href=\"login?c=SB1%3A" +
             box.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
             "\">x</a>\n"},
        {"the key's base64 in a JS string", "pages/search.js", "const k = '" + key64 + "';\n"},
        {"the key's base64 in a JS string, escaped", "pages/search.js",
         "const k = \"" + QByteArray(key64).replace("/", "\\/").replace("+", "\\u002b") + "\";\n"},
        {"the key's base64 in a CSS comment", "pages/style.css",
         "body { margin: 0 }\n/* " + key64 + " */\n"},
        {"the key's base64 in an SVG's desc", "images/logo.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\"><desc>" + key64 + "</desc></svg>\n"},
        {"the key's base64 with HTML entities", "pages/help.htm",
         "<p>" + QByteArray(key64).replace("+", "&#43;").replace("/", "&sol;") + "</p>\n"},
        {"the key's base64url", "pages/key.txt",
         key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + "\n"},
        {"the key's base64 inside a longer one, one byte on", "pages/key.txt",
         ("\x01" + key + "tail").toBase64() + "\n"},
        {"the key's base64 inside a longer one, two bytes on", "pages/key.txt",
         ("\x01\x02" + key + "tail").toBase64() + "\n"},
        {"the key in hex in a page", "pages/key.htm", "<p>chiave: " + key.toHex() + "</p>\n"},
        {"the key in hex, capitals and colons", "pages/key.txt", key.toHex(':').toUpper() + "\n"},
        {"the key in hex over lines", "pages/key.txt", lines(key.toHex(), 8) + "\n"},
        {"the key in hex, each digit a CSS escape", "pages/style.css",
         "a::after { content: \"" + everyCharacter(key.toHex(), "\\%1 ", 16) + "\" }\n"},
        {"the key in hex, each digit an HTML entity", "pages/key.htm",
         "<p>" + everyCharacter(key.toHex(), "&#%1;", 10) + "</p>\n"},
        {"the key after a picture's last chunk", "images/logo.png", png() + key},
        {"the hash's bytes in hex", "pages/key.txt", KnownSecrets::Hash().toHex() + "\n"},
        {"the TLS key in a script", "pages/search.js", "const pem = `" + pemKey() + "`;\n"},
        {"the key in a JSON string of a script", "pages/search.js",
         "{\"key\": \"" + key64 + "\"}\n"},
        {"the key's bytes as \\x escapes in a script", "pages/key.js",
         "var k = \"" + everyCharacter(key, "\\x%1", 16) + "\";\n"},
        {"the key's bytes as \\u00 escapes in a script", "pages/key.js",
         "var k = '" + everyCharacter(key, "\\u00%1", 16) + "';\n"},
        {"the key's bytes as %NN in a link", "pages/key.htm",
         "<a href=\"unlock?k=" + everyCharacter(key, "%%1", 16).toUpper() + "\">x</a>\n"},
        {"the key's bytes as HTML entities", "pages/key.htm",
         "<p>" + everyCharacter(key, "&#%1;", 10) + "</p>\n"},
        {"the key's bytes as CSS escapes", "pages/style.css",
         "a::after { content: \"" + everyCharacter(key, "\\%1 ", 16) + "\" }\n"},
        {"the key's bytes as a list of numbers", "pages/key.js",
         "var k = [" + numbers(key, ",") + "];\n"},
        {"the key in a Uint8Array", "pages/key.js",
         "const k = new Uint8Array([" + numbers(key, ", ") + "]);\n"},
        {"the key as hex numbers over lines", "pages/key.js",
         "const k = [\n  " + numbers(key, ",\n  ", true) + "\n];\n"},
        {"the key as signed bytes", "pages/key.js",
         "byte[] k = {" + numbers(key, ", ", false, true) + "};\n"},
        {"the key as numbers of a shell's od", "pages/key.txt", numbers(key, " ") + "\n"},
        {"the key in base32", "pages/key.txt", Base32(key) + "\n"},
        {"the key in base32, small letters over lines", "pages/key.txt",
         lines(Base32(key).toLower(), 8) + "\n"},
        {"the hash in base32", "pages/key.txt", Base32(KnownSecrets::Hash()) + "\n"},
        {"the registry gzipped, in base64", "pages/backup.txt",
         lines(Gzipped(registry).toBase64(), 76) + "\n"},
        {"the registry zlib-compressed, in base64", "pages/backup.txt",
         "registry: " + Zlibbed(registry).toBase64() + "\n"},
        {"the registry gzipped in a data link", "pages/backup.htm",
         "<a href=\"data:application/gzip;base64," + Gzipped(registry).toBase64() +
             "\">copia</a>\n"},
        {"the INI file zlib-compressed, in base64 in a script", "pages/data.js",
         "const ini = \"" + Zlibbed(KnownSecrets::Ini()).toBase64() + "\";\n"},
        {"the registry gzipped after a picture's last chunk", "images/logo.png",
         png() + Gzipped(registry)},
        {"the key zlib-compressed after a picture's last chunk", "images/logo.png",
         png() + Zlibbed(key)},
        {"a user's hash cut by empty tags", "pages/users.htm",
         "<p>lettore " + lines(hash, 6, "<b></b>") + "</p>\n"},
        {"a user's hash cut by spans", "pages/users.htm",
         "<p>" + lines(hash, 10, "</span><span class=\"h\">") + "</p>\n"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WithheldFiles shapeBlind;
    for (const Disguise& d : disguises) {
        SCOPED_TRACE(d.what);
        const QString why = withheldAs(withheld, dir, QString::fromUtf8(d.name), d.bytes);
        EXPECT_TRUE(why.startsWith("it holds ")) << why.toStdString();
        // A server that holds no secret serves every one: each is of its name's kind.
        EXPECT_EQ(withheldAs(shapeBlind, dir, QString::fromUtf8(d.name), d.bytes), "");
    }
}

// A copy is found wherever it lies in a large file: across the places a reader may cut the
// content (powers of two from 4 KiB to the piece the file is read in), at several offsets,
// in each of the forms read apart from the text (bytes, escapes, numbers, tags, compressed). The
// salt of a user's hash is as short as a secret is: a copy of it cut at its middle has no run
// wholly on either side.
TEST_F(WithheldFilesTest, DisguisesAcrossTheFilesPiecesAreWithheld) {
    const QByteArray salt = KnownSecrets::Salt();
    const std::pair<const char*, QByteArray> disguises[] = {
        {"the salt's bytes", salt},
        {"the salt's bytes as \\x escapes", everyCharacter(salt, "\\x%1", 16)},
        {"the salt's bytes as \\u00 escapes", everyCharacter(salt, "\\u00%1", 16)},
        {"the salt's bytes as %NN", everyCharacter(salt, "%%1", 16)},
        {"the salt's bytes as HTML entities", everyCharacter(salt, "&#%1;", 10)},
        {"the salt's bytes as CSS escapes", everyCharacter(salt, "\\%1 ", 16)},
        {"the salt as a list of numbers", "[" + numbers(salt, ", ") + "]"},
        {"the salt as signed bytes", numbers(salt, ",", false, true)},
        {"the salt in base32", Base32(salt)},
        {"the salt in hex", salt.toHex()},
        {"the salt's base64 cut by empty tags",
         lines(salt.toBase64(QByteArray::OmitTrailingEquals), 6, "<b></b>")},
        {"the registry gzipped, in base64",
         lines(Gzipped(KnownSecrets::Registry()).toBase64(), 76)},
    };
    for (const qint64 cut :
         {qint64{4} << 10, qint64{16} << 10, qint64{64} << 10, WithheldFiles::kChunkBytes}) {
        for (const auto& [what, disguise] : disguises) {
            for (const qsizetype before : {qsizetype{1}, qsizetype{5}, qsizetype{11},
                                           disguise.size() / 2, disguise.size() - 1}) {
                SCOPED_TRACE(std::string(what) + " at " + std::to_string(cut) + " less " +
                             std::to_string(before));
                const QByteArray file = QByteArray(cut - before - 1, ' ') + "\n" + disguise + "\n" +
                                        QByteArray(1000, ' ');
                EXPECT_TRUE(secretIn(withheld, file).startsWith("it holds "));
            }
        }
    }
}

// Ordinary files of the kinds the folder serves, among them some of the shapes a secret once
// had (a 32-byte text or style sheet, settings, one long word, a JSON document), are served.
TEST_F(WithheldFilesTest, OrdinaryFilesAreServed) {
    const QByteArray sala = "Sala lettura: citt\xC3\xA0 alta 3\xC2\xB0p.\n";
    const QByteArray sheet = "body { margin: 0; color: #333 }\n";
    const QByteArray signedSheet = "/* \xC2\xA9 */ p { margin: 0 auto;  }\n";
    ASSERT_EQ(sala.size(), 32);
    ASSERT_EQ(sheet.size(), 32);
    ASSERT_EQ(signedSheet.size(), 32);
    const Disguise files[] = {
        {"a 32-byte text with an accented letter", "pages/sala.txt", sala},
        {"the same in Windows-1252", "pages/sala.txt", "Sala lettura: citt\xE0 alta 3\xB0p.\n"},
        {"a 32-byte style sheet", "pages/small.css", sheet},
        {"a 32-byte style sheet with a sign", "pages/small.css", signedSheet},
        {"a JSON array as a script", "pages/lists.js", "[\"Titoli\", \"Autori\", \"Soggetti\"]\n"},
        {"a JSON object as text", "pages/lists.txt", "{\"Users\": 3, \"Databases\": [\"DEMO\"]}\n"},
        {"settings as text", "pages/site.txt", "; sala\nLingua=IT\nSala=3\n"},
        {"record numbers, one a line", "pages/ids.txt",
         "0000032\n0000033\n0000034\n0000035\n0000036\n"},
        {"a base64 word that is no secret", "pages/word.txt",
         QByteArray("Il barone rampante, Italo Calvino, 1957").toBase64() + "\n"},
        {"a hex word that is no secret", "pages/word.txt",
         QByteArray("Il barone rampante, Italo Calvino").toHex() + "\n"},
        {"a hash of no registry of the server", "pages/hash.txt",
         "$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
         "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g\n"},
        {"an INI file of other credentials", "pages/other.txt",
         "[QREGISTRY]\r\nFile=<*>SB1:q83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJ"
         "<@>/etc/r.json\r\n"},
        {"the certificate of the server's TLS key", "pages/server.txt",
         [] {
             QFile crt(QStringLiteral(QR_REMOTE_DATA_DIR "/server.crt"));
             return crt.open(QIODevice::ReadOnly) ? crt.readAll() : QByteArray("x");
         }()},
        {"a picture", "images/logo.png", png()},
        {"a page with escapes", "pages/esc.htm",
         "<p>&#36;&amp;&#x41;\\u0024 %24 \\x24 &nbsp; 100% \\</p>\n"},
        {"a script of number arrays", "pages/chart.js",
         [] {
             QByteArray script = "var rows = [\n";
             for (int row = 0; row < 200; ++row) {
                 QByteArray bytes;
                 for (int i = 0; i < 24; ++i)
                     bytes += static_cast<char>((row * 37 + i * i * 11) & 0xff);
                 script += "  [" + numbers(bytes, ", ") + "],\n  new Uint8Array([" +
                           numbers(bytes, ",", true) + "]),\n";
             }
             return script + "];\n";
         }()},
        {"text in base32", "pages/codes.txt",
         lines(Base32("Il barone rampante, Italo Calvino, Einaudi 1957"), 16) + "\n"},
        {"words of base32's letters", "pages/codes.txt",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567 MZXW6YTBOIMZXW6YTBOI QRSTUVWXYZ234567ABCDEF\n"},
        {"text as escapes", "pages/esc.js",
         "var s = \"" + everyCharacter("Il barone rampante, 1957", "\\x%1", 16) + "\";\n"},
        {"a page gzipped, in base64", "pages/page.txt",
         lines(Gzipped("<html><body>Il barone rampante</body></html>").toBase64(), 76) + "\n"},
        {"a picture with ordinary data after its last chunk", "images/logo.png",
         png() + "Creato con GIMP\n" + Gzipped("<html><body>Aiuto</body></html>") +
             Zlibbed(QByteArray(4096, 'x'))},
        {"a page of empty tags", "pages/tags.htm",
         "<p>" + lines("Il barone rampante di Italo Calvino", 3, "<b></b>") + "</p>\n"},
        {"a page of tags and escapes", "pages/esc.htm",
         "<p>&#36;&amp;\\u0024 %24 \\x24 &#x41;&nbsp;\\24 <b>a1b2c3d4e5f6</b></p>\n"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Disguise& f : files) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(withheldAs(withheld, dir, QString::fromUtf8(f.name), f.bytes), "");
    }
}

// The secrets are read again when their files change: a user added to the registry, a key
// replaced, and the verdicts kept on the old ones count no more.
TEST_F(WithheldFilesTest, ChangedSecretsCountAtOnce) {
    const QByteArray newKey =
        QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0");
    const QByteArray newHash =
        "$argon2id$v=19$m=19456,t=2,p=1$bmV3c2FsdG5ld3NhbHRuZQ$"
        "bmV3aGFzaG5ld2hhc2huZXdoYXNobmV3aGFzaG5ld2g";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString keyCopy = dir.filePath("key.txt");
    const QString hashCopy = dir.filePath("hash.txt");
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(keyCopy, newKey.toHex() + "\n"));
    ASSERT_TRUE(write(hashCopy, "nuovo " + newHash + "\n"));
    QFile keyFile(keyCopy);
    QFile hashFile(hashCopy);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly) && hashFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(withheld.Withholds(keyFile, "key.txt"), "");
    EXPECT_EQ(withheld.Withholds(hashFile, "hash.txt"), "");
    EXPECT_TRUE(withheld.Known(keyFile, "key.txt"));
    // The key replaced, a user added: the same unchanged files are checked anew and withheld.
    ASSERT_TRUE(write(folder.sources.KeyFile, newKey));
    QByteArray registry = KnownSecrets::Registry();
    registry.replace("  ]\n",
                     "    ,{\"Name\": \"nuovo\", \"Password\": \"" + newHash + "\"}\n  ]\n");
    ASSERT_TRUE(write(folder.sources.Registry, registry));
    EXPECT_FALSE(withheld.Known(keyFile, "key.txt"));
    EXPECT_TRUE(withheld.Withholds(keyFile, "key.txt").startsWith("it holds the credential key"));
    EXPECT_TRUE(withheld.Withholds(hashFile, "hash.txt").contains("password hash"));
    // A registry half-written keeps the hashes read last.
    ASSERT_TRUE(write(folder.sources.Registry, registry.left(40)));
    EXPECT_FALSE(withheld.Withholds(hashFile, "hash.txt").isEmpty());
}

// Every file of the demo's folder that a terminal fetches is served by its own name: pages,
// help, style sheets, script, pictures, the loans list; its registry is not.
TEST_F(WithheldFilesTest, TheDemosFilesAreServedByTheirNames) {
    const QString root = QStringLiteral(QR_SOURCE_DIR "/demo/registry");
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    WithheldFiles secretless;
    qint32 seen = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        const QString name = file.fileName().mid(root.size() + 1);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString why = secretless.Withholds(file, name);
        EXPECT_EQ(why.isEmpty(), name != QLatin1String("registry.json")) << why.toStdString();
        ++seen;
    }
    EXPECT_GT(seen, 30);
}

// A gzip bomb is refused by its kind at its first piece, whatever the name it is asked by; the
// content check alone unpacks to a bound, and no further.
TEST_F(WithheldFilesTest, TheCheckIsBounded) {
    const QByteArray bomb = GzippedZeros(WithheldFiles::kMostRead + (8 << 20));
    ASSERT_GT(bomb.size(), 1000);
    ASSERT_LT(bomb.size(), 1 << 20);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WithheldFiles secretless;
    for (const char* name :
         {"pages/a.txt", "pages/a.htm", "images/a.png", "filters/a.SET", "a.gz"}) {
        SCOPED_TRACE(name);
        const QString why = withheldAs(secretless, dir, QString::fromUtf8(name), bomb);
        EXPECT_FALSE(why.isEmpty());
        EXPECT_FALSE(why.contains("compressed")) << why.toStdString();
    }
    // A server without secrets finds none in it.
    EXPECT_EQ(secretIn(secretless, bomb), "");
    // A stream is unpacked up to the bound: a secret within it is found, one past it is not.
    const QByteArray key = KnownSecrets::Key();
    EXPECT_EQ(secretIn(withheld, Gzipped(QByteArray(1 << 20, '\0') + key)),
              "it holds the credential key, compressed");
    EXPECT_EQ(
        secretIn(withheld, Gzipped(QByteArray(SecretMatcher::kMostUnpacked + 1024, '\0') + key)),
        "");
    // A picture that unpacks to more is served for what it holds.
    EXPECT_EQ(withheldAs(withheld, dir, "images/bomb.png", png() + bomb), "");
}

// The verdict on a file is kept while the file stays as it is, for the name's kind it was
// asked by; a file written since, or asked by a name of another kind, is checked again.
TEST_F(WithheldFilesTest, AVerdictIsKeptForAnUnchangedFile) {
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
    ASSERT_GT(writer.write(KnownSecrets::Ini()), 0);
    writer.close();
    EXPECT_FALSE(withheld.Known(again, "loans/list.txt"));
    EXPECT_FALSE(withheld.Withholds(again, "loans/list.txt").isEmpty());
    // A file the server reads itself is withheld whatever verdict its content had.
    withheld.Add({path});
    EXPECT_EQ(withheld.Withholds(again, "loans/list.txt"), "a file the server reads itself");
}

}  // namespace
