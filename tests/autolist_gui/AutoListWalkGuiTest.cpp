// The autorun list editor as an administrator meets it at a terminal with no window manager: the
// program started from another window that has the keyboard, run as a process of its own on a
// registry store, a home and a desktop folder of its own, and walked with the keys and the mouse
// of the X server only. The main window, the item dialog, its refusals and its file chooser, the
// help menu and the information box, the uninstall tab's question and error, the saved box and the
// question on closing each take the keys the reader types as soon as the X server shows them; the
// keys after a box reach the main window. What the store holds at the end tells where each key
// went.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "DisplayRelay.h"
#include "ProgramWalk.h"
#include "XServerInput.h"
#include "autolist/views/frmMainView.h"

namespace AutoListWalk {

// The store the program starts on, as its file holds it: a Windows entry, four entries of the
// terminal's own list, three uninstall entries (one whose uninstaller is missing, one without
// an uninstaller) and the program-files folder with the desktop folders. "@DIR@" is the walk's
// folder.
constexpr char kStore[] = R"({
    "format": "QRove registry",
    "version": 1,
    "values": [],
    "keys": [
        { "name": "SOFTWARE", "values": [], "keys": [
            { "name": "Microsoft", "values": [], "keys": [
                { "name": "Windows", "values": [], "keys": [
                    { "name": "CurrentVersion", "keys": [
                        { "name": "Run", "keys": [], "values": [
                            { "name": "Posta", "type": 1, "data": "/usr/bin/posta" }
                        ] },
                        { "name": "Uninstall", "values": [], "keys": [
                            { "name": "gioco", "keys": [], "values": [
                                { "name": "DisplayName", "type": 1, "data": "Gioco" },
                                { "name": "UninstallString", "type": 1,
                                  "data": "/usr/bin/touch @DIR@/disinstallato" }
                            ] },
                            { "name": "rotto", "keys": [], "values": [
                                { "name": "DisplayName", "type": 1, "data": "Rotto" },
                                { "name": "UninstallString", "type": 1,
                                  "data": "@DIR@/manca/disinstalla" }
                            ] },
                            { "name": "vecchio", "keys": [], "values": [
                                { "name": "DisplayName", "type": 1, "data": "Vecchia voce" }
                            ] }
                        ] }
                    ], "values": [
                        { "name": "ProgramFilesDir", "type": 1, "data": "@DIR@/programmi" }
                    ] }
                ] }
            ] },
            { "name": "Kolvern", "values": [], "keys": [
                { "name": "KXRun", "keys": [], "values": [
                    { "name": "Backup", "type": 1, "data": "KXW=/usr/bin/backup" },
                    { "name": "Cassa", "type": 1, "data": "KXM=/usr/bin/cassa" },
                    { "name": "Diario", "type": 1, "data": "KXM=/usr/bin/diario" },
                    { "name": "Elenco", "type": 1, "data": "KXM=/usr/bin/elenco" }
                ] }
            ] }
        ] }
    ]
}
)";

constexpr char kShortcut[] = "[Desktop Entry]\nType=Application\nName=%1\nExec=/usr/bin/%2\n";

// The values of the key `path` ("A\\B") in the store's file, as name=data, in their order.
QStringList ValuesIn(const QJsonObject& root, const QString& path) {
    QJsonObject key = root;
    for (const QString& name : path.split(u'\\')) {
        QJsonObject found;
        for (const QJsonValue& child : key.value(QStringLiteral("keys")).toArray()) {
            if (child.toObject()
                    .value(QStringLiteral("name"))
                    .toString()
                    .compare(name, Qt::CaseInsensitive) == 0)
                found = child.toObject();
        }
        if (found.isEmpty())
            return {QStringLiteral("<no key %1>").arg(name)};
        key = found;
    }
    QStringList values;
    for (const QJsonValue& value : key.value(QStringLiteral("values")).toArray())
        values.append(value.toObject().value(QStringLiteral("name")).toString() + u'=' +
                      value.toObject().value(QStringLiteral("data")).toString());
    return values;
}

