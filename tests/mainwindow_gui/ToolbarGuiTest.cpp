#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <utility>

#include "XServerInput.h"
#include "client/app/MainWindowParts.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/mainwindow/ToolsFrm.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/mainwindow/views/ToolbarFaces.h"
#include "client/mainwindow/views/ToolbarView.h"
#include "client/mainwindow/views/ToolsFrmView.h"
#include "client/navigation/ActionRecord.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/session/ButtonDef.h"
#include "platform/session/Registry.h"
#include "platform/session/User.h"
#include "platform/ui/UiLanguage.h"

namespace {

QToolButton* ToolbarButton(QToolBar& toolbar, const QString& key) {
    for (QAction* action : toolbar.actions()) {
        if (action->objectName() == key)
            return qobject_cast<QToolButton*>(toolbar.widgetForAction(action));
    }
    return nullptr;
}

bool Grey(const QImage& image, int x, int y) {
    return image.pixelColor(x, y) == ToolbarFaces::kBack;
}

// Whether the face has a pixel of the hint's blue in the rectangle.
bool BlueIn(const QImage& image, const QRect& rect) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) == ToolbarFaces::kHint)
                return true;
    return false;
}

// Where the tests leave pictures of what they showed, when asked (QR_SCREENSHOTS).
void KeepToolbarPicture(const QPixmap& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("QR_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name)));
}

}  // namespace

// The faces at known pixels: the icon where it belongs, the hint in blue where it belongs.
TEST(ToolbarFacesGuiTest, FacesPutIconCaptionAndHintInTheirPlaces) {
    EXPECT_EQ(ToolbarFaces::BaseIconCodes().size(), 61);
    const QImage icon = ToolbarFaces::BaseIcon(QStringLiteral("find"));
    ASSERT_EQ(icon.size(), QSize(16, 16));
    EXPECT_TRUE(ToolbarFaces::BaseIcon(QStringLiteral("PRINT")).isNull());
    EXPECT_EQ(ToolbarFaces::KeyGlyph(QStringLiteral("shift")).size(), QSize(10, 10));
    EXPECT_TRUE(ToolbarFaces::KeyGlyph(QStringLiteral("F1")).isNull());

    QFont font;
    font.setPixelSize(11);
    const QImage large =
        ToolbarFaces::LargeFace(QStringLiteral("FIND"), QStringLiteral("Cerca%%{SHIFT}F"), font);
    ASSERT_EQ(large.size(), QSize(57, 51));
    // The icon is copied at x 20: every one of its pixels is there.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(large.pixel(20 + x, y), icon.pixel(x, y)) << x << "," << y;
    EXPECT_TRUE(Grey(large, 0, 0));
    EXPECT_TRUE(Grey(large, 56, 0));
    // The hint: blue only in its line at the bottom, centred, with the SHIFT glyph's black.
    const int line = 50 - QFontMetrics(font).height() + 1;
    EXPECT_TRUE(BlueIn(large, QRect(0, line, 57, 51 - line)));
    EXPECT_FALSE(BlueIn(large, QRect(0, 0, 57, line)));
    EXPECT_TRUE(Grey(large, 0, 50));
    EXPECT_TRUE(Grey(large, 56, 50));
    // Without "%%" there is no blue at all.
    EXPECT_FALSE(
        BlueIn(ToolbarFaces::LargeFace(QStringLiteral("FIND"), QStringLiteral("Cerca"), font),
               QRect(0, 0, 57, 51)));

    const QImage wide =
        ToolbarFaces::WideFace(QStringLiteral("FIND"), QStringLiteral("Cerca%%F3"), font);
    ASSERT_EQ(wide.size(), QSize(305, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(wide.pixel(x, y), icon.pixel(x, y));
    // The caption starts at x 19; the hint that fits stands against the right edge.
    bool caption = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 19; x < 40; ++x)
            caption = caption || !Grey(wide, x, y);
    EXPECT_TRUE(caption);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 19; ++x)
            EXPECT_TRUE(Grey(wide, x, y));
    EXPECT_TRUE(BlueIn(wide, QRect(280, 0, 25, 16)));
    EXPECT_FALSE(BlueIn(wide, QRect(16, 0, 200, 16)));
    // A hint too long for the room starts after the caption and is cut at the edge.
    const QImage cut = ToolbarFaces::WideFace(
        QStringLiteral("FIND"), QStringLiteral("C%%") + QString(80, QLatin1Char('W')), font);
    EXPECT_TRUE(BlueIn(cut, QRect(30, 0, 40, 16)));
    EXPECT_TRUE(BlueIn(cut, QRect(295, 0, 10, 16)));
}

