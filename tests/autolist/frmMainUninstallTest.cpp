/*
 * Checks the Uninstall tab: which subkeys of the store become rows, how an entry's command is run,
 * and how an entry is deleted. `Editor` writes a small script as the uninstaller, puts three
 * entries in the store, starts the form and opens the tab. `SelectUninstall` counts rows from 1,
 * while `UninstallRows` is indexed from 0, so "Bare" is row 2 and element 1.
 */
#include <QThread>

#include "AutoListFixture.h"

namespace {

const QString kUninstall =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");

class frmMainUninstallTest : public AutoListFixture {
protected:
    // "Atlas" with an uninstaller that leaves a mark, "Bare" without one, "Hidden" unnamed.
    frmMain& Editor() {
        marker_ = dir_.filePath(QStringLiteral("uninstalled"));
        // The blank in the file name is deliberate: the command works only if its quotes are
        // honoured when it is split.
        const QString script = dir_.filePath(QStringLiteral("uninstall atlas"));
        QFile f(script);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and this method has to
        // return a reference.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes its first argument into the file named by its second, so the mark
        // shows what arguments arrived.
        f.write("#!/bin/sh\necho \"$1\" > \"$2\"\n");
        f.close();
        EXPECT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        Put(kUninstall + QStringLiteral("\\atlas"), QStringLiteral("DisplayName"),
            QStringLiteral("Atlas"));
        Put(kUninstall + QStringLiteral("\\atlas"), QStringLiteral("UninstallString"),
            QStringLiteral("\"%1\" --quiet \"%2\"").arg(script, marker_));
        Put(kUninstall + QStringLiteral("\\bare"), QStringLiteral("DisplayName"),
            QStringLiteral("Bare"));
        // Has a command but no display name, so it stays in the store without getting a row.
        Put(kUninstall + QStringLiteral("\\hidden"), QStringLiteral("UninstallString"),
            QStringLiteral("/bin/true"));
        frmMain& editor = Start();
        editor.SSTab1_Click(frmMain::TabUninstall);
        return editor;
    }

    // Used for the failure message only: one line per row, as key|name|command.
    QString Listed(const frmMain& editor) const {
        QStringList out;
        for (const UninstallRow& row : editor.UninstallRows())
            out.append(row.Key + u'|' + row.DisplayName + u'|' + row.Command);
        return out.join(u'\n');
    }