QStringList SubkeysIn(const QJsonObject& root, const QString& path) {
    QJsonObject key = root;
    for (const QString& name : path.split(u'\\')) {
        QJsonObject found;
        for (const QJsonValue& child : key.value(QStringLiteral("keys")).toArray()) {
            if (child.toObject()
                    .value(QStringLiteral("name"))
                    .toString()
                    .compare(name, Qt::CaseInsensitive) == 0)
                found = child.toObject();
        }
        key = found;
    }
    QStringList names;
    for (const QJsonValue& child : key.value(QStringLiteral("keys")).toArray())
        names.append(child.toObject().value(QStringLiteral("name")).toString());
    return names;
}

// Where the reader clicks in the editor's window: its controls' places, from a window made
// the same way in this process and never put on the screen.
class Places final {
public:
    Places() : window_(frmMainConfig{}) {
        window_.setAttribute(Qt::WA_DontShowOnScreen);
        window_.show();
        // A row in each list, to learn where the first rows stand.
        auto* uninstall = window_.findChild<QTreeWidget*>(QStringLiteral("lvwUninst"));
        for (const char* text : {"a", "b", "c"})
            new QTreeWidgetItem(uninstall, {QLatin1String(text)});
        auto* folders = window_.findChild<QListWidget*>(QStringLiteral("lvwDesk_0"));
        folders->addItem(QStringLiteral("a"));
        QTest::qWait(50);
    }
    QSize Size() const { return window_.size(); }
    // The middle of a toolbar button.
    QPoint Button(const char* key) const {
        auto* bar = window_.findChild<QToolBar*>(QStringLiteral("Toolbar2"));
        QWidget* button = bar->widgetForAction(window_.Button(QLatin1String(key)));
        return button->mapTo(&window_, button->rect().center());
    }
    // The arrow of the help button, which opens its menu.
    QPoint HelpArrow() const {
        auto* help = window_.findChild<QToolButton*>(QStringLiteral("HELP"));
        return help->mapTo(&window_, QPoint(help->width() - 5, help->height() / 2));
    }
    QPoint Tab(int tab) const {
        QTabBar* bar = window_.findChild<QTabWidget*>(QStringLiteral("SSTab1"))->tabBar();
        return bar->mapTo(&window_, bar->tabRect(tab).center());
    }
    QPoint FirstFolder() {
        auto* tabs = window_.findChild<QTabWidget*>(QStringLiteral("SSTab1"));
        tabs->setCurrentIndex(frmMain::TabDesktop);
        auto* folders = window_.findChild<QListWidget*>(QStringLiteral("lvwDesk_0"));
        const QRect row = folders->visualItemRect(folders->item(0));
        return folders->viewport()->mapTo(&window_, row.center());
    }

private:
    frmMainView window_;
};

// The window the reader started the editor from (the administration's list of the main
// program): it has the keyboard when the editor starts, and what it gets was lost to the editor.
class Behind final {
public:
    Behind() {
        field_.setObjectName(QStringLiteral("behind"));
        field_.setWindowFlag(Qt::FramelessWindowHint);
        // In a corner that the editor's windows leave free.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        field_.setGeometry(screen.right() - 260, screen.bottom() - 60, 240, 40);
        field_.show();
        (void)QTest::qWaitForWindowExposed(&field_);
    }
    QString Got() const { return field_.toPlainText(); }
    // The reader's click into it, through the X server.
    bool Take(XServerInput& x) {
        x.ClickAt(field_.mapToGlobal(field_.rect().center()));
        return QTest::qWaitFor([&] { return x.KeyboardWindow() == field_.winId(); }, 10000);
    }

private:
    QPlainTextEdit field_;
};