// The columns of the large face's hint line (below `line`) that hold the hint's blue: the first
// and the last, -1 and -1 when none does.
std::pair<int, int> BlueColumns(const QImage& face, int line) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < face.width(); ++x) {
        if (!BlueIn(face, QRect(x, line, 1, face.height() - line)))
            continue;
        if (first < 0)
            first = x;
        last = x;
    }
    return {first, last};
}

// The hint under the large face's caption: a narrow one centred, one wider than the face from
// its left edge; after a "{" that no "}" closes, the rest is printed as text.
TEST(ToolbarFacesGuiTest, TheLargeHintIsCentredAndAnUnclosedBracePrintsTheRest) {
    QFont font;
    font.setPixelSize(11);
    const int line = 50 - QFontMetrics(font).height() + 1;
    const auto large = [&](const char* text) {
        return ToolbarFaces::LargeFace(QStringLiteral("FIND"), QLatin1String(text), font);
    };
    const auto [left, right] = BlueColumns(large("Cerca%%F3"), line);
    ASSERT_GE(left, 0);
    // As much grey on either side, but for the letters' own bearings.
    EXPECT_GT(left, 10);
    EXPECT_LE(std::abs(left - (ToolbarFaces::kLargeWidth - 1 - right)), 3) << left << "," << right;
    const auto wide = BlueColumns(large("Cerca%%WWWWWWWWWWWWWWWW"), line);
    EXPECT_LE(wide.first, 1);
    EXPECT_GE(wide.second, ToolbarFaces::kLargeWidth - 4);

    // "{" opens a name no "}" closes: what follows it is the hint's text, as wide as without
    // the brace, not dropped.
    for (const char* text : {"Cerca%%{F3", "Cerca%%F{3"}) {
        SCOPED_TRACE(text);
        const auto columns = BlueColumns(large(text), line);
        EXPECT_LE(std::abs(columns.first - left), 1);
        EXPECT_LE(std::abs(columns.second - right), 1);
    }
    EXPECT_GT(right - BlueColumns(large("Cerca%%F"), line).second, 1);
}

// Every toolbar of the windows (the main one, the tips', the tools window's) is drawn the same
// way: built again, as a change of view does, its focused button is pressed by Enter and by
// Space, and the arrows walk along the toolbar only, round its ends.
TEST(ToolbarKeysGuiTest, AFocusedButtonIsPressedByEnterAndSpace) {
    ToolbarModel model;
    for (const char* key : {"BACK", "HELP", "QUIT"})
        ASSERT_FALSE(model.Append(QLatin1String(key), 0, QString::fromLatin1(key).toLower(), {}));
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(new QLineEdit(&window));
    auto* toolbar = new QToolBar(&window);
    layout->addWidget(toolbar);
    QStringList pressed;
    const auto clicked = [&pressed](const QString& key, qint32) { pressed.append(key); };
    ToolbarView::Fill(*toolbar, model, {}, {}, clicked);
    ToolbarView::Fill(*toolbar, model, {}, {}, clicked);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QToolButton* help = ToolbarButton(*toolbar, QStringLiteral("HELP"));
    ASSERT_NE(help, nullptr);
    help->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(window.focusWidget(), help);

    QTest::keyClick(help, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed == QStringList{QStringLiteral("HELP")}; }))
        << pressed.join(u',').toStdString();
    QTest::keyClick(help, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 2; }));
    EXPECT_EQ(pressed.value(1), QStringLiteral("HELP"));

    const auto focused = [&] { return window.focusWidget(); };
    QTest::keyClick(focused(), Qt::Key_Right);
    EXPECT_EQ(focused(), ToolbarButton(*toolbar, QStringLiteral("QUIT")));
    QTest::keyClick(focused(), Qt::Key_Right);
    EXPECT_EQ(focused(), ToolbarButton(*toolbar, QStringLiteral("BACK")));
    QTest::keyClick(focused(), Qt::Key_Left);
    EXPECT_EQ(focused(), ToolbarButton(*toolbar, QStringLiteral("QUIT")));
    EXPECT_EQ(pressed.size(), 2);
}

