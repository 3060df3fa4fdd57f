#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <iterator>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/mainwindow/ToolsFrm.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;
using namespace MainFrmLayout;
using namespace qlcModule;

namespace {

// A button definition of the fixture: key = code, captions and tool tips in both languages.
QJsonObject TbButton(const QString& key, qint32 isChar = 0, qint32 shortcut = 0, qint32 shift = 0) {
    return QJsonObject{
        {QStringLiteral("Key"), key},
        {QStringLiteral("Captions"),
         QJsonObject{{QStringLiteral("IT"), key.toLower() + QStringLiteral("%%{SHIFT}x")},
                     {QStringLiteral("EN"), key.toLower() + QStringLiteral(" en")}}},
        {QStringLiteral("ToolTips"),
         QJsonObject{{QStringLiteral("IT"), QStringLiteral("it ") + key},
                     {QStringLiteral("EN"), QStringLiteral("en ") + key}}},
        {QStringLiteral("ShortcutIsChar"), isChar},
        {QStringLiteral("ShortcutKey"), shortcut},
        {QStringLiteral("ShortcutShift"), shift}};
}

// Openers that note the commands the menu view hands on.
class TbOpeners final : public MainFrmOpeners {
public:
    using MainFrmOpeners::MainFrmOpeners;
    bool HtmlSearch(bool NewSearch) override {
        calls.append(NewSearch ? QStringLiteral("FIND") : QStringLiteral("FINDNEXT"));
        return false;
    }
    qint16 ExecuteCmdBrowse(const QString& Cmd, const QString& Arg, bool FromKeyboard) override {
        calls.append(QStringLiteral("Browse:%1:%2:%3")
                         .arg(Cmd, Arg, QString::number(static_cast<int>(FromKeyboard))));
        return 0;
    }
    qint16 ExecuteCmdRecord(const QString& Cmd, const QString&, bool) override {
        calls.append(QStringLiteral("Record:") + Cmd);
        return 0;
    }
    void KeyboardModeSet(qint32 KeyAscii) override { keyboardMode = KeyAscii; }
    QStringList calls;
    qint32 keyboardMode = 0;
};

class MainFrmToolbarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        ASSERT_FALSE(LogonWithHome(dir, registry, [](QJsonObject& root, QJsonObject&) {
            QJsonArray databases = root[QStringLiteral("Databases")].toArray();
            QJsonObject db = databases[0].toObject();
            QJsonObject disabled = TbButton(QStringLiteral("INFO"), 0, 112, 0);
            disabled[QStringLiteral("Enabled")] = false;
            QJsonObject noKeys = TbButton(QStringLiteral("UNDO"), 0, 113, 0);
            noKeys[QStringLiteral("KbEnabled")] = false;
            // Four buttons of one command, each with an argument and a key of its own.
            const auto exporter = [](const char* key, const char* argument, qint32 vk) {
                QJsonObject button = TbButton(QLatin1String(key), 0, vk, 0);
                button[QStringLiteral("Code")] = QStringLiteral("EXPORT");
                button[QStringLiteral("Argument")] = QLatin1String(argument);
                return button;
            };
            db[QStringLiteral("Buttons")] =
                QJsonArray{exporter("PRINT", "", 120),                       // F9
                           exporter("MARC", "SVR=marc", 121),                // F10
                           exporter("KEYSOUT", "SVR=keys", 122),             // F11
                           exporter("RECSOUT", "SVR=recs", 123),             // F12
                           TbButton(QStringLiteral("BACK"), 0, 37, 4),       // Alt+Left
                           TbButton(QStringLiteral("FIND"), 1, 'f', 0),      // the character f
                           TbButton(QStringLiteral("FINDNEXT"), 0, 'F', 2),  // Ctrl+F
                           TbButton(QStringLiteral("OTHER"), 0, 'O', 3),     // Ctrl+Shift+O
                           TbButton(QStringLiteral("QUIT"), 0, 27, 0),       // Escape
                           TbButton(QStringLiteral("CLOSE")),
                           TbButton(QStringLiteral("HELP")),
                           disabled,
                           noKeys};
            QJsonObject home = db[QStringLiteral("Menus")].toArray()[0].toObject();
            home[QStringLiteral("Buttons")] = QJsonArray{QStringLiteral("BACK")};
            db[QStringLiteral("Menus")] = QJsonArray{home};
            databases[0] = db;
            root[QStringLiteral("Databases")] = databases;
        })) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        globals.CloseWin = [this](qint32 mode, const KXRCONNECTION*) { closes.append(mode); };
        Utility::SetMessageBoxHandler([](const QString&, qint32, const QString&) { return 1; });
        frm = std::make_unique<MainFrm>(globals, window);
        openers = std::make_unique<TbOpeners>(*frm);
        frm->SetOpeners(openers.get());
        ASSERT_FALSE(frm->LoadBitmaps());
        ASSERT_FALSE(frm->FirstStep());
    }
    void TearDown() override { Utility::SetMessageBoxHandler({}); }

    // A button set from codes or entries.
    static KxRegSvr::ButtonDefs Set(const QList<KxRegSvr::ButtonDef>& entries) {
        KxRegSvr::ButtonDefs set;
        for (const KxRegSvr::ButtonDef& entry : entries)
            (void)set.Add(std::make_shared<KxRegSvr::ButtonDef>(entry));
        return set;
    }
    static KxRegSvr::ButtonDef Entry(const QString& code) {
        KxRegSvr::ButtonDef entry;
        entry.Code = code;
        // A separator of the toolbar's own style.
        if (code.startsWith(QLatin1Char('-')))
            entry.Style = 3;
        return entry;
    }
    static KxRegSvr::PopupSet Popup(const QStringList& texts) {
        KxRegSvr::PopupSet set;
        for (const QString& text : texts) {
            auto item = std::make_shared<KxRegSvr::PopupSetItem>();
            item->Text = text;
            (void)set.Add(std::move(item));
        }
        return set;
    }
    static QStringList Keys(const ToolbarModel& toolbar) {
        QStringList keys;
        for (const ToolbarModel::Button& button : toolbar.Buttons())
            keys.append(button.Key.isEmpty() ? QStringLiteral("|") : button.Key);
        return keys;
    }
    bool Load(const KxRegSvr::ButtonDefs& set, bool large = false, qint32 tips = 0) {
        return frm->LoadButtons(set, {}, large, tips);
    }
    // The set most tests load: three on the main toolbar, the rest in the tools window.
    KxRegSvr::ButtonDefs Standard() {
        KxRegSvr::ButtonDef find = Entry(QStringLiteral("FIND"));
        find.OwnArgument = true;
        find.Argument = QStringLiteral("x=y");
        return Set({Entry(QStringLiteral("BACK")), Entry(QStringLiteral("-")), find,
                    Entry(QStringLiteral("OTHER")), Entry(QStringLiteral("FINDNEXT")),
                    Entry(QStringLiteral("-")), Entry(QStringLiteral("QUIT"))});
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    QList<qint32> closes;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<TbOpeners> openers;
};

}  // namespace