// The windows by their titles (a box has the program's name), the menu as a window over all.
// Starts the editor as the main program's list does, with `home` as the reader's home (its
// registry store in the configuration folder there). QR_AUTOLIST_PROGRAM walks another build's
// program beside this one's.
// With `relay`, the editor's display is that one.
bool StartEditor(QProcess& editor, const QString& home, const DisplayRelay* relay = nullptr) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (relay != nullptr) {
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(relay->Display()));
        env.insert(QStringLiteral("QT_XCB_NO_MITSHM"), QStringLiteral("1"));
    }
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    editor.setProcessEnvironment(env);
    editor.setWorkingDirectory(home);
    editor.setProcessChannelMode(QProcess::MergedChannels);
    editor.start(qEnvironmentVariable("QR_AUTOLIST_PROGRAM", QStringLiteral(QR_AUTOLIST_PATH)), {});
    return editor.waitForStarted(10000);
}

// The walk's pictures: QR_WALK_DIR, else a folder of the run's own.
QString PicturesOf(const QProcess& editor, const char* walk) {
    return qEnvironmentVariable(
        "QR_WALK_DIR",
        QStringLiteral(QR_DEMO_RUN_DIR "/%1/%2").arg(QLatin1String(walk)).arg(editor.processId()));
}

bool IsMain(const XServerInput::Shown& shown) {
    return shown.title.startsWith(QLatin1String("KxAutoList ")) && !shown.popup;
}
bool IsItemDialog(const XServerInput::Shown& shown) {
    return shown.title == u"Programma" && shown.rect.width() < 600 && !shown.popup;
}
bool IsFileDialog(const XServerInput::Shown& shown) {
    return shown.title == u"Programma" && shown.rect.width() >= 600 && !shown.popup;
}
bool IsBox(const XServerInput::Shown& shown) {
    return shown.title == u"KxAutoList" && !shown.popup;
}
bool IsMenu(const XServerInput::Shown& shown) {
    return shown.popup;
}

// Whether `shown` stands in the middle of the screen, which no window manager does for it: the
// middle of its window is the middle of the screen's free area, give or take a pixel of
// rounding.
::testing::AssertionResult Centred(const XServerInput::Shown& shown) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return ::testing::AssertionSuccess();
    const QPoint off = shown.rect.center() - screen->availableGeometry().center();
    if (off.manhattanLength() <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << shown.title.toStdString() << "\" stands at " << shown.rect.x() << ","
           << shown.rect.y() << " (" << shown.rect.width() << "x" << shown.rect.height()
           << ") on a screen " << screen->availableGeometry().width() << "x"
           << screen->availableGeometry().height();
}

}  // namespace AutoListWalk

using namespace AutoListWalk;