class ToolbarGuiTest : public DemoReaderTest {
protected:
    // The demo's first page in `view`, settled.
    void FirstPageShow(MainFrmView& view) {
        view.resize(800, 600);
        view.show();
        ASSERT_EQ(view.StartSession(), 0);
        ASSERT_TRUE(
            WaitFor([&] { return view.Pane().url().toLocalFile().endsWith("pages/it/home.htm"); }));
        ASSERT_TRUE(WaitFor([&] { return !view.Logic().HtmlWebByProgram; }));
    }
    // The demo's first page in `view`, then the demo's print, MARC and KEYSOUT buttons, which
    // share the command EXPORT, on its main toolbar: `buttons`, in that order.
    void ExportButtonsShow(MainFrmView& view, QList<QToolButton*>& buttons) {
        ASSERT_NO_FATAL_FAILURE(FirstPageShow(view));
        MainFrm& frm = view.Logic();
        KxRegSvr::ButtonDefs set;
        for (const char* key : {"PRINT", "MARC", "KEYSOUT"}) {
            auto entry = std::make_shared<KxRegSvr::ButtonDef>();
            entry->Code = QLatin1String(key);
            ASSERT_FALSE(set.Add(std::move(entry)));
        }
        ASSERT_FALSE(frm.LoadButtons(set, {}, false, 0))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        for (QAction* action : view.MainToolbar().actions()) {
            if (action->objectName() == u"EXPORT")
                buttons.append(
                    qobject_cast<QToolButton*>(view.MainToolbar().widgetForAction(action)));
        }
        ASSERT_EQ(buttons.size(), 3);
    }
};

// The demo's reader: the menu's large toolbar with its faces, its buttons and the tools window
// pressed with the mouse, the shortcut keys of the help view and the menu.
TEST_F(ToolbarGuiTest, DemoToolbarButtonsAndShortcutKeys) {
    MainFrmView view(globals, MainWindowParts::Maker());
    view.resize(800, 600);
    view.show();
    MainFrm& frm = view.Logic();
    ASSERT_EQ(view.StartSession(), 0);
    const auto shown = [&] { return view.Pane().url().toLocalFile(); };
    const auto settled = [&] { return WaitFor([&] { return !frm.HtmlWebByProgram; }); };
    const auto at = [&](const char* page) {
        return WaitFor([&] { return shown().endsWith(QLatin1String(page)); }) && settled();
    };
    ASSERT_TRUE(at("pages/it/home.htm"));

    // The menu: large faces, OTHER's tools in the tools window, HELP in the tips toolbar.
    QToolBar& main = view.MainToolbar();
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.iconSize(), QSize(57, 51));
    ASSERT_NE(ToolbarButton(main, QStringLiteral("CLOSE")), nullptr);
    EXPECT_EQ(ToolbarButton(main, QStringLiteral("FONT")), nullptr);
    ASSERT_NE(ToolbarButton(view.ToolsWindow().Toolbar(), QStringLiteral("FONT")), nullptr);
    EXPECT_NE(ToolbarButton(view.TipsToolbar(), QStringLiteral("HELP")), nullptr);
    EXPECT_EQ(view.Faces().Of(ToolbarFaces::Kind::Wide).value(QStringLiteral("font")).size(),
              QSize(305, 16));

    // The HELP button opens the help view.
    QToolButton* help = ToolbarButton(main, QStringLiteral("HELP"));
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_TRUE(at("pages/it/help.htm"));
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 3);
    // The help view's own set: small faces, and PRINT's face drawn from its code EXPORT.
    EXPECT_EQ(main.iconSize(), QSize(16, 16));
    EXPECT_NE(ToolbarButton(main, QStringLiteral("EXPORT")), nullptr);

    // Alt+Home is HOME's (CLOSEALL): the first view again.
    QTest::keyClick(&view, Qt::Key_Home, Qt::AltModifier);
    ASSERT_TRUE(at("pages/it/home.htm"));
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 2);

    // F1 is HELP's.
    QTest::keyClick(&view, Qt::Key_F1);
    ASSERT_TRUE(at("pages/it/help.htm"));
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 3);
    // BACK is off on the view's first page, so Alt+Left does nothing there; on the next page
    // it goes back one page.
    EXPECT_FALSE(ToolbarButton(main, QStringLiteral("BACK"))->isEnabled());
    ClickInPage(view, QStringLiteral("a[href=\"info.htm\"]"));
    ASSERT_TRUE(at("pages/it/info.htm"));
    EXPECT_TRUE(ToolbarButton(main, QStringLiteral("BACK"))->isEnabled());
    QTest::keyClick(&view, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(at("pages/it/help.htm"));
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), 3);
    QTest::keyClick(&view, Qt::Key_Home, Qt::AltModifier);
    ASSERT_TRUE(at("pages/it/home.htm"));

    // OTHER shows the tools window; its FONT makes the page's text larger.
    const float size = frm.PageFontSize;
    bool toolShown = false;
    QTimer::singleShot(200, &view, [&] {
        ToolsFrmView& tools = view.ToolsWindow();
        toolShown = tools.isVisible();
        if (QToolButton* font = ToolbarButton(tools.Toolbar(), QStringLiteral("FONT")))
            QTest::mouseClick(font, Qt::LeftButton);
        else
            frm.Tools().ShutDown();
    });
    QToolButton* other = ToolbarButton(main, QStringLiteral("OTHER"));
    ASSERT_NE(other, nullptr);
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return frm.PageFontSize != size; }));
    EXPECT_TRUE(toolShown);
    EXPECT_FALSE(view.ToolsWindow().isVisible());
    EXPECT_EQ(frm.Tools().Tag, QStringLiteral("FONT=1,FONT="));

    // The typed character "+" is FONT's shortcut on the tools window's toolbar too.
    const float larger = frm.PageFontSize;
    QTest::keyClick(&view, Qt::Key_Plus, Qt::NoModifier);
    ASSERT_TRUE(WaitFor([&] { return frm.PageFontSize != larger; }));
    EXPECT_TRUE(closes.isEmpty());
}