TEST_F(MainFrmToolbarsTest, FullRebuildSplitsAtOtherWithTagsTipsAndShortcuts) {
    ASSERT_FALSE(Load(Standard(), true));
    EXPECT_EQ(Keys(frm->tlbrMain), (QStringList{"BACK", "|", "FIND", "OTHER"}));
    EXPECT_EQ(Keys(frm->tlbrOther), (QStringList{"FINDNEXT", "|", "QUIT"}));
    EXPECT_EQ(frm->tlbrMain.ImageList(), ToolbarModel::Images::Large);
    EXPECT_EQ(frm->tlbrOther.ImageList(), ToolbarModel::Images::Wide);
    EXPECT_EQ(frm->tlbrMain.Find(QStringLiteral("FIND"))->Tag, QStringLiteral("1,FIND=x=y"));
    EXPECT_EQ(frm->tlbrMain.Find(QStringLiteral("FIND"))->ToolTip, QStringLiteral("it FIND"));
    EXPECT_EQ(frm->tlbrMain.Find(QStringLiteral("BACK"))->Tag, QStringLiteral("1,BACK="));
    EXPECT_EQ(frm->MainButtonSet(), QStringLiteral("1BACK|-|FIND|OTHER|FINDNEXT|-|QUIT|"));
    EXPECT_EQ(frm->TipsButtonSet(),
              QStringLiteral("it BACK\tit FIND\tit OTHER\tit FINDNEXT\tit QUIT\t"));
    // Per keyed button: NUL, char flag, key, shift, key of the button, NUL.
    static const char16_t kTbTable[] =
        u"\0\0\x25\x04"
        u"BACK\0"
        u"\0\x01"
        u"f\0FIND\0"
        u"\0\0O\x03OTHER\0"
        u"\0\0F\x02"
        u"FINDNEXT\0"
        u"\0\0\x1b\0QUIT\0";
    const QString table = QString::fromUtf16(kTbTable, std::size(kTbTable) - 1);
    EXPECT_EQ(frm->ShortcutTable(), table);
    EXPECT_NE(frm->FormFlags & MainToolbar, 0);
    // The same codes with small buttons are another set.
    ASSERT_FALSE(Load(Standard(), false));
    EXPECT_EQ(frm->MainButtonSet().left(1), QStringLiteral("0"));
    EXPECT_EQ(frm->tlbrMain.ImageList(), ToolbarModel::Images::Small);
    EXPECT_FALSE(StackTop(frm->Stack())->LargeButtons);
}

