/*
 * Tests how desktop entry files are read as shortcuts: an Exec line split into words, escapes
 * undone, and GetLinkInfo filling its out parameters from a file. The file tests write and close
 * their entry before the call, so that buffered bytes are on disk when it is read by path.
 * GetLinkInfo returns false on success and true on failure, with the details left in the shared
 * error state.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "autolist/ShellLink.h"
#include "autolist/modIShellLnk.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

TEST(ShellLinkTest, ExecLinesAreSplitLikeTheDesktopDoes) {
    struct Case {
        const char* exec;
        QStringList words;
    };
    // Runs of spaces part the words, and quotes keep a space within one. Field codes such as %U
    // vanish without leaving an empty word, while "100%%" gives "100%". An unclosed quote yields
    // no words at all, not a partial list.
    const Case cases[] = {
        {"/usr/bin/app --x", {"/usr/bin/app", "--x"}},
        {"  app   %U ", {"app"}},
        {"\"/opt/My App/run\" -f %f", {"/opt/My App/run", "-f"}},
        {"\"/opt/a\\\"b\" 100%%", {"/opt/a\"b", "100%"}},
        {"app; rm -rf /", {"app;", "rm", "-rf", "/"}},
        {"\"unclosed", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShellLink::ExecWords(QString::fromUtf8(c.exec)), c.words) << c.exec;
    EXPECT_EQ(ShellLink::Unescape(QStringLiteral("a\\sb\\\\c\\n")), QStringLiteral("a b\\c\n"));
}

TEST(ShellLinkTest, ReadsTheDesktopEntryGroup) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("edit.desktop"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The Exec of the other group and the Name[it] line are decoys: only the [Desktop Entry] group
    // and the plain Name may count. The target is the first Exec word, without its quotes.
    f.write(
        "# a shortcut\n[Other]\nExec=/usr/bin/not-this\n[Desktop Entry]\nType=Application\n"
        "Name=Editor\nName[it]=Editore\nComment=Testi\nExec=\"/opt/my editor/ed\" %F\n"
        "Icon=accessories-text-editor\n");
    f.close();
    QString target, name, comment, icon;
    // Starts at -1 so that the 0 checked below must have been set by the call.
    qint32 index = -1, show = -1;
    ASSERT_FALSE(modIShellLnk::GetLinkInfo(file, target, name, comment, icon, index, show));
    EXPECT_EQ(target, QStringLiteral("/opt/my editor/ed"));
    EXPECT_EQ(name, QStringLiteral("Editor"));
    EXPECT_EQ(comment, QStringLiteral("Testi"));
    EXPECT_EQ(icon, QStringLiteral("accessories-text-editor"));
    EXPECT_EQ(index, 0);
}

TEST(ShellLinkTest, AFileThatIsNoShortcutIsAnError) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain.desktop"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Exec=/usr/bin/x\n");
    f.close();
    QString target, name, comment, icon;
    qint32 index = 0, show = 0;
    for (const QString& path : {file, dir.filePath(QStringLiteral("missing.desktop"))}) {
        // Cleared for each path, so that the missing file cannot pass on the error left by the
        // file without a group.
        KxRtxOle::Utility::ErrorClear();
        EXPECT_TRUE(modIShellLnk::GetLinkInfo(path, target, name, comment, icon, index, show));
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000);
        EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(), QStringLiteral("ShellLink Error"));
        EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("modIShellLnk.GetLinkInfo"));
    }
}

}  // namespace
