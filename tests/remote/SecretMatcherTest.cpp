#include <gtest/gtest.h>

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "Gzipped.h"
#include "KnownSecrets.h"
#include "tools/qrserve/SecretMatcher.h"
#include "tools/qrserve/ServerSecrets.h"

namespace {

// The search for the server's secrets (KnownSecrets), as their files in a folder of its own give
// them.
class SecretMatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ServerSecrets::Sources sources;
        ASSERT_TRUE(KnownSecrets::Write(dir.path(), sources));
        secrets.SetSources(sources);
        quint64 generation = 0;
        matcher = secrets.Current(generation);
        ASSERT_FALSE(matcher->Empty());
    }
    QTemporaryDir dir;
    ServerSecrets secrets;
    std::shared_ptr<const SecretMatcher> matcher;
};

// What the search finds in `bytes` fed in pieces of `piece` bytes after a first one of `first`.
QString foundIn(const SecretMatcher& matcher, const QByteArray& bytes, qsizetype first,
                qsizetype piece) {
    SecretMatcher::Scan scan(matcher);
    scan.Feed(bytes.constData(), std::min(first, bytes.size()));
    for (qsizetype at = first; at < bytes.size(); at += piece)
        scan.Feed(bytes.constData() + at, std::min(piece, bytes.size() - at));
    return scan.Finish();
}

// The verdict on `bytes` is `secret` however the content comes: whole, a byte at a time, and cut
// in two at every position. Names the first way that differs; "" when none does.
std::string everyCut(const SecretMatcher& matcher, const QByteArray& bytes, bool secret) {
    const auto differs = [secret](const QString& found) {
        return found.startsWith(QLatin1String("it holds ")) != secret ||
               (!secret && !found.isEmpty());
    };
    const qsizetype size = bytes.size();
    if (differs(foundIn(matcher, bytes, size, size)))
        return "whole";
    if (differs(foundIn(matcher, bytes, 1, 1)))
        return "a byte at a time";
    for (qsizetype cut = 1; cut < size; ++cut) {
        if (differs(foundIn(matcher, bytes, cut, size)))
            return "cut at " + std::to_string(cut);
    }
    return {};
}

// `text` cut into pieces of `width` characters, `between` between them.
// Each piece written as `written` writes it (escaped), when given.
QByteArray cutBy(const QByteArray& text, qsizetype width, const QByteArray& between,
                 QByteArray (*written)(const QByteArray&) = nullptr) {
    QByteArray out;
    for (qsizetype at = 0; at < text.size(); at += width) {
        const QByteArray piece = text.mid(at, width);
        out += (at > 0 ? between : QByteArray()) + (written ? written(piece) : piece);
    }
    return out;
}

struct Split {
    const char* what;
    QByteArray before;   // what opens the line
    QByteArray between;  // between two pieces of the written secret
    QByteArray after;    // what ends it
};

// The splits of a string in a script, a style sheet and a page by comments of any text.
const Split kCommentSplits[] = {
    {"JS, a block comment with words", "var h = \"", "\" /* part */ + \"", "\";\n"},
    {"JS, a block comment of one letter", "var h = \"", "\"/*x*/+\"", "\";\n"},
    {"JS, a block comment with stars", "var h = '", "' + /** the * rest **/ '", "';\n"},
    {"JS, a line comment between pieces", "var h = \"", "\" + // part\n    \"", "\";\n"},
    {"JS, a line comment with a link", "var h = '", "' + // see https://x.org/a\r\n  '", "';\n"},
    {"JS, a line comment to a carriage return alone", "var h = '", "' + // part\r  '", "';\n"},
    {"JS, a comment over lines", "h = `", "` + /* one\n   two 3 */ `", "`;\n"},
    {"JS, after a link on the line", "var u = \"https://x.org/a\", h = \"", "\" /* x */ + \"",
     "\";\n"},
    {"CSS, a comment between strings", "a::after { content: \"", "\"/* c */\"", "\" }\n"},
    {"CSS, comments with words", "p::before{content:'", "'/* color: #fff; */\n  '", "'}\n"},
    {"HTML, a comment", "<p>", "<!-- x -->", "</p>\n"},
    {"HTML, comments with words and dashes", "<div>", "<!-- nota - da -- rivedere -->", "</div>\n"},
    {"HTML, a comment and a line end", "<pre>", "<!--\n  parte 2\n-->", "</pre>\n"},
    {"a comment right after a piece", "x = ", "/* gkm */", "\n"},
    {"JSON, escaped slashes before", "{\"p\": \"a\\/\\/b\", \"h\": \"", "\" /* x */ + \"", "\"}\n"},
};