// The whole editor by the reader's hands; the store at the end shows where each key went.
TEST(AutoListWalkGuiTest, EveryWindowTakesTheKeysAsItShows) {
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString registry = home + QStringLiteral("/.config/QRove/registry");
    ASSERT_TRUE(QDir().mkpath(registry));
    const QString store = registry + QStringLiteral("/HKEY_LOCAL_MACHINE.json");
    {
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kStore).replace("@DIR@", dir.path().toUtf8()));
    }
    const QString desktop = dir.filePath(QStringLiteral("programmi/Kolvern/DESKTOP"));
    ASSERT_TRUE(QDir().mkpath(desktop + QStringLiteral("/lettore")));
    ASSERT_TRUE(QDir().mkpath(desktop + QStringLiteral("/ospite")));
    for (const auto& [name, program] : {std::pair{"Calcolatrice", "bc"}, {"Terminale", "xterm"}}) {
        QFile file(desktop + QStringLiteral("/lettore/%1.desktop").arg(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString::fromLatin1(kShortcut)
                       .arg(QLatin1String(name), QLatin1String(program))
                       .toUtf8());
    }

    Places places;
    Behind behind;
    ASSERT_TRUE(behind.Take(x)) << "the window behind has no keyboard: " << x.KeyboardWindow();

    // The editor reads nothing from the moment it asks for its window to be mapped until the
    // reader has typed the first key: the window takes the keyboard as it is mapped, or never
    // in time.
    DisplayRelay relay;
    ASSERT_TRUE(relay.Listening());
    relay.HoldAtFirstMap();
    QProcess editor;
    ASSERT_TRUE(StartEditor(editor, home, &relay));
    // What the program said, when the walk failed.
    struct Told {
        QProcess& editor;
        ~Told() {
            if (::testing::Test::HasFailure())
                std::printf("The editor said:\n%s\n", editor.readAll().constData());
        }
    } told{editor};
    const QString pictures = PicturesOf(editor, "autolist-walk");
    ProgramWalk walk(x, editor.processId(), pictures);
    std::optional<XServerInput::Shown> main;
    std::optional<XServerInput::Shown> shown;
    // A click, the pointer then put aside, where no tip comes over the windows.
    const auto click = [&](QPoint place) {
        x.ClickAt(main->rect.topLeft() + place);
        x.MoveTo(QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(5, 5));
    };
    const auto said = [&] { return QString::fromLocal8Bit(editor.readAll()).toStdString(); };

    // The main window, as it shows: "b" chooses Backup, which DELETE then removes.
    main = walk.New("main-window", IsMain);
    ASSERT_TRUE(main) << said();
    EXPECT_EQ(main->rect.size(), places.Size());
    EXPECT_TRUE(Centred(*main)) << "main-window";
    // QR_WALK_FROM_CLICK (a measure, not a test): the reader clicks into the list first, so
    // that a program that never takes the keyboard at its start is walked through its boxes.
    if (qEnvironmentVariableIsSet("QR_WALK_FROM_CLICK")) {
        click(places.Tab(frmMain::TabRun) + QPoint(0, 200));
        QTest::qWait(300);
    }
    EXPECT_TRUE(relay.Holding()) << "the editor read on as its window was mapped";
    ASSERT_TRUE(walk.Keys(*main, "main-window", {QStringLiteral("b")}));
    // Answered once the server has taken the key: where it went.
    const unsigned long keyboard = x.KeyboardWindow();
    relay.Release();
    QTest::qWait(300);
    EXPECT_EQ(keyboard, main->id) << "the keyboard was elsewhere as the main window showed";
    ASSERT_EQ(behind.Got(), QString()) << "the keys typed as the editor showed went behind it";
    click(places.Button("DELETE"));

    // NEW: the name, Tab, the command, Enter.
    click(places.Button("NEW"));
    ASSERT_TRUE(shown = walk.New("item-dialog", IsItemDialog));
    EXPECT_TRUE(Centred(*shown)) << "item-dialog";
    ASSERT_TRUE(walk.Keys(*shown, "item-dialog",
                          {QStringLiteral("type:Orologio"), QStringLiteral("Tab"),
                           QStringLiteral("type:/usr/bin/orologio"), QStringLiteral("Return")}));

    // NEW and Enter at once: the name refused, Enter; the dialog again, a name and Enter: the
    // command refused, Esc; the dialog again, Tab, the command and Enter.
    ASSERT_TRUE(walk.Back("main-after-item", main->id));
    click(places.Button("NEW"));
    ASSERT_TRUE(shown = walk.New("item-dialog-empty", IsItemDialog));
    EXPECT_TRUE(Centred(*shown)) << "item-dialog-empty";
    ASSERT_TRUE(walk.Keys(*shown, "item-dialog-empty", {QStringLiteral("Return")}));
    ASSERT_TRUE(shown = walk.New("name-refused", IsBox));
    EXPECT_TRUE(Centred(*shown)) << "name-refused";
    ASSERT_TRUE(walk.Keys(*shown, "name-refused", {QStringLiteral("Return")}));
    ASSERT_TRUE(shown = walk.New("item-dialog-again", IsItemDialog));
    EXPECT_TRUE(Centred(*shown)) << "item-dialog-again";
    ASSERT_TRUE(walk.Keys(*shown, "item-dialog-again",
                          {QStringLiteral("type:Sveglia"), QStringLiteral("Return")}));
    ASSERT_TRUE(shown = walk.New("command-refused", IsBox));
    EXPECT_TRUE(Centred(*shown)) << "command-refused";
    ASSERT_TRUE(walk.Keys(*shown, "command-refused", {QStringLiteral("Escape")}));
    ASSERT_TRUE(shown = walk.New("item-dialog-third", IsItemDialog));
    EXPECT_TRUE(Centred(*shown)) << "item-dialog-third";
    ASSERT_TRUE(walk.Keys(*shown, "item-dialog-third",
                          {QStringLiteral("Tab"), QStringLiteral("type:/usr/bin/sveglia"),
                           QStringLiteral("Return")}));

    // NEW: a Windows entry named like the one there (the name taken), Enter; the dialog again,
    // Esc; at once "c" in the main window chooses Cassa, which DELETE removes. The editor reads
    // the Esc and the "c" only once both are typed.
    ASSERT_TRUE(walk.Back("main-after-third", main->id));
    click(places.Button("NEW"));
    ASSERT_TRUE(shown = walk.New("item-dialog-same-name", IsItemDialog));
    EXPECT_TRUE(Centred(*shown)) << "item-dialog-same-name";
    ASSERT_TRUE(walk.Keys(
        *shown, "item-dialog-same-name",
        {QStringLiteral("type:posta"), QStringLiteral("Tab"), QStringLiteral("type:/usr/bin/altra"),
         QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
         QStringLiteral("space"), QStringLiteral("Return")}));
    ASSERT_TRUE(shown = walk.New("name-taken", IsBox));
    EXPECT_TRUE(Centred(*shown)) << "name-taken";
    ASSERT_TRUE(walk.Keys(*shown, "name-taken", {QStringLiteral("Return")}));
    ASSERT_TRUE(shown = walk.New("item-dialog-kept", IsItemDialog));
    EXPECT_TRUE(Centred(*shown)) << "item-dialog-kept";
    // Typed while the editor reads nothing: the "c" after the Esc still reaches the main window.
    ASSERT_TRUE(walk.KeysAhead(*shown, "item-dialog-kept",
                               {QStringLiteral("Escape"), QStringLiteral("c")}));
    ASSERT_TRUE(walk.Back("main-after-escape", main->id));
    QTest::qWait(300);
    click(places.Button("DELETE"));

    // NEW: a name, Alt+F (Sfoglia); the file chooser takes the program's path and Enter; back
    // in the dialog, Enter.
    click(places.Button("NEW"));
    ASSERT_TRUE(shown = walk.New("item-dialog-browse", IsItemDialog));
    EXPECT_TRUE(Centred(*shown)) << "item-dialog-browse";
    const unsigned long itemDialog = shown->id;
    ASSERT_TRUE(walk.Keys(*shown, "item-dialog-browse",
                          {QStringLiteral("type:Ambiente"), QStringLiteral("Alt_L+f")}));
    ASSERT_TRUE(shown = walk.New("file-chooser", IsFileDialog));
    ASSERT_TRUE(walk.Keys(*shown, "file-chooser",
                          {QStringLiteral("type:/usr/bin/env"), QStringLiteral("Return")}));
    ASSERT_TRUE(shown = walk.Back("item-dialog-chosen", itemDialog));
    ASSERT_TRUE(walk.Keys(*shown, "item-dialog-chosen", {QStringLiteral("Return")}));

    // The help menu by its arrow: Down, Down and Enter (Informazioni); the information box,
    // Esc; at once "d" in the main window chooses Diario, which DELETE removes. The editor reads
    // the Esc and the "d" only once both are typed.
    ASSERT_TRUE(walk.Back("main-after-browse", main->id));
    click(places.HelpArrow());
    ASSERT_TRUE(shown = walk.New("help-menu", IsMenu));
    ASSERT_TRUE(
        walk.Keys(*shown, "help-menu",
                  {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
    ASSERT_TRUE(shown = walk.New("information", IsMain));
    ASSERT_TRUE(
        walk.KeysAhead(*shown, "information", {QStringLiteral("Escape"), QStringLiteral("d")}));
    ASSERT_TRUE(walk.Back("main-after-information", main->id));
    QTest::qWait(300);
    click(places.Button("DELETE"));

    // The Uninstall tab: "v" chooses the stale entry; DELETE asks, Esc keeps it; at once "r"
    // chooses the entry whose uninstaller is missing: UNINSTALL tells so, Enter; at once "v"
    // again, DELETE, and the question answered Sì by Tab and Space; "g" and UNINSTALL run the
    // game's uninstaller.
    click(places.Tab(frmMain::TabUninstall));
    QTest::qWait(300);
    ASSERT_TRUE(walk.Keys(*main, "uninstall-tab", {QStringLiteral("v")}));
    QTest::qWait(300);
    click(places.Button("DELETE"));
    ASSERT_TRUE(shown = walk.New("remove-question", IsBox));
    EXPECT_TRUE(Centred(*shown)) << "remove-question";
    ASSERT_TRUE(
        walk.Keys(*shown, "remove-question", {QStringLiteral("Escape"), QStringLiteral("r")}));
    ASSERT_TRUE(walk.Back("main-after-question", main->id));
    QTest::qWait(300);
    click(places.Button("UNINSTALL"));
    ASSERT_TRUE(shown = walk.New("uninstaller-missing", IsBox));
    EXPECT_TRUE(Centred(*shown)) << "uninstaller-missing";
    ASSERT_TRUE(
        walk.Keys(*shown, "uninstaller-missing", {QStringLiteral("Return"), QStringLiteral("v")}));
    ASSERT_TRUE(walk.Back("main-after-error", main->id));
    QTest::qWait(300);
    click(places.Button("DELETE"));
    ASSERT_TRUE(shown = walk.New("remove-question-yes", IsBox));
    EXPECT_TRUE(Centred(*shown)) << "remove-question-yes";
    ASSERT_TRUE(
        walk.Keys(*shown, "remove-question-yes",
                  {QStringLiteral("Shift_L+Tab"), QStringLiteral("space"), QStringLiteral("g")}));
    ASSERT_TRUE(walk.Back("main-after-removal", main->id));
    QTest::qWait(300);
    click(places.Button("UNINSTALL"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QFile::exists(dir.filePath(QStringLiteral("disinstallato"))); }, 10000))
        << "the game's uninstaller did not run";

    // The Desktop tab: the first user folder clicked shows its shortcuts.
    click(places.Tab(frmMain::TabDesktop));
    QTest::qWait(300);
    click(places.FirstFolder());
    QTest::qWait(500);
    (void)walk.Picture(*main, "desktop-folder");

    // SAVE from the Run tab: the box that says so, Enter; at once "o" chooses Orologio.
    click(places.Tab(frmMain::TabRun));
    QTest::qWait(300);
    click(places.Button("SAVE"));
    ASSERT_TRUE(shown = walk.New("saved", IsBox));
    EXPECT_TRUE(Centred(*shown)) << "saved";
    ASSERT_TRUE(walk.Keys(*shown, "saved", {QStringLiteral("Return"), QStringLiteral("o")}));
    ASSERT_TRUE(walk.Back("main-after-saved", main->id));
    QTest::qWait(300);
    QFile saved(store);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = saved.readAll();
    saved.close();

    // Orologio moved up, unsaved; the window asked to close (as a window manager's close box
    // would): the question, Esc (No) keeps it; asked again, the question answered Sì by Tab
    // and Space, and the program ends with nothing more written.
    click(places.Button("MOVEUP"));
    QTest::qWait(300);
    ASSERT_TRUE(x.Close(main->id));
    ASSERT_TRUE(shown = walk.New("close-question", IsBox));
    EXPECT_TRUE(Centred(*shown)) << "close-question";
    ASSERT_TRUE(walk.Keys(*shown, "close-question", {QStringLiteral("Escape")}));
    ASSERT_TRUE(walk.Back("main-after-close-question", main->id));
    // The window's close box again once the window has the keyboard back, after a reader's
    // pause: a second close asked while the first is still being answered closes the window
    // without a question (the toolkit takes it as the first's), which only a window manager's
    // close box can ask.
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.KeyboardWindow() == main->id; }, 10000));
    QTest::qWait(500);
    ASSERT_TRUE(x.Close(main->id));
    ASSERT_TRUE(shown = walk.New("close-question-yes", IsBox));
    EXPECT_TRUE(Centred(*shown)) << "close-question-yes";
    ASSERT_TRUE(walk.Keys(*shown, "close-question-yes",
                          {QStringLiteral("Shift_L+Tab"), QStringLiteral("space")}));
    ASSERT_TRUE(walk.Gone("closed"));
    ASSERT_TRUE(editor.waitForFinished(30000));
    EXPECT_EQ(editor.exitCode(), 0) << said();
    EXPECT_EQ(behind.Got(), QString()) << "keys went to the window behind";

    // What each key did, as the store holds it.
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, savedBytes) << "written after the save";
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(ValuesIn(root, QStringLiteral("Software\\Kolvern\\KXRun")),
              (QStringList{QStringLiteral("Elenco=KXM=/usr/bin/elenco"),
                           QStringLiteral("Orologio=KXM=/usr/bin/orologio"),
                           QStringLiteral("Sveglia=KXM=/usr/bin/sveglia"),
                           QStringLiteral("Ambiente=KXM=/usr/bin/env")}))
        << "pictures in " << pictures.toStdString();
    EXPECT_EQ(ValuesIn(root, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run")),
              (QStringList{QStringLiteral("Posta=/usr/bin/posta")}));
    EXPECT_EQ(
        ValuesIn(root, QStringLiteral("Software\\Kolvern\\OldRun")),
        (QStringList{
            QStringLiteral("="), QStringLiteral("Posta=/usr/bin/posta"),
            QStringLiteral("Backup=/usr/bin/backup"), QStringLiteral("Cassa=/usr/bin/cassa"),
            QStringLiteral("Diario=/usr/bin/diario"), QStringLiteral("Elenco=/usr/bin/elenco")}));
    EXPECT_EQ(SubkeysIn(root, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                                             "Uninstall")),
              (QStringList{QStringLiteral("gioco"), QStringLiteral("rotto")}));
    std::printf("Walk pictures in %s\nWindows on the screen before they had the keyboard: %s\n",
                qPrintable(pictures), qPrintable(walk.Early().join(u' ')));
}

