#include <gtest/gtest.h>

#include <QByteArray>
#include <algorithm>

#include "Gzipped.h"
#include "tools/qrserve/ServedKind.h"

namespace {

// Why `bytes` asked for as `name` is not of its kind ("" when it is), fed in pieces of `piece`
// bytes, as a file is read.
QString kindOf(const char* name, const QByteArray& bytes, qsizetype piece = 7) {
    ServedKind kind{QString::fromUtf8(name)};
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        if (!kind.Feed(bytes.constData() + at, std::min(piece, bytes.size() - at)))
            break;
    }
    return kind.Finish();
}

// A record-number set file of one member, as a filter file holds it (hand-written: the header
// and a list payload of one number).
QByteArray setFile() {
    QByteArray bytes("QRNS\x01\x01\x00\x00", 8);
    bytes += QByteArray("\x10\x00\x00\x00\x01\x00\x00\x00\x04\x00\x00\x00\xde\xad\xbe\xef", 16);
    bytes += QByteArray("\x05\x00\x00\x00", 4);
    return bytes;
}

struct KindCase {
    const char* what;
    const char* name;
    QByteArray bytes;
    bool served;
};

// Each kind by its name and its content: what the terminals fetch is served, what only bears
// such a name is not. A text is not judged by its shape.
TEST(ServedKindTest, AFileIsServedOnlyAsWhatItsNameSays) {
    const KindCase cases[] = {
        {"page", "pages/it/home.htm", "<!DOCTYPE html>\n<html><body>Aiuto</body></html>\n", true},
        {"page with a byte-order mark and blanks", "pages/a.HTML",
         "\xEF\xBB\xBF\r\n  <html lang=\"it\">Citt\xC3\xA0</html>", true},
        {"page in Windows-1252", "pages/b.htm", "<p>Citt\xE0 e \x93virgolette\x94</p>", true},
        {"template with markers", "pages/record.htm", "<table><!--#TITLE--></table>", true},
        {"picture in markup", "pages/logo.svg", "<?xml version=\"1.0\"?><svg></svg>", true},
        {"style sheet of selectors", "pages/catalogue.css",
         "[dir=rtl] .menu {\n  float: right;\n}\na[href=\"x\"] { }\n", true},
        {"script opening with an array", "pages/quicksearch.js",
         "[1, 2].forEach(n => show(n));\nconst size = 3;\n", true},
        {"script of assignments", "pages/set.js", "var size = 3;\nlet name = \"x\";\n", true},
        {"loans list", "loans/demo-loans.txt", "# copies\n0000002\tPRESTITO\t15/01/2027\n", true},
        {"text of words", "pages/note.txt", "Il barone rampante di Italo Calvino, 1957\n", true},
        {"a short word", "pages/word.txt", "rampante\n", true},
        {"a number", "pages/year.txt", "1957\n", true},
        {"png", "images/p1.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true},
        {"gif", "images/a.GIF", QByteArray("GIF89a\x01\0\x01\0", 10), true},
        {"jpeg", "images/a.jpg", QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0", 11), true},
        {"bitmap", "images/a.bmp", QByteArray("BM\x36\0\0\0", 6), true},
        {"tiff", "images/a.tif", QByteArray("II*\0\x08\0\0\0", 8), true},
        {"webp", "images/a.webp", QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16), true},
        {"filter file", "filters/ODD.SET", setFile(), true},
        {"filter file of another name", "filters/odd", setFile(), true},
        // Text of any shape: what it holds is the secrets check's to judge.
        {"JSON object as a script", "pages/f.js", "{\"Users\": [{\"Name\": \"x\"}]}", true},
        {"JSON array as text", "pages/g.txt", "[ {\"a\": 1.5e3, \"b\": [true, null]} ]\n", true},
        {"JSON string as text", "pages/h.txt", "\"c2VjcmV0\"\n", true},
        {"JSON deeper than a style sheet goes", "pages/deep.css",
         QByteArray(70000, '[') + QByteArray(70000, ']'), true},
        {"settings as text", "pages/i.txt", "; site\nFile=<*>SB1:abc<@>/etc/r.json\n", true},
        {"settings with a section as a style sheet", "pages/j.css",
         "[QRSERVE]\nPrivateKey=/etc/k\n", true},
        {"encoded word", "pages/k.txt", "q83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJ\n", true},
        {"encoded word over lines", "pages/l.js", "q83vEjRWeJq83vEjRWeJ\nq83vEjRWeJq83vEjRWeJ\n",
         true},

        {"page that opens with no markup", "pages/c.htm", "Aiuto\n<p>x</p>", false},
        {"empty page", "pages/empty.htm", "", false},
        {"page in UTF-16", "pages/d.htm", QByteArray("\xFF\xFE<\0h\0", 6), false},
        {"style sheet with a NUL", "pages/e.css", QByteArray("body {\0}", 8), false},
        {"gzip as text", "pages/m.txt", Gzipped("<html></html>"), false},
        {"gzip as a page", "pages/n.htm", Gzipped("<html></html>"), false},
        {"gzip as a picture", "images/o.png", Gzipped("<html></html>"), false},
        {"png as jpeg", "images/p.jpg", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
        {"picture cut short", "images/q.png", "\x89PN", false},
        {"registry by its own name", "registry.json", "{\"Format\": 1}", false},
        {"key file", "qrove.key", QByteArray(32, '\x9c'), false},
        {"ini file", "server.ini", "[QREGISTRY]\nFile=x\n", false},
        {"set cut short", "filters/r.SET", setFile().left(26), false},
        {"set of another version", "filters/s.SET", QByteArray("QRNS\x02\x01\x00\x00", 8), false},
        {"no extension, no set", "README", "Il barone rampante\n", false},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const qsizetype piece : {qsizetype{1}, qsizetype{7}, qsizetype{1} << 20}) {
            const QString why = kindOf(c.name, c.bytes, piece);
            EXPECT_EQ(why.isEmpty(), c.served) << piece << ": " << why.toStdString();
        }
    }
}

// What shows at its start stops the reading: a gzip asked for as a page or a picture needs no
// more than its first piece.
TEST(ServedKindTest, AFileOfAnotherKindIsRefusedAtItsStart) {
    const QByteArray bomb = GzippedZeros(qint64{16} << 20);
    ASSERT_GT(bomb.size(), 64);
    for (const char* name : {"a.txt", "a.htm", "a.css", "a.png", "a.jpg", "a.SET", "a.gz"}) {
        SCOPED_TRACE(name);
        ServedKind kind{QString::fromUtf8(name)};
        EXPECT_FALSE(kind.Feed(bomb.constData(), 32));
        EXPECT_FALSE(kind.Finish().isEmpty());
    }
}

// The kinds served by name, as docs/remote.md lists them.
TEST(ServedKindTest, TheKindsByName) {
    EXPECT_EQ(ServedKind::Extensions().join(' '),
              "htm html svg css js txt png gif jpg jpeg bmp ico tif tiff webp");
}

}  // namespace