TEST_F(MainFrmToolbarsTest, RefreshWalkPutsBackWhatTheViewChanged) {
    ASSERT_FALSE(Load(Standard()));
    ASSERT_FALSE(frm->EnableButton(QStringLiteral("FIND"), false));
    ASSERT_FALSE(frm->EnableButton(QStringLiteral("QUIT"), false));
    EXPECT_FALSE(frm->tlbrMain.Find(QStringLiteral("FIND"))->Enabled);
    EXPECT_FALSE(frm->tlbrOther.Find(QStringLiteral("QUIT"))->Enabled);
    // Another argument for FIND: the signature stays, so tags and states are walked.
    KxRegSvr::ButtonDefs set = Standard();
    (*set.Item(3))->Argument = QStringLiteral("z");
    ASSERT_FALSE(Load(set));
    EXPECT_TRUE(frm->tlbrMain.Find(QStringLiteral("FIND"))->Enabled);
    EXPECT_TRUE(frm->tlbrOther.Find(QStringLiteral("QUIT"))->Enabled);
    EXPECT_EQ(frm->tlbrMain.Find(QStringLiteral("FIND"))->Tag, QStringLiteral("1,FIND=z"));
    // A key neither toolbar holds changes nothing and is no failure.
    EXPECT_FALSE(frm->EnableButton(QStringLiteral("NONE"), false));
}

TEST_F(MainFrmToolbarsTest, LanguageChangeWalksTheToolTipsAndKeepsTheNewOnes) {
    ASSERT_FALSE(Load(Standard()));
    ASSERT_FALSE(frm->EnableButton(QStringLiteral("BACK"), false));
    registry.User().LanguageCode = QStringLiteral("EN");
    ASSERT_FALSE(Load(Standard()));
    EXPECT_EQ(frm->tlbrMain.Find(QStringLiteral("FIND"))->ToolTip, QStringLiteral("en FIND"));
    EXPECT_EQ(frm->tlbrOther.Find(QStringLiteral("QUIT"))->ToolTip, QStringLiteral("en QUIT"));
    // The new tool tips are the set's now, and the states come back at once.
    EXPECT_EQ(frm->TipsButtonSet().left(8), QStringLiteral("en BACK\t"));
    EXPECT_TRUE(frm->tlbrMain.Find(QStringLiteral("BACK"))->Enabled);
    ASSERT_FALSE(frm->EnableButton(QStringLiteral("BACK"), false));
    ASSERT_FALSE(Load(Standard()));
    EXPECT_TRUE(frm->tlbrMain.Find(QStringLiteral("BACK"))->Enabled);
}

TEST_F(MainFrmToolbarsTest, FailedRebuildLeavesNoSignatureSoTheNextBuildsAgain) {
    KxRegSvr::ButtonDefs bad = Set({Entry(QStringLiteral("BACK")), Entry(QStringLiteral("-")),
                                    Entry(QStringLiteral("NOSUCH"))});
    // Its own tool tips get the entry past the tool-tip step to the build.
    (*bad.Item(3))->ToolTips.Set(QStringLiteral("IT"), QStringLiteral("tip"));
    EXPECT_TRUE(Load(bad));
    EXPECT_EQ(Utility::LastErrorNumber(), 20016);
    EXPECT_TRUE(frm->MainButtonSet().isEmpty());
    EXPECT_TRUE(frm->TipsButtonSet().isEmpty());
    Utility::ErrorClear();
    // The same set again is built again, and fails the same way (not at a missing position).
    EXPECT_TRUE(Load(bad));
    EXPECT_EQ(Utility::LastErrorNumber(), 20016);
    ASSERT_FALSE(Load(Standard()));
    EXPECT_EQ(Keys(frm->tlbrMain).size(), 4);
}