// On the demo's first page each button the reader sees (the toolbar's, the tips pane's, the tools
// window's) says what it does: two that do different things never share a name, in either
// language, and the tools window's captions show whole.
TEST_F(ToolbarGuiTest, NoTwoButtonsOfTheFirstPageShareANameForDifferentCommands) {
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "the reader's clicks need an X server";
    const struct {
        const char* language;
        const char* home;
        const char* close;
        const char* closeWindow;
    } cases[] = {
        {"IT", "pages/it/home.htm", "Chiudi", "Chiudi finestra"},
        {"EN", "pages/en/home.htm", "Close", "Close window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        registry.User().LanguageCode = QLatin1String(c.language);
        MainFrmView view(globals, MainWindowParts::Maker());
        view.resize(800, 600);
        view.show();
        MainFrm& frm = view.Logic();
        ASSERT_EQ(view.StartSession(), 0);
        ASSERT_TRUE(WaitFor(
            [&] { return view.Pane().url().toLocalFile().endsWith(QLatin1String(c.home)); }));
        ASSERT_TRUE(WaitFor([&] { return !frm.HtmlWebByProgram; }));

        // The name each button is read by, and the command and argument of its definition.
        QHash<QString, QString> does;
        QHash<QString, QString> named;
        const auto note = [&](QToolBar& toolbar) {
            for (QAction* action : toolbar.actions()) {
                QWidget* button = toolbar.widgetForAction(action);
                if (action->objectName().isEmpty() || !action->isVisible() || button == nullptr)
                    continue;
                const auto* def = registry.CurrentDatabase()->Buttons.Item(action->objectName());
                ASSERT_NE(def, nullptr) << action->objectName().toStdString();
                const QString name = button->accessibleName().simplified();
                const QString command = (*def)->Code + u'=' + (*def)->Argument;
                named.insert(action->objectName(), name);
                const QString earlier = does.value(name.toCaseFolded(), command);
                EXPECT_EQ(earlier.toStdString(), command.toStdString())
                    << "\"" << name.toStdString() << "\" is both";
                does.insert(name.toCaseFolded(), command);
            }
        };
        note(view.MainToolbar());
        note(view.TipsToolbar());
        ToolsFrmView& tools = view.ToolsWindow();
        note(tools.Toolbar());
        EXPECT_EQ(named.value(QStringLiteral("CLOSE")).toStdString(), c.close);
        EXPECT_EQ(named.value(QStringLiteral("CLOSEWIN")).toStdString(), c.closeWindow);

        // The tools window's faces: a caption without a hint ends before the face does.
        const QHash<QString, QImage>& wide = view.Faces().Of(ToolbarFaces::Kind::Wide);
        const QImage closeWindow = wide.value(QStringLiteral("closewin"));
        ASSERT_EQ(closeWindow.size(), QSize(ToolbarFaces::kWideWidth, ToolbarFaces::kWideHeight));
        int inkEnd = -1;
        for (int x = 0; x < closeWindow.width(); ++x)
            for (int y = 0; y < closeWindow.height(); ++y)
                if (!Grey(closeWindow, x, y))
                    inkEnd = x;
        EXPECT_GT(inkEnd, ToolbarFaces::kWideCaptionX);
        EXPECT_LT(inkEnd, ToolbarFaces::kWideWidth - 8);

        // The tools window as the reader sees it, closed again without a choice.
        bool toolsShown = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &view, [&] {
            if (!tools.isVisible())
                return;
            look.stop();
            toolsShown = true;
            KeepToolbarPicture(tools.grab(), QStringLiteral("tools-window-%1.png").arg(c.language));
            frm.Tools().ShutDown();
        });
        look.start(20);
        QToolButton* other = ToolbarButton(view.MainToolbar(), QStringLiteral("OTHER"));
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(WaitFor([&] { return other->isVisible() && other->isEnabled(); }));
        x.ClickAt(other->mapToGlobal(other->rect().center()));
        ASSERT_TRUE(WaitFor([&] { return toolsShown && !tools.isVisible(); }));
        EXPECT_EQ(frm.Tools().Tag, QString());
    }
    registry.User().LanguageCode = QStringLiteral("IT");
    (void)UiLanguage::Use(QStringLiteral("IT"));
}

