// What an outside page may read of the clipboard: a file manager's copy loses its files and their
// names; text, markup and pictures that name no file pass as they are.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/browser/PageClipboard.h"

namespace {

// An empty file in `scratch`; empty when it could not be made.
QString EmptyFile(const QTemporaryDir& scratch) {
    const QString path = scratch.filePath(QStringLiteral("segreto.txt"));
    QFile out(path);
    return scratch.isValid() && out.open(QIODevice::WriteOnly) ? path : QString();
}

}  // namespace

TEST(PageClipboardTest, TextNamesAFileByItsAddressOrItsPath) {
    QTemporaryDir scratch;
    const QString file = EmptyFile(scratch);
    ASSERT_FALSE(file.isEmpty());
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
        {"a path inside a line", QStringLiteral("in ") + file, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageClipboard::NamesFile(c.text), c.names) << c.name;
}

TEST(PageClipboardTest, APageGetsTheCopyLessItsFiles) {
    QTemporaryDir scratch;
    const QString file = EmptyFile(scratch);
    ASSERT_FALSE(file.isEmpty());
    const QUrl address = QUrl::fromLocalFile(file);
    struct Expected {
        bool copied;  // false: the data goes as it is
        QString text;
        QString html;
        bool image;
    };
    const struct {
        const char* name;
        std::function<void(QMimeData&)> fill;
        Expected kept;
    } cases[] = {
        {"text", [](QMimeData& d) { d.setText(QStringLiteral("ciao")); }, {false, {}, {}, false}},
        {"text and markup",
         [](QMimeData& d) {
             d.setText(QStringLiteral("ciao"));
             d.setHtml(QStringLiteral("<b>ciao</b>"));
         },
         {false, {}, {}, false}},
        {"a picture",
         [](QMimeData& d) { d.setImageData(QVariant(QByteArray("png"))); },
         {false, {}, {}, false}},
        {"a file manager's copy",
         [&](QMimeData& d) {
             d.setUrls({address});
             d.setText(file);
             d.setData(QStringLiteral("x-special/gnome-copied-files"),
                       "copy\n" + address.toEncoded());
         },
         {true, {}, {}, false}},
        {"addresses beside text",
         [&](QMimeData& d) {
             d.setUrls({address});
             d.setText(QStringLiteral("ciao"));
         },
         {true, QStringLiteral("ciao"), {}, false}},
        {"the path alone", [&](QMimeData& d) { d.setText(file); }, {true, {}, {}, false}},
        {"markup with a file's address",
         [&](QMimeData& d) {
             d.setText(QStringLiteral("foto"));
             d.setHtml(QStringLiteral("<img src=\"") + address.toString() +
                       QStringLiteral("\">foto"));
         },
         {true, QStringLiteral("foto"), {}, false}},
        {"another format beside text and a picture",
         [](QMimeData& d) {
             d.setText(QStringLiteral("ciao"));
             d.setHtml(QStringLiteral("<i>ciao</i>"));
             d.setImageData(QVariant(QByteArray("png")));
             d.setData(QStringLiteral("application/x-other"), "altro");
         },
         {true, QStringLiteral("ciao"), QStringLiteral("<i>ciao</i>"), true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        c.fill(data);
        const std::unique_ptr<QMimeData> kept = PageClipboard::WithoutFiles(data);
        ASSERT_EQ(kept != nullptr, c.kept.copied);
        if (!kept)
            continue;
        EXPECT_FALSE(kept->hasUrls());
        EXPECT_EQ(kept->hasText(), !c.kept.text.isEmpty());
        EXPECT_EQ(kept->text(), c.kept.text);
        EXPECT_EQ(kept->hasHtml(), !c.kept.html.isEmpty());
        EXPECT_EQ(kept->html(), c.kept.html);
        EXPECT_EQ(kept->hasImage(), c.kept.image);
        for (const QString& format : kept->formats())
            EXPECT_FALSE(format.startsWith(u"x-special") || format.contains(u"uri-list"))
                << format.toStdString();
        // What is kept is clean: looked at again, it goes as it is.
        EXPECT_EQ(PageClipboard::WithoutFiles(*kept), nullptr);
    }
}