TEST_F(MainFrmToolbarsTest, EmptySetHidesTheToolbarButKeepsItsShortcuts) {
    ASSERT_FALSE(Load(Standard()));
    const QString table = frm->ShortcutTable();
    ASSERT_FALSE(Load({}));
    EXPECT_EQ(frm->FormFlags & MainToolbar, 0);
    EXPECT_EQ(frm->ShortcutTable(), table);
    EXPECT_EQ(Keys(frm->tlbrMain).size(), 4);
}

TEST_F(MainFrmToolbarsTest, StylesSeparatorsAndASecondOther) {
    KxRegSvr::ButtonDef placeholder = Entry(QStringLiteral("-"));
    placeholder.Style = 4;
    KxRegSvr::ButtonDef group = Entry(QStringLiteral("HELP"));
    group.OwnStyle = true;
    group.Style = 2;
    ASSERT_FALSE(Load(Set({Entry(QStringLiteral("OTHER")), placeholder, group,
                           Entry(QStringLiteral("OTHER")), Entry(QStringLiteral("BACK"))})));
    EXPECT_EQ(Keys(frm->tlbrMain), QStringList{"OTHER"});
    EXPECT_EQ(Keys(frm->tlbrOther), (QStringList{"|", "|", "OTHER", "BACK"}));
    EXPECT_EQ(frm->tlbrOther.At(1)->Style, 4);
    EXPECT_EQ(frm->tlbrOther.At(2)->Style, 2);
    EXPECT_TRUE(frm->tlbrOther.At(2)->Tag.isEmpty());
    EXPECT_FALSE(frm->ShortcutTable().contains(QStringLiteral("HELP")));
}

TEST_F(MainFrmToolbarsTest, TipsButtonsFollowTheBitsAndAreBuiltOnce) {
    ASSERT_FALSE(Load(Standard(), false, 5));
    EXPECT_EQ(Keys(frm->tlbrTips), (QStringList{"BACK", "CLOSE"}));
    EXPECT_EQ(frm->tlbrTips.Tag, QStringLiteral("5"));
    EXPECT_NE(frm->FormFlags & TipsToolbar, 0);
    ASSERT_FALSE(Load(Set({Entry(QStringLiteral("BACK"))}), false, 0));
    EXPECT_EQ(frm->FormFlags & TipsToolbar, 0);
    EXPECT_EQ(Keys(frm->tlbrTips), (QStringList{"BACK", "CLOSE"}));
    ASSERT_FALSE(Load(Standard(), false, 10));
    EXPECT_EQ(Keys(frm->tlbrTips), (QStringList{"QUIT", "HELP"}));
}

TEST_F(MainFrmToolbarsTest, ButtonsNeedTheirFaces) {
    // A definition that came after the faces were drawn has none.
    auto late = std::make_shared<KxRegSvr::ButtonDef>();
    late->Key = QStringLiteral("LATE");
    late->Code = QStringLiteral("HELP");
    (void)registry.CurrentDatabase()->Buttons.Add(late, late->Key);
    EXPECT_TRUE(Load(Set({Entry(QStringLiteral("BACK")), Entry(QStringLiteral("LATE"))})));
    EXPECT_EQ(Utility::LastErrorNumber(), 35601);
    ASSERT_FALSE(frm->LoadBitmaps());
    EXPECT_FALSE(Load(Set({Entry(QStringLiteral("BACK")), Entry(QStringLiteral("LATE"))})));
}