namespace {

// Notes the browse view's commands, and runs none.
class ToolbarBrowseNotes final : public MainFrmOpeners {
public:
    using MainFrmOpeners::MainFrmOpeners;
    qint16 ExecuteCmdBrowse(const QString& Cmd, const QString& Arg, bool) override {
        calls.append(Cmd + u':' + Arg);
        return 0;
    }
    QStringList calls;
};

}  // namespace

// The demo's print and MARC buttons share the command EXPORT: the X server's mouse on either runs
// the one clicked, with its own argument.
TEST_F(ToolbarGuiTest, TheButtonClickedRunsItsOwnArgument) {
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "the reader's clicks need an X server";
    MainFrmView view(globals, MainWindowParts::Maker());
    QList<QToolButton*> buttons;
    ASSERT_NO_FATAL_FAILURE(ExportButtonsShow(view, buttons));
    MainFrm& frm = view.Logic();
    // As a browse view, whose export takes the button's argument.
    qcliStack* top = qlcModule::StackTop(frm.Stack());
    const qint32 action = top->Action;
    top->Action = ActionNo::Browse;
    ActionOpeners* own = &frm.Openers();
    ToolbarBrowseNotes notes(frm);
    frm.SetOpeners(&notes);
    const struct {
        qsizetype button;
        const char* call;
    } cases[] = {{1, "EXPORT:SVR=QRove.MarcExport,notizie"},
                 {2, "EXPORT:SVR=QRove.MarcExport,voci,CHIAVI"},
                 {0, "EXPORT:"}};
    // Clicked where the X server shows them.
    ASSERT_TRUE(WaitFor([&] { return x.OnScreen(view.window()->winId()); }));
    for (const auto& c : cases) {
        notes.calls.clear();
        ASSERT_NE(buttons[c.button], nullptr);
        ASSERT_TRUE(WaitFor([&] {
            return buttons[c.button]->isVisible() && buttons[c.button]->isEnabled();
        })) << c.button
            << " visible " << buttons[c.button]->isVisible() << " enabled "
            << buttons[c.button]->isEnabled();
        x.ClickAt(buttons[c.button]->mapToGlobal(buttons[c.button]->rect().center()));
        EXPECT_TRUE(WaitFor([&] { return !notes.calls.isEmpty(); }, 5000)) << c.button;
        EXPECT_EQ(notes.calls, QStringList{QLatin1String(c.call)}) << c.button;
    }
    frm.SetOpeners(own);
    top->Action = action;
    EXPECT_TRUE(closes.isEmpty());
}

