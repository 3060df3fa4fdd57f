#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QMenu>
#include <QPointer>
#include <algorithm>

#include "client/mainwindow/MainFrm.h"

#include "PageStops.h"
#include "WalkHarness.h"
#include "platform/ui/widgets/ConfinedFileDialog.h"

namespace {

// The program's application comes from the walk's environment (DemoWalkGuiTest.cpp).

// The demo's profiles export to a folder of the run's own.
bool ExportInto(const DemoRun& run, const QString& folder) {
    QFile file(run.dir.filePath(QStringLiteral("registry.json")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray profiles = root.value(QStringLiteral("Profiles")).toArray();
    for (auto&& entry : profiles) {
        QJsonObject profile = entry.toObject();
        if (profile.contains(QStringLiteral("ExportPath")))
            profile.insert(QStringLiteral("ExportPath"), folder);
        entry = profile;
    }
    root.insert(QStringLiteral("Profiles"), profiles);
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(root).toJson()) > 0;
}

// The names the file dialog lists in the folder it shows.
QStringList Listed(ConfinedFileDialog& dialog) {
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    QStringList names;
    if (view == nullptr || view->model() == nullptr)
        return names;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        names.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
    return names;
}

// Clicks the toolbar button of `action` in `window`, after the box in hand has been left: a click
// that opens a window of its own waits in it.
void ClickActionLater(QWidget& window, const char* action) {
    QPointer<QWidget> target(&window);
    const QString name = QLatin1String(action);
    QTimer::singleShot(0, [target, name] {
        if (target.isNull())
            return;
        auto* toolbar = target->findChild<QToolBar*>();
        QAction* found = target->findChild<QAction*>(name);
        ASSERT_TRUE(toolbar != nullptr && found != nullptr) << name.toStdString();
        ClickWhenShown(*toolbar->widgetForAction(found));
    });
}

void ClickLater(QWidget& window, const char* button) {
    QPointer<QWidget> target(&window);
    const QString name = QLatin1String(button);
    QTimer::singleShot(0, [target, name] {
        if (target.isNull())
            return;
        auto* found = target->findChild<QAbstractButton*>(name);
        ASSERT_NE(found, nullptr) << name.toStdString();
        ClickWhenShown(*found);
    });
}

// Notes the window system's first mouse press reaching the program, and whether a popup (a list
// of completions) was open then: a press outside a popup closes it and goes no further.
class PopupClickWatch final : public QObject {
public:
    PopupClickWatch() { qApp->installEventFilter(this); }
    ~PopupClickWatch() override { qApp->removeEventFilter(this); }
    bool Pressed() const { return pressed_; }
    bool OnPopup() const { return onPopup_; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && event->spontaneous() && !pressed_) {
            pressed_ = true;
            onPopup_ = QApplication::activePopupWidget() != nullptr;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool pressed_ = false;
    bool onPopup_ = false;
};

// Clicks `button` through the X server, as the reader does: a list of completions that the name
// typed opened takes the first click, closing, and the button the next. Whether it was pressed.
bool PressThroughX(XServerInput& x, QAbstractButton& button) {
    QSignalSpy pressed(&button, &QAbstractButton::clicked);
    for (int click = 0; click < 2 && pressed.isEmpty(); ++click) {
        const PopupClickWatch watch;
        x.ClickAt(button.mapToGlobal(button.rect().center()));
        if (!Until([&] {
                return !pressed.isEmpty() || (watch.Pressed() && watch.OnPopup() &&
                                              QApplication::activePopupWidget() == nullptr);
            }))
            return false;
    }
    return !pressed.isEmpty();
}

// Chooses the entry `caption` of the list's menu as the reader does, on the X server's mouse: a
// right click on the list's first row opens the menu, and the entry is clicked as the server
// shows it. Returns once the menu and what the entry did are done.
void ChooseFromListMenu(MainFrmView& main, XServerInput& x, const QString& caption) {
    QTimer chooser;
    bool chosen = false;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (chosen || menu == nullptr || !menu->isVisible() || menu->internalWinId() == 0 ||
            !x.OnScreen(menu->internalWinId()))
            return;
        for (QAction* action : menu->actions()) {
            if (action->text() == caption) {
                chosen = true;
                x.ClickAt(menu->mapToGlobal(menu->actionGeometry(action).center()));
                return;
            }
        }
    });
    chooser.start(20);
    RowPicView& rows = MainWindowParts::Of(main).BrowseList().Rows();
    ASSERT_TRUE(ClickAndWait(x, rows, rows.mapToGlobal(RowText(main, 1)), Qt::RightButton))
        << "the right click never reached the list";
    ASSERT_TRUE(Until([&] { return chosen && QApplication::activePopupWidget() == nullptr; }))
        << "the menu never offered " << caption.toStdString();
}

}  // namespace