TEST_F(MainFrmToolbarsTest, PopupMenuIsRebuiltToTheSetsLength) {
    ASSERT_FALSE(
        frm->LoadButtons({},
                         Popup({QStringLiteral("BACK"), QStringLiteral("-"), QStringLiteral("FIND"),
                                QStringLiteral("HELP"), QStringLiteral("QUIT")}),
                         false, 0));
    ASSERT_EQ(frm->O_POPUP.size(), 5);
    frm->O_POPUP[1].Enabled = false;
    ASSERT_FALSE(frm->LoadButtons(
        {}, Popup({QStringLiteral("FIND"), QStringLiteral("-"), QStringLiteral("CLOSE")}), false,
        0));
    ASSERT_EQ(frm->O_POPUP.size(), 3);
    EXPECT_TRUE(frm->PopupBuilt);
    // The caption stops before its keyboard hint; the separator is "-" with no tag.
    EXPECT_EQ(frm->O_POPUP[0].Caption, QStringLiteral("find"));
    EXPECT_EQ(frm->O_POPUP[0].Tag, QStringLiteral("1,FIND="));
    EXPECT_EQ(frm->O_POPUP[1].Caption, QStringLiteral("-"));
    EXPECT_TRUE(frm->O_POPUP[1].Tag.isEmpty());
    EXPECT_FALSE(frm->O_POPUP[1].Enabled);
    // A bad entry changes nothing at all.
    ASSERT_FALSE(Load(Standard()));
    EXPECT_TRUE(frm->LoadButtons(Set({Entry(QStringLiteral("QUIT"))}),
                                 Popup({QStringLiteral("NOSUCH")}), false, 0));
    EXPECT_EQ(frm->O_POPUP.size(), 3);
    EXPECT_EQ(Keys(frm->tlbrMain).size(), 4);
    // An empty pop-up set leaves the items and clears the flag.
    ASSERT_FALSE(Load(Standard()));
    EXPECT_FALSE(frm->PopupBuilt);
    EXPECT_EQ(frm->O_POPUP.size(), 3);
}

TEST_F(MainFrmToolbarsTest, ShortcutLookup) {
    ASSERT_FALSE(Load(Set({Entry(QStringLiteral("BACK")), Entry(QStringLiteral("FIND")),
                           Entry(QStringLiteral("FINDNEXT")), Entry(QStringLiteral("INFO")),
                           Entry(QStringLiteral("UNDO")), Entry(QStringLiteral("OTHER")),
                           Entry(QStringLiteral("QUIT"))})));
    struct Case {
        bool press;
        qint32 key;
        qint32 shift;
        const char* cmd;
    };
    const Case cases[] = {
        {false, 37, 4, "BACK"},       // Alt+Left
        {false, 37, 5, ""},           // Alt+Shift+Left is another key
        {true, 'f', 0, "FIND"},       // the character
        {false, 'F', 0, ""},          // the key F alone is not the character
        {false, 'F', 2, "FINDNEXT"},  // Ctrl+F
        {false, 'F', 3, ""},          // Ctrl+Shift+F
        {false, 'O', 3, "OTHER"},    {false, 27, 0, "QUIT"},  // on the tools window's toolbar
        {false, 112, 0, ""},                                  // INFO is disabled
        {false, 113, 0, ""},                                  // UNDO may not run from the keyboard
        {true, 'g', 0, ""},
    };
    for (const Case& c : cases) {
        QString cmd = QStringLiteral("stale");
        QString arg;
        const qint16 result = c.press ? frm->ToolbarKeyPress(c.key, cmd, arg)
                                      : frm->ToolbarKeyDown(c.key, c.shift, cmd, arg);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(cmd, QLatin1String(c.cmd)) << c.key << " " << c.shift;
    }
}

TEST_F(MainFrmToolbarsTest, KeyDownOfAButtonNoToolbarHoldsRunsItsKey) {
    ASSERT_FALSE(Load(Set({Entry(QStringLiteral("FIND")), Entry(QStringLiteral("QUIT"))})));
    // The toolbars lose QUIT, the table keeps it: a set loaded after with a failure half-way.
    frm->tlbrMain.Clear();
    QString cmd;
    QString arg;
    ASSERT_EQ(frm->ToolbarKeyDown(27, 0, cmd, arg), 0);
    EXPECT_EQ(cmd, QStringLiteral("QUIT"));
    ASSERT_EQ(frm->ToolbarKeyPress('f', cmd, arg), 0);
    EXPECT_TRUE(cmd.isEmpty());
}

