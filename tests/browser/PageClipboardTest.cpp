// What an outside page may read of the clipboard: a file manager's copy loses its files and their
// names; text, markup and pictures that name no file pass as they are.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/browser/PageClipboard.h"

namespace {

// An empty file in `scratch`; empty when it could not be made.
QString EmptyFile(const QTemporaryDir& scratch) {
    // The name holds no blank, so the rows below that test blanks and line ends vary only what
    // stands round the path.
    const QString path = scratch.filePath(QStringLiteral("segreto.txt"));
    QFile out(path);
    // The folder is tested first, so nothing is opened when it could not be made. Opening for
    // writing is what creates the file, and it is closed on return, when `out` goes out of scope,
    // leaving it on disk for as long as `scratch` lives.
    return scratch.isValid() && out.open(QIODevice::WriteOnly) ? path : QString();
}

}  // namespace

// The answer depends on the disk as well as on the text: "segreto.txt" and "nessuno" stand in the
// same folder, and only the first, which exists, counts as a file named. That is why the paths are
// built at run time from a real folder. An address that starts with "file:" counts by its form
// alone.
TEST(PageClipboardTest, TextNamesAFileByItsAddressOrItsPath) {
    QTemporaryDir scratch;
    const QString file = EmptyFile(scratch);
    ASSERT_FALSE(file.isEmpty());
    // A folder whose own name holds blanks. Cut at the first blank, the path would end in "/Le",
    // which is not there, so the row passes only if longer stretches of the line are tried too.
    const QString spaced = scratch.filePath(QStringLiteral("Le mie foto"));
    ASSERT_TRUE(QDir().mkdir(spaced));
    // The rows come in near pairs that mark where a path may begin and end. After a blank, a quote
    // or a line end the file is found; glued to "e" or to a web address's host it is not. With a
    // full stop after it, "segreto.txt." is no file, so the stop must be left off before the disk
    // is asked. The root exists, yet alone it does not count.
    const struct {
        const char* name;
        QString text;
        bool names;
    } cases[] = {
        {"plain words", QStringLiteral("Promessi sposi, 1840"), false},
        {"an address", QStringLiteral("file:///etc/hostname"), true},
        {"an address in a sentence", QStringLiteral("vedi FILE:/x qui"), true},
        {"a word ending in file", QStringLiteral("profile:/x"), false},
        {"a web address", QStringLiteral("https://example.org/a/b"), false},
        {"a file's path", file, true},
        {"a path among lines", QStringLiteral("uno\n  ") + file + QStringLiteral(" \r\ndue"), true},
        {"a folder's path", scratch.path(), true},
        {"a path to nothing", scratch.filePath(QStringLiteral("nessuno")), false},
        {"a path inside a line", QStringLiteral("in ") + file, true},
        {"a quoted path", QStringLiteral("\"") + file + QStringLiteral("\""), true},
        {"lines ended by CR alone", QStringLiteral("uno\r") + file + QStringLiteral("\rdue"), true},
        {"two paths on one line", scratch.filePath(QStringLiteral("nessuno")) + u' ' + file, true},
        {"a path ended by NUL", QStringLiteral("x ") + file + QChar(0) + QStringLiteral("y"), true},
        {"a path ending a sentence", QStringLiteral("vedi ") + file + u'.', true},
        {"a path with a blank", spaced, true},
        {"the root alone", QStringLiteral("5 / 3, /. e /.."), false},
        {"a path on the line after the root", QStringLiteral("/.\n") + file, true},
        {"a web address's path", QStringLiteral("https://example.org") + file, false},
        {"a path glued to a word", QStringLiteral("e") + file, false},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    for (const auto& c : cases)
        EXPECT_EQ(PageClipboard::NamesFile(c.text), c.names) << c.name;
}

// Each row fills a clipboard and says what must be left of it. The rule they share: a format that
// names a file is dropped whole, not edited, and a picture goes with it, since it may show what is
// in the file.
TEST(PageClipboardTest, APageGetsTheCopyLessItsFiles) {
    QTemporaryDir scratch;
    const QString file = EmptyFile(scratch);
    ASSERT_FALSE(file.isEmpty());
    const QUrl address = QUrl::fromLocalFile(file);
    // Just the eight bytes that open a PNG. The rows turn on which formats are present, so no
    // whole picture is needed.
    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const QString utf8 = QStringLiteral("text/plain;charset=utf-8");
    // When `copied` is false the other fields are not looked at, so such rows leave them empty.
    struct Expected {
        bool copied;  // false: the data goes as it is
        QString text;
        QString html;
        bool image;
        // Compared as a list, so order counts: text, then markup, then the picture. Changing the
        // order in which the copy is filled breaks the last row.
        QStringList formats;  // those of the copy, when it is one
    };
    const QStringList plain{QStringLiteral("text/plain")};
    const struct {
        const char* name;
        // Runs inside the loop below and may hold references to `file`, `address`, `png` and
        // `utf8`, which are declared before the table and outlive it.
        std::function<void(QMimeData&)> fill;
        Expected kept;
    } cases[] = {
        {"text",
         [](QMimeData& d) { d.setText(QStringLiteral("ciao")); },
         {false, {}, {}, false, {}}},
        {"text and markup",
         [](QMimeData& d) {
             d.setText(QStringLiteral("ciao"));
             d.setHtml(QStringLiteral("<b>ciao</b>"));
         },
         {false, {}, {}, false, {}}},
        {"a picture",
         [](QMimeData& d) { d.setImageData(QVariant(QByteArray("png"))); },
         {false, {}, {}, false, {}}},
        {"a picture of its own format",
         [&](QMimeData& d) { d.setData("image/png", png); },
         {false, {}, {}, false, {}}},
        {"text in the charset format alone",
         [&](QMimeData& d) { d.setData(utf8, "Manzoni, 1840"); },
         {false, {}, {}, false, {}}},
        {"text beside the selection's bookkeeping",
         [&](QMimeData& d) {
             d.setText(QStringLiteral("ciao"));
             // A format that is neither text, markup nor picture, yet it forces no copy, unlike
             // "application/x-other" in the last row.
             d.setData(QStringLiteral("TARGETS"), "\x01\x02");
         },
         {false, {}, {}, false, {}}},
        {"a file manager's copy",
         [&](QMimeData& d) {
             // Three formats, each naming the same file. All must go, so the copy is there but has
             // no formats at all.
             d.setUrls({address});
             d.setText(file);
             d.setData(QStringLiteral("x-special/gnome-copied-files"),
                       "copy\n" + address.toEncoded());
         },
         {true, {}, {}, false, {}}},
        {"a file list with the file's picture",
         [&](QMimeData& d) {
             d.setUrls({address});
             // The picture names nothing itself, but beside a file list it is dropped too. The
             // last row keeps its picture because no file is named there.
             d.setData("image/png", png);
         },
         {true, {}, {}, false, {}}},
        {"a path with its file's picture",
         [&](QMimeData& d) {
             d.setText(file);
             d.setImageData(QVariant(png));
         },
         {true, {}, {}, false, {}}},
        {"addresses beside text",
         [&](QMimeData& d) {
             d.setUrls({address});
             // The text does not name the file, so it outlives the list that stood beside it.
             d.setText(QStringLiteral("ciao"));
         },
         {true, QStringLiteral("ciao"), {}, false, plain}},
        {"the path alone", [&](QMimeData& d) { d.setText(file); }, {true, {}, {}, false, {}}},
        {"the path in the charset format alone",
         [&](QMimeData& d) { d.setData(utf8, file.toUtf8()); },
         {true, {}, {}, false, {}}},
        {"the path in the charset format beside plain text",
         [&](QMimeData& d) {
             d.setText(QStringLiteral("ciao"));
             // The two text formats are judged apart: here the plain one is kept, and in the next
             // row the one with the charset, from which text() then still answers "ciao".
             d.setData(utf8, file.toUtf8());
         },
         {true, QStringLiteral("ciao"), {}, false, plain}},
        {"the path in plain text beside the charset format",
         [&](QMimeData& d) {
             d.setText(file);
             d.setData(utf8, "ciao");
         },
         {true, QStringLiteral("ciao"), {}, false, {utf8}}},
        {"text in a charset nobody knows",
         [&](QMimeData& d) {
             d.setText(QStringLiteral("ciao"));
             // The bytes are a harmless word, but a charset that cannot be read leaves no way to
             // judge them, so the format is dropped and the plain text stays.
             d.setData(QStringLiteral("text/plain;charset=x-nessuno"), "ciao");
         },
         {true, QStringLiteral("ciao"), {}, false, plain}},
        {"a quoted path",
         [&](QMimeData& d) { d.setText(u'"' + file + u'"'); },
         {true, {}, {}, false, {}}},
        {"a path on a line ended by CR alone",
         [&](QMimeData& d) { d.setText(QStringLiteral("uno\r") + file + QStringLiteral("\rdue")); },
         {true, {}, {}, false, {}}},
        {"two paths on one line",
         [&](QMimeData& d) {
             // The first path leads to nothing and the second to the file. One that exists is
             // enough to drop the text.
             d.setText(scratch.filePath(QStringLiteral("nessuno")) + u' ' + file);
         },
         {true, {}, {}, false, {}}},
        {"markup with a file's address",
         [&](QMimeData& d) {
             d.setText(QStringLiteral("foto"));
             // Only the markup holds the address. It is dropped whole, and the plain "foto" is
             // kept.
             d.setHtml(QStringLiteral("<img src=\"") + address.toString() +
                       QStringLiteral("\">foto"));
         },
         {true, QStringLiteral("foto"), {}, false, plain}},
        {"another format beside text and a picture",
         [](QMimeData& d) {
             d.setText(QStringLiteral("ciao"));
             d.setHtml(QStringLiteral("<i>ciao</i>"));
             d.setImageData(QVariant(QByteArray("png")));
             // No file is named anywhere in this row: the unfamiliar format alone makes a copy
             // necessary, and everything else is carried over.
             d.setData(QStringLiteral("application/x-other"), "altro");
         },
         {true,
          QStringLiteral("ciao"),
          QStringLiteral("<i>ciao</i>"),
          true,
          {QStringLiteral("text/plain"), QStringLiteral("text/html"),
           QStringLiteral("application/x-qt-image")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each row, so no format is left over from the row before.
        QMimeData data;
        c.fill(data);
        // Null means the data may go as it is; otherwise the caller owns the reduced copy.
        const std::unique_ptr<QMimeData> kept = PageClipboard::WithoutFiles(data);
        // Stops the test here, because the fields compared below mean something only when both
        // sides agree that there is a copy.
        ASSERT_EQ(kept != nullptr, c.kept.copied);
        // Harmless must give the same verdict as WithoutFiles: true just where no copy was made.
        EXPECT_EQ(PageClipboard::Harmless(data), !c.kept.copied);
        if (!kept)
            continue;
        EXPECT_EQ(kept->formats(), c.kept.formats);
        EXPECT_EQ(kept->text(), c.kept.text);
        EXPECT_EQ(kept->html(), c.kept.html);
        EXPECT_EQ(kept->hasImage(), c.kept.image);
        // Looks for the raw PNG format by its name, so that a picture left in that form is caught
        // as well.
        EXPECT_FALSE(kept->formats().contains(QStringLiteral("image/png")) && !c.kept.image);
        // What is kept is clean: looked at again, it goes as it is.
        EXPECT_EQ(PageClipboard::WithoutFiles(*kept), nullptr);
    }
}

// Markup names a file however its address is written, as the engine reads the references.
TEST(PageClipboardTest, MarkupIsJudgedAsTheEngineReadsIt) {
    // The markup is the only format in each row, so whether a copy comes back depends on how the
    // markup alone is read.
    QTemporaryDir scratch;
    const QString file = EmptyFile(scratch);
    ASSERT_FALSE(file.isEmpty());
    // With each slash written as "&#47;" the path is nowhere in the raw bytes; it appears only
    // once the references are decoded.
    QString slashes = file;
    slashes.replace(u'/', QStringLiteral("&#47;"));
    const struct {
        const char* name;
        // Bytes rather than a string, so that one row can be UTF-16. Its 50 bytes are 25
        // characters of two bytes, in the byte order of a little-endian machine, as the mark
        // before them says.
        QByteArray html;
        bool names;
    } cases[] = {
        {"plain markup", "<p>I promessi sposi &amp; altro</p>", false},
        {"a decimal reference", "<img src=\"file&#58;///etc/hostname\">", true},
        {"a long decimal reference", "<img src=\"file&#0000058///etc/hostname\">", true},
        {"a hexadecimal reference", "<a href=\"FILE&#x3A;/x\">x</a>", true},
        {"a named reference", "<a href=\"file&colon;/x\">x</a>", true},
        {"a tab inside the scheme", "<a href=\"fi&Tab;le:/x\">x</a>", true},
        {"a path of references", "<p>" + slashes.toUtf8() + "</p>", true},
        {"a path in an attribute", "<a title='" + file.toUtf8() + "'>x</a>", true},
        {"a web address", "<a href=\"https://example.org/profile&#58;x\">x</a>", false},
        {"markup in UTF-16 with its mark",
         QByteArray("\xFF\xFE", 2) +
             QByteArray(reinterpret_cast<const char*>(u"<a href=\"file:///x\">x</a>"), 50),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        // Set as raw bytes, not through setHtml, so finding the encoding is left to the code under
        // test.
        data.setData(QStringLiteral("text/html"), c.html);
        const std::unique_ptr<QMimeData> kept = PageClipboard::WithoutFiles(data);
        EXPECT_EQ(kept != nullptr, c.names);
        if (kept) {
            EXPECT_TRUE(kept->formats().isEmpty());
        }
    }
    // References are decoded once, in one pass: "&lt" works without its semicolon, and the "&"
    // that comes from "&amp;" does not join the "e" after it. An unknown name and a number without
    // digits stay as written.
    EXPECT_EQ(PageClipboard::HtmlText(QStringLiteral("a&#58;b&#x2F;c&sol;d&lt&amp;e&nessuno;&#;")),
              QStringLiteral("a:b/c/d<&e&nessuno;&#;"));
}