// A command switched off greys every button of its key on the screen, not the first alone: the
// X server's mouse on the second of the demo's three EXPORT buttons runs nothing.
TEST_F(ToolbarGuiTest, ACommandSwitchedOffGreysEachOfItsButtons) {
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "the reader's clicks need an X server";
    MainFrmView view(globals, MainWindowParts::Maker());
    QList<QToolButton*> buttons;
    ASSERT_NO_FATAL_FAILURE(ExportButtonsShow(view, buttons));
    MainFrm& frm = view.Logic();
    // A button of the test's own after them: its click, once handled, tells that the X server's
    // click before it was handled too.
    auto* after = new QToolButton;
    after->setText(QStringLiteral("dopo"));
    view.MainToolbar().addWidget(after);
    bool afterHandled = false;
    QObject::connect(after, &QToolButton::clicked, after, [&] {
        // The command a button runs comes a turn of the loop after its click.
        QTimer::singleShot(0, after, [&] { afterHandled = true; });
    });
    qcliStack* top = qlcModule::StackTop(frm.Stack());
    const qint32 action = top->Action;
    top->Action = ActionNo::Browse;
    ActionOpeners* own = &frm.Openers();
    ToolbarBrowseNotes notes(frm);
    frm.SetOpeners(&notes);

    ASSERT_FALSE(frm.EnableButton(QStringLiteral("EXPORT"), false));
    ASSERT_TRUE(WaitFor([&] {
        return x.OnScreen(view.window()->winId()) && after->isVisible() && buttons[1]->isVisible();
    }));
    for (qsizetype i = 0; i < buttons.size(); ++i)
        EXPECT_FALSE(buttons[i]->isEnabled()) << i;
    x.ClickAt(buttons[1]->mapToGlobal(buttons[1]->rect().center()));
    x.ClickAt(after->mapToGlobal(after->rect().center()));
    ASSERT_TRUE(WaitFor([&] { return afterHandled; }));
    EXPECT_EQ(notes.calls, QStringList());

    frm.SetOpeners(own);
    top->Action = action;
    EXPECT_TRUE(closes.isEmpty());
}

// Whether the picture has a pixel of a strong blue, as the hint's is when drawn in colour.
bool StrongBlueIn(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                return true;
        }
    }
    return false;
}