TEST_F(MainFrmToolbarsTest, KeysRunCommandsAndTypeAheadInBrowseViews) {
    ASSERT_FALSE(Load(Standard()));
    qint32 key = 'F';
    EXPECT_EQ(frm->FormKeyDown(key, 2), 1);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(openers->calls, QStringList{"FINDNEXT"});
    // A letter that is no shortcut: a page view lets it go on.
    qint32 typed = 'q';
    EXPECT_EQ(frm->FormKeyPress(typed), 0);
    EXPECT_EQ(typed, 'q');
    // A browse view takes it as type-ahead: an index's list and a search's list of hits alike.
    for (const qint32 action : {ActionNo::Browse, ActionNo::BrowseInternal}) {
        SCOPED_TRACE(action);
        StackTop(frm->Stack())->Action = action;
        openers->calls.clear();
        openers->keyboardMode = 0;
        frm->KeyboardMode = 0;
        typed = 'q';
        EXPECT_EQ(frm->FormKeyPress(typed), 1);
        EXPECT_EQ(typed, 0);
        EXPECT_EQ(openers->keyboardMode, 'q');
        EXPECT_EQ(frm->KeyboardMode, 'q');
        EXPECT_EQ(openers->calls, QStringList{"Browse:KEYBOARD::1"});
    }
    // The record view: no type-ahead.
    StackTop(frm->Stack())->Action = ActionNo::Record;
    typed = 'q';
    EXPECT_EQ(frm->FormKeyPress(typed), 0);
    // A key while another key's command runs passes unhandled.
    frm->InKeyHandler = true;
    key = 'F';
    EXPECT_EQ(frm->FormKeyDown(key, 2), 0);
    EXPECT_EQ(key, 'F');
    frm->InKeyHandler = false;
    // A shortcut on a disabled button in a browse view goes on as type-ahead.
    StackTop(frm->Stack())->Action = ActionNo::Browse;
    ASSERT_FALSE(frm->EnableButton(QStringLiteral("FIND"), false));
    openers->calls.clear();
    typed = 'f';
    EXPECT_EQ(frm->FormKeyPress(typed), 1);
    EXPECT_EQ(openers->calls, QStringList{"Browse:KEYBOARD::1"});
}

// Buttons of one command (printing, a MARC file, files of keys and of records: all EXPORT)
// each run with their own argument, clicked or by their own key, on either toolbar; enabling
// the command reaches every one of them.
TEST_F(MainFrmToolbarsTest, ButtonsOfOneCommandRunTheirOwnArguments) {
    ASSERT_FALSE(Load(Set({Entry(QStringLiteral("PRINT")), Entry(QStringLiteral("MARC")),
                           Entry(QStringLiteral("OTHER")), Entry(QStringLiteral("KEYSOUT")),
                           Entry(QStringLiteral("RECSOUT"))})));
    ASSERT_EQ(Keys(frm->tlbrMain), (QStringList{"EXPORT", "EXPORT", "OTHER"}));
    ASSERT_EQ(Keys(frm->tlbrOther), (QStringList{"EXPORT", "EXPORT"}));
    StackTop(frm->Stack())->Action = ActionNo::Browse;

    const struct {
        qint32 position;
        const char* call;
    } clicks[] = {{2, "Browse:EXPORT:SVR=marc:0"}, {1, "Browse:EXPORT::0"}};
    for (const auto& c : clicks) {
        openers->calls.clear();
        frm->tlbrMain_ButtonPress(QStringLiteral("EXPORT"), c.position);
        EXPECT_EQ(openers->calls, QStringList{QLatin1String(c.call)}) << c.position;
    }

    const struct {
        qint32 key;
        const char* call;
    } keys[] = {{121, "Browse:EXPORT:SVR=marc:1"},
                {120, "Browse:EXPORT::1"},
                {123, "Browse:EXPORT:SVR=recs:1"},
                {122, "Browse:EXPORT:SVR=keys:1"}};
    for (const auto& c : keys) {
        openers->calls.clear();
        qint32 key = c.key;
        EXPECT_EQ(frm->FormKeyDown(key, 0), 1) << c.key;
        EXPECT_EQ(openers->calls, QStringList{QLatin1String(c.call)}) << c.key;
    }

    // The tools window: a click or a key chooses the button it meant.
    frm->Tools().tlbrOther_ButtonClick(QStringLiteral("EXPORT"), 2);
    EXPECT_EQ(frm->Tools().Tag, QStringLiteral("EXPORT=1,EXPORT=SVR=recs"));
    qint32 f11 = 122;
    frm->Tools().Form_KeyDown(f11, 0);
    EXPECT_EQ(f11, 0);
    EXPECT_EQ(frm->Tools().Tag, QStringLiteral("EXPORT=1,EXPORT=SVR=keys"));
    qint32 f12 = 123;
    frm->Tools().Form_KeyDown(f12, 0);
    EXPECT_EQ(frm->Tools().Tag, QStringLiteral("EXPORT=1,EXPORT=SVR=recs"));

    // Off and on again: every button of the command follows.
    ASSERT_FALSE(frm->EnableButton(QStringLiteral("EXPORT"), false));
    for (const ToolbarModel::Button& button : frm->tlbrMain.Buttons())
        EXPECT_EQ(button.Enabled, button.Key != u"EXPORT") << button.ImageKey.toStdString();
    openers->calls.clear();
    qint32 f10 = 121;
    EXPECT_EQ(frm->FormKeyDown(f10, 0), 0);
    EXPECT_TRUE(openers->calls.isEmpty());
    ASSERT_FALSE(frm->EnableButton(QStringLiteral("EXPORT"), true));
    for (const ToolbarModel::Button& button : frm->tlbrMain.Buttons())
        EXPECT_TRUE(button.Enabled) << button.ImageKey.toStdString();
}