// A reader checks two titles and exports them from the list's menu: the program says where the
// file went. Then the saved sets' "Sfoglia": the file dialog keeps to the sets' folder whatever is
// typed, and nothing in it can be deleted.
TEST(FilesWalkGuiTest, TheExportSaysWhereAndTheFileDialogKeepsToItsFolder) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    // The reader's keys and clicks in the file dialog come through the X server.
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    const QString exportDir = run.dir.filePath(QStringLiteral("export"));
    ASSERT_TRUE(ExportInto(run, exportDir));
    const QString outside = run.dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/victim-folder")));
    {
        QFile victim(outside + QStringLiteral("/victim.txt"));
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("victim");
    }
    // The demo's empty saved-sets database, in the run's filters folder.
    ASSERT_TRUE(QDir().mkpath(run.dir.filePath(QStringLiteral("FILTERS"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QR_DEMO_FILTERS_DB),
                            run.dir.filePath(QStringLiteral("FILTERS/Filters.qfa"))));
    WalkLog log(WalkFolder() + QStringLiteral("-files"));
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(StartAtHome(program));
    MDIFrmView& frame = program.Frame();
    MainFrmView& main = *program.MainWindow();

    // The whole titles, two of them checked.
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    ClickRow(main, RowBox(main, 2));
    ClickRow(main, RowBox(main, 3));
    const QStringList checked{RowLine(main, 2).section(u'\t', 0, 0).simplified(),
                              RowLine(main, 3).section(u'\t', 0, 0).simplified()};
    log.Shot(frame, "titles-checked");

    // The list's menu entry "Esporta le voci scelte": the checked titles go to a text file of the
    // export folder, and a box names it.
    QString entryTag;
    for (const MainFrm::PopupEntry& entry : main.Logic().O_POPUP) {
        if (entry.Caption == u"Esporta le voci scelte")
            entryTag = entry.Tag;
    }
    ASSERT_FALSE(entryTag.isEmpty()) << "the whole titles' menu offers the keys export";
    const QString keysFile = exportDir + QStringLiteral("/voci.txt");
    QString told;
    {
        BoxAnswers answers;
        answers.Then([&](QWidget& box) {
            told = BoxText(box);
            log.Shot(frame, "keys-export-told");
            PressBoxButton(box, QDialogButtonBox::AcceptRole);
        });
        ASSERT_NO_FATAL_FAILURE(
            ChooseFromListMenu(main, x, QStringLiteral("Esporta le voci scelte")));
        ASSERT_TRUE(Until([&] { return answers.Done(); }));
    }
    EXPECT_TRUE(told.contains(keysFile)) << told.toStdString();
    QFile keys(keysFile);
    ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(keys.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    for (const QString& title : checked) {
        EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(),
                                [&title](const QString& line) { return line.startsWith(title); }))
            << title.toStdString() << " in " << lines.join(u'|').toStdString();
    }
    // A second export keeps the first.
    {
        BoxAnswers answers;
        answers.Then([&](QWidget& box) {
            told = BoxText(box);
            PressBoxButton(box, QDialogButtonBox::AcceptRole);
        });
        ASSERT_NO_FATAL_FAILURE(
            ChooseFromListMenu(main, x, QStringLiteral("Esporta le voci scelte")));
        ASSERT_TRUE(Until([&] { return answers.Done(); }));
    }
    EXPECT_TRUE(told.contains(exportDir + QStringLiteral("/voci-2.txt"))) << told.toStdString();
    EXPECT_TRUE(QFile::exists(keysFile));

    // The saved sets' window, its set export and "Sfoglia": the file dialog.
    QString start;
    QStringList listedAfterTyping;
    bool dialogSeen = false;
    {
        BoxAnswers answers;
        answers.Then([&](QWidget& sets) {
            log.Shot(frame, "sets");
            ClickActionLater(sets, "EXPORT");
        });
        answers.Then([&](QWidget& name) {
            log.Shot(frame, "set-name");
            ClickLater(name, "cmdBrowse");
        });
        answers.Then([&](QWidget& box) {
            auto* dialog = qobject_cast<ConfinedFileDialog*>(&box);
            ASSERT_NE(dialog, nullptr) << box.metaObject()->className();
            dialogSeen = true;
            start = dialog->directory().canonicalPath();
            Until([&] { return !Listed(*dialog).isEmpty(); }, 3000);
            log.Shot(frame, "file-dialog");
            auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameEdit, nullptr);
            // A folder outside, typed whole, then climbed to with "..": the dialog stays.
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_NE(buttons, nullptr);
            QAbstractButton* accept = nullptr;
            for (QAbstractButton* button : buttons->buttons()) {
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    accept = button;
            }
            ASSERT_NE(accept, nullptr);
            for (const QString& typed :
                 {outside, QStringLiteral(".."), QStringLiteral("../../..") + outside}) {
                // Into the name's box, what it holds chosen whole and replaced by the name typed.
                ASSERT_TRUE(ClickThroughX(x, *nameEdit)) << FocusAt(main).toStdString();
                ASSERT_TRUE(x.Chord({"Control_L", "a"}));
                ASSERT_TRUE(x.Key("BackSpace"));
                ASSERT_TRUE(Until([&] { return nameEdit->text().isEmpty(); }))
                    << nameEdit->text().toStdString();
                ASSERT_TRUE(x.Type(typed)) << typed.toStdString();
                ASSERT_TRUE(Until([&] { return nameEdit->text() == typed; }))
                    << nameEdit->text().toStdString() << " for " << typed.toStdString();
                ASSERT_TRUE(Until([&] { return accept->isEnabled(); })) << typed.toStdString();
                ASSERT_TRUE(PressThroughX(x, *accept))
                    << typed.toStdString() << "; focus " << FocusAt(main).toStdString();
                EXPECT_EQ(dialog->directory().canonicalPath(), start) << typed.toStdString();
                EXPECT_TRUE(dialog->isVisible()) << typed.toStdString();
            }
            listedAfterTyping = Listed(*dialog);
            log.Shot(frame, "file-dialog-refused");
            // Delete and rename on what it lists: the keys do nothing.
            auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            ASSERT_NE(view, nullptr);
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                // The name clicked, as the reader's mouse does, then the keys pressed on it.
                const QModelIndex item = view->model()->index(row, 0, view->rootIndex());
                x.ClickAt(view->viewport()->mapToGlobal(view->visualRect(item).center()));
                ASSERT_TRUE(Until([&] {
                    return QApplication::focusWidget() == view && view->currentIndex() == item;
                })) << FocusAt(main).toStdString();
                KeyArrival renamed(Qt::Key_F2);
                ASSERT_TRUE(x.Key("Delete"));
                ASSERT_TRUE(x.Key("F2"));
                ASSERT_TRUE(Until([&] { return renamed.Arrived(); }));
                // No box to type a new name into.
                const QList<QLineEdit*> editors = view->findChildren<QLineEdit*>();
                EXPECT_TRUE(std::none_of(editors.begin(), editors.end(), [](const QLineEdit* e) {
                    return e->isVisible();
                })) << item.data().toString().toStdString();
            }
            // Every name is listed still.
            EXPECT_EQ(Listed(*dialog), listedAfterTyping);
            EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);
            // Left by its Annulla, clicked.
            QTimer::singleShot(0, dialog,
                               [dialog] { PressBoxButton(*dialog, QDialogButtonBox::RejectRole); });
        });
        answers.Then([&](QWidget& name) {
            // The name dialog's own: the file dialog, its child, may not yet be gone, with an
            // "Annulla" of its own that is no longer on the screen.
            const QList<QPushButton*> cancel = name.findChildren<QPushButton*>();
            for (QPushButton* button : cancel) {
                if (button->text() == u"&Annulla" && button->window() == &name) {
                    QPointer<QPushButton> later(button);
                    QTimer::singleShot(0, [later] {
                        if (!later.isNull())
                            ClickWhenShown(*later);
                    });
                }
            }
        });
        answers.Then([&](QWidget& sets) { ClickActionLater(sets, "CLOSE"); });
        ASSERT_NO_FATAL_FAILURE(Press(main, "SETOPS"));
        ASSERT_TRUE(
            Until([&] { return answers.Done() && QApplication::activeModalWidget() == nullptr; }));
    }
    EXPECT_TRUE(dialogSeen);
    EXPECT_FALSE(start.isEmpty());
    EXPECT_FALSE(start.startsWith(QDir(outside).canonicalPath()));
    EXPECT_FALSE(listedAfterTyping.contains(QStringLiteral("victim.txt")));
    EXPECT_FALSE(listedAfterTyping.contains(QStringLiteral("victim-folder")));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/victim.txt")));
    EXPECT_TRUE(QDir(outside + QStringLiteral("/victim-folder")).exists());
    // The saved sets' own database, which the dialog lists, is still there.
    EXPECT_TRUE(QFile::exists(start + QStringLiteral("/Filters.qfa")) ||
                !listedAfterTyping.contains(QStringLiteral("Filters.qfa")));
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