// The written forms of the secrets that are cut.
struct WrittenSecret {
    const char* what;
    QByteArray text;
    QByteArray (*escaped)(const QByteArray&) = nullptr;  // how each piece is written
};

// Each character of `text` as a link's escape ("%2F").
QByteArray percentEscaped(const QByteArray& text) {
    QByteArray out;
    for (const char c : text)
        out += "%" + QByteArray(1, c).toHex().toUpper();
    return out;
}

// Its slashes escaped, as JSON may write them.
QByteArray slashesEscaped(const QByteArray& text) {
    return QByteArray(text).replace("/", "\\/");
}

std::vector<WrittenSecret> writtenSecrets() {
    const QByteArray hash64 = KnownSecrets::Hash().toBase64(QByteArray::OmitTrailingEquals);
    return {
        // "o/HIX…": a "/" before a comment's "/*".
        {"the hash's base64, its slashes escaped", hash64, slashesEscaped},
        {"the hash's base64, each character a link's escape", hash64, percentEscaped},
        {"the key in hex", KnownSecrets::Key().toHex()},
        {"the hash's base64", KnownSecrets::Hash().toBase64(QByteArray::OmitTrailingEquals)},
        {"the salt's base64", KnownSecrets::Salt().toBase64(QByteArray::OmitTrailingEquals)},
        {"a credential's base64url",
         KnownSecrets::PasswordBox().toBase64(QByteArray::Base64UrlEncoding |
                                              QByteArray::OmitTrailingEquals)},
    };
}

// A secret written in a script, a style sheet or a page, in pieces shorter than the search's run,
// with a comment of any text between them, is found however the file is cut; the same page with
// a value that is no secret is served.
TEST_F(SecretMatcherTest, CopiesSplitByCommentsAreFound) {
    const QByteArray ordinary = QByteArray("Il barone rampante, Italo Calvino").toHex();
    for (const Split& split : kCommentSplits) {
        for (const WrittenSecret& written : writtenSecrets()) {
            for (const qsizetype width : {qsizetype{2}, qsizetype{5}, qsizetype{15}}) {
                SCOPED_TRACE(std::string(split.what) + ", " + written.what + " in pieces of " +
                             std::to_string(width));
                const QByteArray file = "// a page\n" + split.before +
                                        cutBy(written.text, width, split.between, written.escaped) +
                                        split.after;
                EXPECT_EQ(everyCut(*matcher, file, true), "") << file.toStdString();
                const QByteArray served = "// a page\n" + split.before +
                                          cutBy(ordinary, width, split.between) + split.after;
                EXPECT_EQ(everyCut(*matcher, served, false), "") << served.toStdString();
            }
        }
    }
}

// A "/*" never closed (in a string, a path) hides nothing past the longest comment: a secret split
// by line comments after it is found.
TEST_F(SecretMatcherTest, ACommentNeverClosedIsText) {
    const QByteArray hex = KnownSecrets::Key().toHex();
    QByteArray file = "var glob = \"dir/*.txt\";\n";
    for (int line = 0; line < 200; ++line)
        file +=
            "var n" + QByteArray::number(line) + " = glob + " + QByteArray::number(line) + ";\n";
    ASSERT_GT(file.size(), 4096);
    file += "var h = \"" + cutBy(hex, 8, "\" + // part\n  \"") + "\";\n";
    EXPECT_EQ(everyCut(*matcher, file, true), "");
}