    QString marker_;
};

TEST_F(frmMainUninstallTest, EntriesWithADisplayNameAreListed) {
    frmMain& editor = Editor();
    ASSERT_EQ(editor.UninstallRows().size(), 2) << Listed(editor).toStdString();
    EXPECT_EQ(editor.UninstallRows()[0].DisplayName, QStringLiteral("Atlas"));
    EXPECT_EQ(editor.UninstallRows()[1].Key, QStringLiteral("bare"));
    EXPECT_TRUE(editor.UninstallRows()[1].Command.isEmpty());
    EXPECT_TRUE(editor.Toolbar().IsEnabled(QStringLiteral("UNINSTALL")));
    EXPECT_TRUE(editor.Toolbar().IsEnabled(QStringLiteral("DELETE")));
}

TEST_F(frmMainUninstallTest, TheUninstallerRunsWithoutAShell) {
    frmMain& editor = Editor();
    editor.SelectUninstall(2);
    editor.Toolbar2_ButtonClick(QStringLiteral("UNINSTALL"));  // no command: nothing
    editor.SelectUninstall(1);
    editor.Toolbar2_ButtonClick(QStringLiteral("UNINSTALL"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    // The script may still be running when the click returns, so wait up to 500 times 10 ms, five
    // seconds. The size is tested, not the existence, since the shell creates the file before
    // `echo` fills it.
    for (int i = 0; i < 500 && QFileInfo(marker_).size() == 0; ++i)
        QThread::msleep(10);
    QFile mark(marker_);
    ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
    EXPECT_EQ(mark.readAll(), QByteArray("--quiet\n"));
    EXPECT_EQ(editor.UninstallRows().size(), 2) << "listed until REFRESH";
}

TEST_F(frmMainUninstallTest, ACommandFromAStoreOthersMayChangeIsNotTaken) {
    // Called only to fill the store; the editor under test starts after the permissions have
    // changed.
    Editor();
    ASSERT_TRUE(QFile::setPermissions(hive(), QFile::permissions(hive()) | QFile::WriteOther));
    frmMain& editor = Start();
    ASSERT_EQ(editor.UninstallRows().size(), 2);
    // The row is still listed, but without its command there is nothing for UNINSTALL to run.
    EXPECT_TRUE(editor.UninstallRows()[0].Command.isEmpty());
}

TEST_F(frmMainUninstallTest, ABrokenCommandIsReported) {
    Put(kUninstall + QStringLiteral("\\atlas"), QStringLiteral("DisplayName"),
        QStringLiteral("Atlas"));
    Put(kUninstall + QStringLiteral("\\atlas"), QStringLiteral("UninstallString"),
        dir_.filePath(QStringLiteral("missing-uninstaller")));
    frmMain& editor = Start();
    editor.SSTab1_Click(frmMain::TabUninstall);
    // No row was selected by hand: the command acts on the first one. Its program does not exist,
    // and the message ends with the name of the method that failed.
    editor.UninstItemUninstall();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("] UninstItemUninstall")))
        << boxes[0].toStdString();
}

TEST_F(frmMainUninstallTest, DeletingAsksFirst) {
    frmMain& editor = Editor();
    editor.SelectUninstall(1);
    answers = {7};
    editor.Toolbar2_ButtonClick(QStringLiteral("DELETE"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Confermi la rimozione di Atlas dal registry?")});
    EXPECT_EQ(editor.UninstallRows().size(), 2);
    QStringList keys;
    ASSERT_FALSE(KxRtxOle::Utility::RegistryListKeys(kUninstall, keys));
    // Three keys behind two rows: the unnamed "hidden" counts here too. Answering no has removed
    // nothing.
    EXPECT_EQ(keys.size(), 3);

    answers = {6};
    editor.Toolbar2_ButtonClick(QStringLiteral("DELETE"));
    ASSERT_EQ(editor.UninstallRows().size(), 1);
    EXPECT_EQ(editor.UninstallRows()[0].Key, QStringLiteral("bare"));
    ASSERT_FALSE(KxRtxOle::Utility::RegistryListKeys(kUninstall, keys));
    EXPECT_EQ(keys, (QStringList{"bare", "hidden"}));

    // REFRESH reads the store again.
    Put(kUninstall + QStringLiteral("\\new"), QStringLiteral("DisplayName"), QStringLiteral("New"));
    // The new key is not listed until this click; the rows are then "bare" and "new".
    editor.Toolbar2_ButtonClick(QStringLiteral("REFRESH"));
    EXPECT_EQ(editor.UninstallRows().size(), 2);
}

TEST_F(frmMainUninstallTest, NoUninstallKeyIsAnEmptyList) {
    // No entry was put in the store, and a missing key is no error: the start shows no message.
    // DELETE and UNINSTALL need a row and are off, while REFRESH stays on to look again.
    frmMain& editor = Start();
    EXPECT_TRUE(boxes.isEmpty());
    editor.SSTab1_Click(frmMain::TabUninstall);
    EXPECT_TRUE(editor.UninstallRows().isEmpty());
    EXPECT_FALSE(editor.Toolbar().IsEnabled(QStringLiteral("DELETE")));
    EXPECT_FALSE(editor.Toolbar().IsEnabled(QStringLiteral("UNINSTALL")));
    EXPECT_TRUE(editor.Toolbar().IsEnabled(QStringLiteral("REFRESH")));
    editor.UninstItemDelete();  // only beeps
    EXPECT_TRUE(boxes.isEmpty());
}

}  // namespace