// A store that cannot be read, as the reader starts the editor from the main program's window,
// which has the keyboard: each question of the start (continue without the section?) and the
// error that ends it take the reader's Enter as they show, before the editor has a window of
// its own or any key of the reader's, and nothing reaches the window behind.
TEST(AutoListWalkGuiTest, TheBoxesOfTheStartTakeTheKeysAsTheyShow) {
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString registry = home + QStringLiteral("/.config/QRove/registry");
    ASSERT_TRUE(QDir().mkpath(registry));
    {
        QFile file(registry + QStringLiteral("/HKEY_LOCAL_MACHINE.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ \"format\": \"QRove registry\", \"version\": 1, \"keys\": [ { \"name\"");
    }
    Behind behind;
    ASSERT_TRUE(behind.Take(x)) << "the window behind has no keyboard: " << x.KeyboardWindow();

    QProcess editor;
    ASSERT_TRUE(StartEditor(editor, home));
    ProgramWalk walk(x, editor.processId(), PicturesOf(editor, "autolist-walk-start"));
    // Sì, the default, for the backup, the Windows list and the terminal's list; the store's
    // error then ends the start.
    for (const char* step : {"old-run-question", "run-question", "kxrun-question", "store-error"}) {
        const std::optional<XServerInput::Shown> shown = walk.New(step, IsBox);
        ASSERT_TRUE(shown) << editor.readAll().constData();
        EXPECT_TRUE(Centred(*shown)) << step;
        ASSERT_TRUE(walk.Keys(*shown, step, {QStringLiteral("Return")}));
    }
    ASSERT_TRUE(walk.Gone("start-ended"));
    ASSERT_TRUE(editor.waitForFinished(30000));
    EXPECT_EQ(editor.exitCode(), 1);
    EXPECT_EQ(behind.Got(), QString()) << "the keys typed as the boxes showed went behind them";
    std::printf("Windows on the screen before they had the keyboard: %s\n",
                qPrintable(walk.Early().join(u' ')));
}