// Esc, no shortcut of the set, leaves a help page by the view's CLOSE button when it shows one
// that can be pressed; on other views, with Shift, or without that button, it is no command.
TEST_F(MainFrmToolbarsTest, EscLeavesHelpByItsCloseButton) {
    ASSERT_FALSE(Load(Set({Entry(QStringLiteral("BACK")), Entry(QStringLiteral("CLOSE"))})));
    const struct {
        qint32 action;
        qint32 shift;
        bool closeEnabled;
        bool taken;
    } cases[] = {
        {ActionNo::Record, 0, true, false},
        {ActionNo::Help, 1, true, false},
        {ActionNo::Help, 0, false, false},
        {ActionNo::Help, 0, true, true},
    };
    for (const auto& c : cases) {
        StackTop(frm->Stack())->Action = c.action;
        ASSERT_FALSE(frm->EnableButton(QStringLiteral("CLOSE"), c.closeEnabled));
        openers->calls.clear();
        qint32 key = 27;
        const qint32 result = frm->FormKeyDown(key, c.shift);
        EXPECT_EQ(result != 0, c.taken) << c.action << " " << c.shift << " " << c.closeEnabled;
        EXPECT_EQ(key, c.taken ? 0 : 27);
        EXPECT_TRUE(openers->calls.isEmpty()) << openers->calls.join(u',').toStdString();
    }
}

TEST_F(MainFrmToolbarsTest, OtherDispRunsTheToolChosen) {
    KxRegSvr::ButtonDef quit = Entry(QStringLiteral("QUIT"));
    quit.OwnArgument = true;
    quit.Argument = QStringLiteral("a=b");
    ASSERT_FALSE(Load(Set({Entry(QStringLiteral("OTHER")), Entry(QStringLiteral("FIND")), quit,
                           Entry(QStringLiteral("CLOSE"))})));
    // Nothing chosen: no command, success, the hook back to normal.
    ASSERT_FALSE(frm->OtherDisp());
    EXPECT_EQ(window.toolsShown, 1);
    EXPECT_TRUE(openers->calls.isEmpty());
    EXPECT_FALSE(globals.HookPassAll);
    window.onTools = [this](ToolsFrm& form) {
        EXPECT_TRUE(globals.HookPassAll);
        form.tlbrOther_ButtonClick(QStringLiteral("FIND"));
    };
    ASSERT_FALSE(frm->OtherDisp());
    EXPECT_EQ(frm->Tools().Tag, QStringLiteral("FIND=1,FIND="));
    EXPECT_EQ(openers->calls, QStringList{"FIND"});
    // The command from the key, the argument from the button's tag.
    window.onTools = [](ToolsFrm& form) { form.tlbrOther_ButtonClick(QStringLiteral("QUIT")); };
    ASSERT_FALSE(frm->OtherDisp());
    EXPECT_EQ(frm->Tools().Tag, QStringLiteral("QUIT=1,QUIT=a=b"));
    EXPECT_EQ(closes, QList<qint32>{1});
    // The close box and CLOSEWIN choose nothing; a frame close only hides the window.
    ToolsFrm& tools = frm->Tools();
    tools.Tag = QStringLiteral("x");
    EXPECT_TRUE(tools.Form_QueryUnload(0));
    EXPECT_TRUE(tools.Tag.isEmpty());
    EXPECT_FALSE(tools.Form_QueryUnload(1));
    tools.Tag = QStringLiteral("x");
    tools.ShutDown();  // no CLOSEWIN button: nothing happens
    EXPECT_EQ(tools.Tag, QStringLiteral("x"));
}