// A secret cut by a tag with fewer characters on either side than the search's run is found
// however the file is cut, a small file as a large one.
TEST_F(SecretMatcherTest, AShortSplitIsFoundAtEveryCut) {
    const QByteArray hex = KnownSecrets::Key().toHex().left(17);
    for (const QByteArray& tag : {QByteArray("<b>"), QByteArray("</span><span class=\"h\">"),
                                  QByteArray("<!-- x -->"), QByteArray("/* x */")}) {
        for (qsizetype before = 1; before < hex.size(); ++before) {
            SCOPED_TRACE(tag.toStdString() + " after " + std::to_string(before));
            const QByteArray split = hex.left(before) + tag + hex.mid(before);
            EXPECT_EQ(everyCut(*matcher, split, true), "");
            EXPECT_EQ(everyCut(*matcher, "<p>" + split + "</p>\n", true), "");
        }
    }
}

// `bytes` through the system's `program` with `arguments` (a dump): its output; "" when it does
// not run.
QByteArray dumped(const QTemporaryDir& dir, const QByteArray& bytes, const QString& program,
                  const QStringList& arguments) {
    QFile file(dir.filePath(QStringLiteral("dumped.bin")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    QProcess dump;
    dump.start(program, arguments + QStringList{file.fileName()});
    if (!dump.waitForFinished(30000) || dump.exitStatus() != QProcess::NormalExit ||
        dump.exitCode() != 0)
        return {};
    return dump.readAllStandardOutput();
}

// What od prints of a file that holds a secret, in its own form (words of six octal digits) and
// in its other common ones, is found; its dump of an ordinary file is served.
TEST_F(SecretMatcherTest, ADumpOfASecretIsFound) {
    const QString od = QStandardPaths::findExecutable(QStringLiteral("od"));
    if (od.isEmpty())
        GTEST_SKIP() << "no od";
    const QByteArray ordinary = "Il barone rampante, Italo Calvino, Einaudi 1957, p. 3\n";
    const QStringList forms[] = {{},
                                 {QStringLiteral("-An")},
                                 {QStringLiteral("-o")},
                                 {QStringLiteral("-x")},
                                 {QStringLiteral("-An"), QStringLiteral("-x")},
                                 {QStringLiteral("-tu1")},
                                 {QStringLiteral("-td1")},
                                 {QStringLiteral("-Ad"), QStringLiteral("-tu1")},
                                 {QStringLiteral("-tx1")}};
    // The salt is as short as a secret is: after 8 bytes its dump is cut by a line's offset.
    const std::pair<const char*, QByteArray> secrets[] = {{"the key", KnownSecrets::Key()},
                                                          {"the salt", KnownSecrets::Salt()}};
    for (const QStringList& form : forms) {
        for (const auto& [what, secret] : secrets) {
            for (const qsizetype offset :
                 {qsizetype{0}, qsizetype{1}, qsizetype{8}, qsizetype{13}}) {
                SCOPED_TRACE("od " + form.join(' ').toStdString() + ", " + what + " after " +
                             std::to_string(offset));
                const QByteArray withKey = ordinary.left(offset) + secret + ordinary;
                const QByteArray dump = dumped(dir, withKey, od, form);
                ASSERT_FALSE(dump.isEmpty());
                EXPECT_EQ(everyCut(*matcher, dump, true), "") << dump.toStdString();
                const QByteArray plain = dumped(dir, ordinary.repeated(4), od, form);
                ASSERT_FALSE(plain.isEmpty());
                EXPECT_EQ(everyCut(*matcher, plain, false), "") << plain.toStdString();
            }
        }
    }
}

// `bytes`' base64 in lines of 76 characters.
QByteArray base64Lines(const QByteArray& bytes) {
    return cutBy(bytes.toBase64(), 76, "\n");
}

// A compressed copy in base64 is found after other base64 runs that open like a stream, on the
// lines before it or on its own line after a blank: a harmless stream (padded or not), a word that
// opens like one, one damaged; however the file is cut.
TEST_F(SecretMatcherTest, ACompressedCopyAfterOtherRunsIsFound) {
    const QByteArray registry = KnownSecrets::Registry();
    // A stream whose base64 needs no "=": its length a multiple of three.
    QByteArray unpadded;
    for (int words = 1; unpadded.isEmpty() || unpadded.size() % 3 != 0; ++words)
        unpadded = Zlibbed(QByteArray("Il barone rampante ").repeated(words));
    ASSERT_FALSE(unpadded.toBase64().endsWith('='));
    const QByteArray harmless = Zlibbed("<html><body>Aiuto</body></html>").toBase64();
    const QByteArray damaged =
        Zlibbed("Il barone rampante").left(9).toBase64(QByteArray::OmitTrailingEquals);
    const std::pair<const char*, QByteArray> before[] = {
        {"a harmless stream without padding", unpadded.toBase64() + "\n"},
        {"a harmless stream with padding", harmless + "\n"},
        {"a word that opens like a stream", "eJzz\n"},
        {"a word that opens like a stream, a blank after", "eJzz "},
        {"a gzip head alone", "H4sIAAAA\r\n"},
        {"a damaged stream", damaged + "\n"},
        {"two harmless streams", unpadded.toBase64() + "\n" + harmless + "\n"},
        {"five words like streams", "eJzz eJzz\neJzz\neJzz eJzz\n"},
    };
    const std::pair<const char*, QByteArray> copies[] = {
        {"the registry gzipped", base64Lines(Gzipped(registry))},
        {"the key zlib-compressed", base64Lines(Zlibbed(KnownSecrets::Key()))},
    };
    for (const auto& [what, first] : before) {
        for (const auto& [copy, lines] : copies) {
            SCOPED_TRACE(std::string(copy) + " after " + what);
            EXPECT_EQ(everyCut(*matcher, first + lines + "\n", true), "");
            EXPECT_EQ(everyCut(*matcher, "data = \"" + first + lines + "\";\n", true), "");
            // The same runs with an ordinary page compressed instead are served.
            EXPECT_EQ(
                everyCut(*matcher, first + base64Lines(Gzipped("<p>Il barone rampante</p>")) + "\n",
                         false),
                "");
        }
    }
}

// Four words that open like streams and are damaged within their first bytes, in each of the
// ways zlib tells first, are done at once: the compressed copy on the next line, a fifth stream
// of the run, is unpacked. Words whose first bytes are sound go on, and leave no room for it.
TEST_F(SecretMatcherTest, WordsDamagedAtOnceLeaveRoomForTheCopy) {
    const std::pair<const char*, QByteArray> damaged[] = {
        {"a block of no type", "789c07000000"},
        {"a stored block's lengths that differ", "789c01050000004141"},
        {"a distance past the start", "789c03020000"},
        {"a length of no code", "789c1b030000"},
        {"a distance of no code", "789c033e0000"},
        {"too many lengths", "789cf5000000"},
        {"an incomplete code of code lengths", "789c05000200000000"},
        {"an over-full code of code lengths", "789c05002400000000"},
        {"gzip's unknown flags", "1f8b08e00000"},
        {"gzip's unknown method", "1f8b07000000"},
    };
    const QByteArray copy = base64Lines(Zlibbed(KnownSecrets::Key())) + "\n";
    for (const auto& [what, hex] : damaged) {
        SCOPED_TRACE(what);
        const QByteArray word = QByteArray::fromHex(hex).toBase64();
        ASSERT_FALSE(word.endsWith('='));
        const QByteArray words = word + " " + word + "\n" + word + " " + word + "\n";
        EXPECT_EQ(everyCut(*matcher, words + copy, true), "");
    }
    // Stored blocks of sound lengths go on past their words.
    const QByteArray stored = QByteArray::fromHex("789c01ff0000ff4141").toBase64();
    const QByteArray words = stored + " " + stored + "\n" + stored + " " + stored + "\n";
    EXPECT_EQ(everyCut(*matcher, words + copy, false), "");
}

// A stream that unpacks to no more than a run of a secret's bytes is found, as bytes and in
// base64, zlib's and gzip's.
TEST_F(SecretMatcherTest, AStreamOfJustARunIsFound) {
    const QByteArray run = KnownSecrets::Key().left(SecretMatcher::kRawRun);
    const std::pair<const char*, QByteArray> streams[] = {
        {"zlib's, as bytes", "\x89PNG\r\n" + Zlibbed(run)},
        {"gzip's, as bytes", "\x89PNG\r\n" + Gzipped(run)},
        {"zlib's, in base64", "data " + base64Lines(Zlibbed(run)) + "\n"},
        {"gzip's, in base64", "data " + base64Lines(Gzipped(run)) + "\n"},
    };
    for (const auto& [what, content] : streams) {
        SCOPED_TRACE(what);
        EXPECT_EQ(everyCut(*matcher, content, true), "");
    }
}

// Each compressed stream is read on its own, the one after another as the first: the halves of a
// secret's hex, each too short to be searched for, in two streams one after another are no copy,
// as bytes and in base64; the same halves in one stream are.
TEST_F(SecretMatcherTest, EachStreamIsReadOnItsOwn) {
    const QByteArray hex = KnownSecrets::Key().toHex().left(SecretMatcher::kTextRun + 4);
    const QByteArray first = "<p>" + hex.left(hex.size() / 2);
    const QByteArray second = hex.mid(hex.size() / 2) + "</p>";
    const std::pair<const char*, QByteArray (*)(const QByteArray&)> forms[] = {
        {"as bytes", [](const QByteArray& bytes) { return bytes; }},
        {"in base64", [](const QByteArray& bytes) { return base64Lines(bytes) + "\n"; }},
    };
    for (const auto& [what, written] : forms) {
        SCOPED_TRACE(what);
        EXPECT_EQ(everyCut(*matcher, written(Gzipped(first)) + written(Gzipped(second)), false),
                  "");
        EXPECT_EQ(everyCut(*matcher, written(Gzipped(first + second)), true), "");
    }
}

// Ordinary scripts, style sheets and pages, with comments, links, divisions and paths, are
// served: the demo's pages, and some written here.
TEST_F(SecretMatcherTest, OrdinaryPagesWithCommentsAreServed) {
    qint32 seen = 0;
    QDirIterator files(QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages"), QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        SCOPED_TRACE(file.fileName().toStdString());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(foundIn(*matcher, bytes, bytes.size(), bytes.size()), "");
        EXPECT_EQ(foundIn(*matcher, bytes, 1, 7), "");
        ++seen;
    }
    EXPECT_GT(seen, 10);
    const std::pair<const char*, QByteArray> pages[] = {
        {"a script",
         "/* Ricerca rapida: 3 campi */\nfunction cerca(a, b) { // a / b\n"
         "  var url = \"https://example.org/cgi/\" + a; /* a1b2c3d4 */ return a / b * 2;\n"
         "}\n// e0f1a2b3c4d5e6f7\n"},
        {"a style sheet",
         "/* colori */ body { color: #333; /* a1b2c3 */ background: url(/img/a.png) }\n"
         "p::after { content: \"a1b2\"/* x */\"c3d4\" }\n"},
        {"a page",
         "<!DOCTYPE html>\n<html><!-- testata --><body><p>Sala 3<!-- a1b2c3d4 -->e5f6</p>\n"
         "<a href=\"//example.org/a/*b\">x</a> 1/2 <!-- -->\n</body></html>\n"},
        {"an unclosed comment", "var a = b /* e0f1a2b3c4d5e6f7a8b9"},
    };
    for (const auto& [what, page] : pages) {
        SCOPED_TRACE(what);
        EXPECT_EQ(everyCut(*matcher, page, false), "");
    }
}

}  // namespace