// A tool of the tools window switched off shows grey (its blue hint drawn without colour), and
// the X server's click on it runs nothing: the reader's next click, on "Chiudi finestra", closes
// the window with nothing chosen and the text keeps its size.
TEST_F(ToolbarGuiTest, AToolSwitchedOffIsGreyAndItsClickRunsNothing) {
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "the reader's clicks need an X server";
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(FirstPageShow(view));
    MainFrm& frm = view.Logic();
    ToolsFrmView& tools = view.ToolsWindow();
    QToolButton* other = ToolbarButton(view.MainToolbar(), QStringLiteral("OTHER"));
    ASSERT_NE(other, nullptr);
    const float size = frm.PageFontSize;

    // The tools window opened by the X server's click on OTHER; `inside` runs once it is on the
    // screen, from the window's own loop.
    const auto openTools = [&](const std::function<void()>& inside) {
        bool done = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &view, [&] {
            if (done || !tools.isVisible() || !x.OnScreen(tools.winId()))
                return;
            done = true;
            look.stop();
            inside();
        });
        look.start(20);
        ASSERT_TRUE(WaitFor([&] { return other->isVisible() && other->isEnabled(); }));
        x.ClickAt(other->mapToGlobal(other->rect().center()));
        ASSERT_TRUE(WaitFor([&] { return done && !tools.isVisible(); }));
    };
    QToolButton* font = nullptr;
    QToolButton* closeWindow = nullptr;
    bool blue = false;
    ASSERT_NO_FATAL_FAILURE(openTools([&] {
        font = ToolbarButton(tools.Toolbar(), QStringLiteral("FONT"));
        blue = font != nullptr && StrongBlueIn(font->grab().toImage());
        frm.Tools().ShutDown();
    }));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(blue) << "the hint of a tool switched on is blue";

    // Switched off before the window opens, and while it is up (a page's load may switch a
    // button meanwhile).
    for (const bool whileUp : {false, true}) {
        SCOPED_TRACE(whileUp);
        ASSERT_FALSE(frm.EnableButton(QStringLiteral("FONT"), whileUp));
        bool enabled = true;
        closeWindow = nullptr;
        ASSERT_NO_FATAL_FAILURE(openTools([&] {
            if (whileUp)
                (void)frm.EnableButton(QStringLiteral("FONT"), false);
            font = ToolbarButton(tools.Toolbar(), QStringLiteral("FONT"));
            closeWindow = ToolbarButton(tools.Toolbar(), QStringLiteral("CLOSEWIN"));
            if (font == nullptr || closeWindow == nullptr) {
                frm.Tools().ShutDown();
                return;
            }
            enabled = font->isEnabled();
            const QImage picture = font->grab().toImage();
            blue = StrongBlueIn(picture);
            KeepToolbarPicture(QPixmap::fromImage(picture),
                               QStringLiteral("tool-switched-off-%1.png").arg(whileUp ? 2 : 1));
            x.ClickAt(font->mapToGlobal(font->rect().center()));
            x.ClickAt(closeWindow->mapToGlobal(closeWindow->rect().center()));
        }));
        ASSERT_NE(closeWindow, nullptr);
        EXPECT_FALSE(enabled);
        EXPECT_FALSE(blue) << "a tool switched off is drawn grey";
        EXPECT_EQ(frm.Tools().Tag, QString());
        // Time for a command the click might have queued.
        WaitFor([] { return false; }, 300);
        EXPECT_EQ(frm.PageFontSize, size);
    }
    EXPECT_TRUE(closes.isEmpty());
}

// A button whose command code has no icon stops the start with the toolbar's error 35601, told
// in the box of the reader's language, its detail too.
TEST_F(ToolbarGuiTest, AButtonWithoutAnIconStopsTheStartInTheReadersLanguage) {
    auto stray = std::make_shared<KxRegSvr::ButtonDef>();
    stray->Key = QStringLiteral("STRAY");
    stray->Code = QStringLiteral("NOSUCHCODE");
    ASSERT_FALSE(registry.CurrentDatabase()->Buttons.Add(stray, stray->Key));
    const struct {
        const char* language;
        const char* detail;
        const char* other;
    } cases[] = {
        {"IT", "Il pulsante \"STRAY\" ha il codice di comando \"NOSUCHCODE\", che non ha un'icona.",
         "has no icon"},
        {"EN", "The button \"STRAY\" has the command code \"NOSUCHCODE\", which has no icon.",
         "non ha un'icona"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        registry.User().LanguageCode = QLatin1String(c.language);
        QStringList shown;
        KxRtxOle::Utility::SetMessageBoxHandler(
            [&shown](const QString& text, qint32, const QString&) {
                shown.append(text);
                return 1;
            });
        globals.NewMessageDialog = [&shown] { return std::make_unique<NotedBox>(shown); };
        {
            MainFrmView view(globals, MainWindowParts::Maker());
            EXPECT_NE(view.StartSession(), 0);
            EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 35601);
        }
        ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.first().contains(registry.MessageText(20000)))
            << shown.first().toStdString();
        EXPECT_TRUE(shown.first().contains(QStringLiteral("35601"))) << shown.first().toStdString();
        EXPECT_TRUE(shown.first().contains(QString::fromUtf8(c.detail)))
            << shown.first().toStdString();
        EXPECT_FALSE(shown.first().contains(QString::fromUtf8(c.other)))
            << shown.first().toStdString();
    }
    registry.User().LanguageCode = QStringLiteral("IT");
    (void)UiLanguage::Use(QStringLiteral("IT"));
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
