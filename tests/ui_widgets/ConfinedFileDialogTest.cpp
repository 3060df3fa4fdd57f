/*
 * Drives a ConfinedFileDialog through its child widgets, by keyboard and mouse, to check that it
 * stays within its allowed folder, deletes and renames nothing, and speaks the language it is
 * given. Before each test the fixture builds a fresh tree: an allowed folder, an outside one
 * beside it, and a link from the first to the second. The helpers find widgets by the object names
 * of Qt's own file dialog, so a native dialog or a renamed widget would leave them with nothing to
 * drive.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ui/widgets/ConfinedFileDialog.h"

namespace {

class ConfinedFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.isValid());
        const QDir root(scratch_.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("allowed/sub")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("outside/victim-folder")));
        allowed_ = root.filePath(QStringLiteral("allowed"));
        outside_ = root.filePath(QStringLiteral("outside"));
        write(allowed_ + QStringLiteral("/notizie.htm"));
        write(outside_ + QStringLiteral("/victim.txt"));
        write(outside_ + QStringLiteral("/victim-folder/inner.txt"));
        // The link's own path lies inside the allowed folder while its target lies outside, so
        // comparing path text alone would not tell that it leads out.
        ASSERT_TRUE(QFile::link(outside_, allowed_ + QStringLiteral("/escape")));
    }

    static void write(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    // The names the list shows in the folder it is in.
    static QStringList listed(ConfinedFileDialog& dialog) {
        auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        QStringList names;
        // No view or no model gives an empty list, the same answer as an empty folder, so callers
        // wait for the names they expect.
        if (view == nullptr || view->model() == nullptr)
            return names;
        // The model is a tree and the view shows one folder of it, so rows are counted under the
        // view's root, not the model's.
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names.append(view->model()->index(row, 0, root).data().toString());
        // Sorted, so that comparisons do not depend on the order the view shows.
        names.sort();
        return names;
    }

    // Types into the name field as a keyboard does and clicks the dialog's Save or Open button.
    static void typeName(ConfinedFileDialog& dialog, const QString& text) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(edit != nullptr && buttons != nullptr);
        QApplication::setActiveWindow(&dialog);
        QTest::mouseClick(edit, Qt::LeftButton);
        // Empties the field first; otherwise the keys would add to a name left there by an earlier
        // call or by the dialog.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        // What is typed names the file, not a row the list had chosen before.
        if (auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView")))
            view->clearSelection();
        for (QAbstractButton* button : buttons->buttons()) {
            // Found by role, because the caption changes with the language and the purpose.
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
        }
        // Lets events queued by the click run before the caller looks at the dialog.
        QApplication::processEvents();
    }

    // Owns the tree on disk and removes it when the fixture is destroyed, after each test.
    QTemporaryDir scratch_;
    QString allowed_;
    QString outside_;
};

TEST_F(ConfinedFileDialogTest, TypedFoldersLinksAndUpStepsNeverLeaveTheFolder) {
    ConfinedFileDialog dialog(nullptr, QStringLiteral("Sfoglia"), ConfinedFileDialog::Purpose::Save,
                              {allowed_}, QStringLiteral("IT"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The canonical path has its links resolved, so a temporary folder that is itself reached
    // through a link still compares equal, and a step through "escape" would show as the outside
    // folder.
    const QString start = dialog.directory().canonicalPath();
    EXPECT_EQ(start, QDir(allowed_).canonicalPath());
    // The link to the outside folder is not listed; what lies inside is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(dialog).contains(QStringLiteral("sub")); }));
    EXPECT_EQ(listed(dialog), (QStringList{QStringLiteral("notizie.htm"), QStringLiteral("sub")}));

    // These are absolute, relative and linked ways out. The last one begins with the allowed
    // folder's own path and still resolves to the outside folder. Each must leave the dialog open
    // where it was, as the next is typed into the same dialog.
    for (const QString& typed : {outside_, outside_ + u'/', QStringLiteral(".."),
                                 QStringLiteral("../outside"), QStringLiteral("escape"),
                                 QStringLiteral("/"), allowed_ + QStringLiteral("/../outside")}) {
        typeName(dialog, typed);
        EXPECT_TRUE(dialog.isVisible()) << typed.toStdString();
        EXPECT_EQ(dialog.directory().canonicalPath(), start) << typed.toStdString();
        EXPECT_FALSE(listed(dialog).contains(QStringLiteral("victim.txt"))) << typed.toStdString();
    }
    // A name outside, typed whole or through the link, is never taken.
    typeName(dialog, outside_ + QStringLiteral("/victim.txt"));
    typeName(dialog, QStringLiteral("escape/victim.txt"));
    // An unanswered dialog also has the result Rejected, so it is the visibility that shows it is
    // still open.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // The parent button brings the reader back as well.
    auto* up = dialog.findChild<QAbstractButton*>(QStringLiteral("toParentButton"));
    ASSERT_NE(up, nullptr);
    // A hidden or disabled button cannot lead out either, so the click is tried only when a reader
    // could make it.
    if (up->isVisible() && up->isEnabled()) {
        QTest::mouseClick(up, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(dialog.directory().canonicalPath(), start);
    }
    // Only the allowed folder is offered as a place.
    ASSERT_EQ(dialog.sidebarUrls().size(), 1);
    EXPECT_EQ(dialog.sidebarUrls().first().toLocalFile(), QDir(allowed_).canonicalPath());

    // A folder inside may be entered, and a name inside is taken.
    typeName(dialog, QStringLiteral("sub"));
    // Accepting a folder's name enters it without answering the dialog, so the next name is taken
    // relative to "sub".
    EXPECT_EQ(dialog.directory().canonicalPath(), start + QStringLiteral("/sub"));
    typeName(dialog, QStringLiteral("elenco.htm"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The file need not exist in a Save dialog. With nothing selected, value(0) gives an empty
    // string, so the check fails without reading past the list.
    EXPECT_EQ(QDir::cleanPath(dialog.selectedFiles().value(0)),
              start + QStringLiteral("/sub/elenco.htm"));
}

TEST_F(ConfinedFileDialogTest, NothingCanBeDeletedRenamedOrMade) {
    ConfinedFileDialog dialog(nullptr, QStringLiteral("Apri"), ConfinedFileDialog::Purpose::Open,
                              {allowed_}, QStringLiteral("IT"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    // The two rows are notizie.htm and "sub", as the link is not listed. Without this wait the
    // loop below could run over an empty list and prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(dialog).size() == 2; }));
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);
    auto* newFolder = dialog.findChild<QAbstractButton*>(QStringLiteral("newFolderButton"));
    ASSERT_NE(newFolder, nullptr);
    EXPECT_FALSE(newFolder->isVisible());
    // The root is asked for anew each time: the list's model may change under it.
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, 0, view->rootIndex()));
        QTest::keyClick(view, Qt::Key_Delete);
        QTest::keyClick(view, Qt::Key_F2);
        QApplication::processEvents();
        // An item view puts its name editor inside its viewport, so a rename begun by F2 would
        // show up here as a visible line edit.
        for (const QLineEdit* editor : view->viewport()->findChildren<QLineEdit*>())
            EXPECT_FALSE(editor->isVisible()) << "no name to edit";
    }
    // Whatever answer a box might have asked for, nothing went.
    if (QWidget* box = QApplication::activeModalWidget(); box != nullptr && box != &dialog)
        QTest::keyClick(box, Qt::Key_Y);
    EXPECT_TRUE(QFile::exists(allowed_ + QStringLiteral("/notizie.htm")));
    EXPECT_TRUE(QDir(allowed_ + QStringLiteral("/sub")).exists());
    EXPECT_TRUE(QFile::exists(outside_ + QStringLiteral("/victim.txt")));
    EXPECT_TRUE(QFile::exists(outside_ + QStringLiteral("/victim-folder/inner.txt")));
    // An Open dialog takes only an existing file of the folder.
    typeName(dialog, QStringLiteral("missing.htm"));
    // The refusal has to leave the dialog open, since the existing file is typed into the same one
    // next.
    EXPECT_TRUE(dialog.isVisible());
    typeName(dialog, QStringLiteral("notizie.htm"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ConfinedFileDialogTest, SpeaksTheSessionLanguage) {
    struct Row {
        const char* language;
        ConfinedFileDialog::Purpose purpose;
        // The ampersand marks the shortcut letter and is part of the button's text, so the
        // captions must match with it.
        const char* accept;
        const char* reject;
        const char* nameLabel;
    };
    const Row rows[] = {
        {"IT", ConfinedFileDialog::Purpose::Save, "&Salva", "&Annulla", "Nome del file:"},
        {"IT", ConfinedFileDialog::Purpose::Open, "&Apri", "&Annulla", "Nome del file:"},
        {"EN", ConfinedFileDialog::Purpose::Save, "&Save", "&Cancel", "File name:"},
        {"EN", ConfinedFileDialog::Purpose::Open, "&Open", "&Cancel", "File name:"},
    };
    for (const Row& row : rows) {
        // The dialog is never shown here, so its captions must already be set once it is
        // constructed.
        ConfinedFileDialog dialog(nullptr, QStringLiteral("x"), row.purpose, {allowed_},
                                  QString::fromLatin1(row.language));
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        QStringList texts;
        for (QAbstractButton* button : buttons->buttons())
            texts.append(button->text());
        // Looks for the caption anywhere in the list, because the order of the buttons varies with
        // the platform's style.
        EXPECT_TRUE(texts.contains(QString::fromUtf8(row.accept)))
            << texts.join(u',').toStdString();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(row.reject)))
            << texts.join(u',').toStdString();
        EXPECT_EQ(dialog.labelText(QFileDialog::FileName), QString::fromUtf8(row.nameLabel));
    }
}

TEST_F(ConfinedFileDialogTest, WithoutAnAllowedFolderNothingIsOffered) {
    // The folder "none" was never made, so no allowed folder remains and Choose must return no
    // value. Nothing here would answer a dialog, so one opened by mistake would keep the test
    // waiting.
    EXPECT_FALSE(ConfinedFileDialog::Choose(
                     nullptr, QStringLiteral("x"), ConfinedFileDialog::Purpose::Save,
                     {scratch_.path() + QStringLiteral("/none")}, QStringLiteral("IT"))
                     .has_value());
}

}  // namespace