// A tool switched off is neither clicked nor typed: its click leaves the window up with nothing
// chosen, and its shortcut is no key of the window's; the idle time-out still closes it.
TEST_F(MainFrmToolbarsTest, AToolSwitchedOffRunsNothing) {
    auto closeWin = std::make_shared<KxRegSvr::ButtonDef>(
        *(*registry.CurrentDatabase()->Buttons.Item(QStringLiteral("CLOSE"))));
    closeWin->Key = QStringLiteral("CLOSEWIN");
    closeWin->Code = QStringLiteral("CLOSEWIN");
    (void)registry.CurrentDatabase()->Buttons.Add(closeWin, closeWin->Key);
    ASSERT_FALSE(frm->LoadBitmaps());
    ASSERT_FALSE(Load(Set({Entry(QStringLiteral("OTHER")), Entry(QStringLiteral("FIND")),
                           Entry(QStringLiteral("QUIT")), Entry(QStringLiteral("CLOSEWIN"))})));
    ASSERT_FALSE(frm->EnableButton(QStringLiteral("QUIT"), false));
    ASSERT_FALSE(frm->EnableButton(QStringLiteral("CLOSEWIN"), false));
    ToolsFrm& tools = frm->Tools();
    int hides = 0;
    window.onTools = [&hides](ToolsFrm& form) {
        form.Hide = [&hides] { ++hides; };
        form.tlbrOther_ButtonClick(QStringLiteral("QUIT"));
    };
    ASSERT_FALSE(frm->OtherDisp());
    EXPECT_EQ(hides, 0);
    EXPECT_TRUE(tools.Tag.isEmpty());
    EXPECT_TRUE(closes.isEmpty());
    EXPECT_TRUE(openers->calls.isEmpty());
    // Escape is QUIT's key: not this window's while QUIT is off.
    qint32 key = 27;
    tools.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 27);
    EXPECT_EQ(hides, 0);
    EXPECT_TRUE(tools.Tag.isEmpty());
    // The idle time-out closes the window though its CLOSEWIN button is off.
    tools.Tag = QStringLiteral("x");
    tools.ShutDown();
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(tools.Tag.isEmpty());
    // Switched on again, the tool is chosen.
    ASSERT_FALSE(frm->EnableButton(QStringLiteral("QUIT"), true));
    tools.tlbrOther_ButtonClick(QStringLiteral("QUIT"));
    EXPECT_EQ(tools.Tag, QStringLiteral("QUIT=1,QUIT="));
    EXPECT_EQ(hides, 2);
}

TEST_F(MainFrmToolbarsTest, ToolsWindowKeysClickItsOwnTools) {
    auto closeWin = std::make_shared<KxRegSvr::ButtonDef>(
        *(*registry.CurrentDatabase()->Buttons.Item(QStringLiteral("CLOSE"))));
    closeWin->Key = QStringLiteral("CLOSEWIN");
    closeWin->Code = QStringLiteral("CLOSEWIN");
    (void)registry.CurrentDatabase()->Buttons.Add(closeWin, closeWin->Key);
    ASSERT_FALSE(frm->LoadBitmaps());
    ASSERT_FALSE(Load(Set({Entry(QStringLiteral("FIND")), Entry(QStringLiteral("OTHER")),
                           Entry(QStringLiteral("QUIT")), Entry(QStringLiteral("CLOSEWIN"))})));
    ToolsFrm& tools = frm->Tools();
    int hides = 0;
    tools.Hide = [&hides] { ++hides; };
    // Escape is QUIT's key, on this window: it is clicked.
    qint32 key = 27;
    tools.Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(tools.Tag, QStringLiteral("QUIT=1,QUIT="));
    EXPECT_EQ(hides, 1);
    // The character f belongs to FIND on the main toolbar: nothing here.
    qint32 typed = 'f';
    tools.Form_KeyPress(typed);
    EXPECT_EQ(typed, 'f');
    EXPECT_EQ(hides, 1);
    tools.ShutDown();
    EXPECT_TRUE(tools.Tag.isEmpty());
    EXPECT_EQ(hides, 2);
}
