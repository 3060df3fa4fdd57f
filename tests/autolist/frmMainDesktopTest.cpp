/*
 * Tests how the editor lists desktop shortcuts, kept in one folder per user under Kolvern/DESKTOP
 * in the program-files folder. Each test prepares its folders and registry values before Start;
 * lvwDesk_Click then picks a user by row, and Shortcuts gives that user's entries.
 */
#include "AutoListFixture.h"

namespace {

class frmMainDesktopTest : public AutoListFixture {
protected:
    QString Desktop() const { return programFiles() + QStringLiteral("/Kolvern/DESKTOP/"); }

    void Shortcut(const QString& user, const QString& file, const QByteArray& text) {
        ASSERT_TRUE(QDir().mkpath(Desktop() + user));
        QFile f(Desktop() + user + u'/' + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    static QStringList Names(const frmMain& editor) {
        QStringList out;
        // The last field is `r` for a shortcut that could be read and `-` for one that could not.
        for (const DeskShortcut& s : editor.Shortcuts())
            out.append(s.Name + u'|' + s.IconFile + u'|' + (s.Read ? u'r' : u'-'));
        return out;
    }
};

TEST_F(frmMainDesktopTest, UserFoldersAndTheirShortcuts) {
    Shortcut(QStringLiteral("anna"), QStringLiteral("editor.desktop"),
             "[Desktop Entry]\nExec=/usr/bin/ed %f\nIcon=text-editor\n");
    Shortcut(QStringLiteral("anna"), QStringLiteral("my.big.game.desktop"),
             "[Desktop Entry]\nExec=/usr/games/game\n");
    Shortcut(QStringLiteral("anna"), QStringLiteral("broken.desktop"), "no entry\n");
    Shortcut(QStringLiteral("anna"), QStringLiteral("notes.txt"), "text\n");
    // A file without the .desktop ending, so bruno is listed as a user but has no shortcuts.
    Shortcut(QStringLiteral("bruno"), QStringLiteral("readme"), "x");
    Shortcut(QStringLiteral(".hidden"), QStringLiteral("x.desktop"), "[Desktop Entry]\n");
    frmMain& editor = Start();
    EXPECT_EQ(editor.UserFolders(), (QStringList{"anna", "bruno"}));

    // User rows count from 1: row 1 is anna, row 2 bruno, and row 0 selects nobody.
    editor.lvwDesk_Click(0, 1);
    // The order is by name, not by writing. Only the last ending is cut, so "my.big.game.desktop"
    // keeps its inner dots. Without an Icon line the program's path stands in, and a file with no
    // entry group is still listed, with an empty icon.
    const QStringList anna{"broken||-", "editor|text-editor|r", "my.big.game|/usr/games/game|r"};
    EXPECT_EQ(Names(editor), anna);
    editor.lvwDesk_Click(0, 1);
    EXPECT_EQ(Names(editor), anna) << "the same again, no error";
    EXPECT_TRUE(boxes.isEmpty());
    editor.lvwDesk_Click(0, 2);
    EXPECT_TRUE(editor.Shortcuts().isEmpty());
    editor.lvwDesk_Click(0, 0);
    EXPECT_TRUE(editor.Shortcuts().isEmpty());
}

TEST_F(frmMainDesktopTest, TheRegistryNamesTheProgramFilesFolder) {
    const QString other = dir_.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/Kolvern/DESKTOP/carla")));
    // Start also sets a program-files folder in the configuration; carla showing up proves that
    // the registry value goes before it.
    Put(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"),
        QStringLiteral("ProgramFilesDir"), other);
    frmMain& editor = Start();
    EXPECT_EQ(editor.UserFolders(), QStringList{"carla"});
}

TEST_F(frmMainDesktopTest, NoDesktopFolderIsAnEmptyList) {
    frmMain& editor = Start();
    EXPECT_TRUE(editor.UserFolders().isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
    // Left at its defaults, and the store holds no ProgramFilesDir either, so neither source names
    // a folder: Init returns true after one message box.
    frmMainConfig config;
    frmMain none(port, config);
    EXPECT_TRUE(none.Init()) << "no program-files folder at all ends the start";
    EXPECT_EQ(boxes.size(), 1);
}

}  // namespace
