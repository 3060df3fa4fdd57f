// The reader logs on and switches the language, and at once clicks into the first page's search
// box and types a word and Enter, with the X server's own mouse and keyboard, as fast as the
// hands go: the confirmation box answered (its button clicked, or Enter), then the click and the
// keys go where the display sends them, to the window under the pointer and the one with the
// keyboard focus. Nothing in the walk gives a window or a widget the focus: on a display with no
// window manager, only the program does.
// The words reach the new page's search box and the search runs, both ways: Italian to English
// and English to Italian.
#include <gtest/gtest.h>

#include "KeyboardLogon.h"
#include "WalkLanguage.h"
#include "XServerInput.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

// The program's QApplication is the one DemoWalkGuiTest.cpp sets up for the whole test program.

// Where the middle of the first element `selector` of the main pane's page stands on the
// screen, once the page at `end` is complete; a null point when it never is.
QPoint OnScreen(MainFrmView& main, const QString& end, const QString& selector) {
    if (!Shows(main, end))
        return {};
    const QString script = QStringLiteral(
                               "(function(){var e=document.querySelector(%1);if(!e)return null;"
                               "var r=e.getBoundingClientRect();"
                               "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                               .arg(QLatin1Char('\'') + selector + QLatin1Char('\''));
    QVariantList xy;
    if (!Until([&] {
            xy = PageValue(main, script).toList();
            return xy.size() == 2;
        }))
        return {};
    return main.Pane().mapToGlobal(QPoint(xy[0].toInt(), xy[1].toInt()));
}

// One switch: the link on the first page of one language, how the box is answered, and the
// language the search then speaks.
struct SwitchCase {
    const char* link;
    Language from;
    Language to;
    // Enter on the keyboard; else a click on the box's button.
    bool enter;
};

}  // namespace

TEST(LanguageTypingWalkGuiTest, WordsTypedRightAfterTheSwitchRunTheSearch) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder() + QStringLiteral("-language-typing"));
    // The boxes are the program's own, on the screen, answered by the reader's hands.
    InstallMessageBoxHandler();
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(LogOnToHome(program));
    MainFrmView& main = *program.MainWindow();
    MDIFrmView& frame = program.Frame();

    const SwitchCase switches[] = {
        {"DVQ:LANG=EN", Language::Italian, Language::English, false},
        {"DVQ:LANG=IT", Language::English, Language::Italian, true},
    };
    for (const SwitchCase& each : switches) {
        SCOPED_TRACE(each.link);
        const QString home =
            QStringLiteral("pages/%1/home.htm").arg(QLatin1String(Folder(each.from)));
        const QPoint link =
            OnScreen(main, home, QStringLiteral("a[href=\"%1\"]").arg(QLatin1String(each.link)));
        const QPoint box = OnScreen(main, home, QStringLiteral("#QUICK"));
        ASSERT_FALSE(link.isNull());
        ASSERT_FALSE(box.isNull());
        const std::string to = Folder(each.to);
        // The confirmation, once it is on the screen, answered; then at once the search box, the
        // words and Enter, all on their way before the program has taken any of them. The box
        // waits in a loop of its own: the reader's hands move from a timer.
        bool answered = false;
        bool typedAll = false;
        QTimer reader;
        QObject::connect(&reader, &QTimer::timeout, [&] {
            QWidget* asked = QApplication::activeModalWidget();
            // As soon as the X server shows it, as the reader sees it.
            if (answered || asked == nullptr || !asked->isVisible() ||
                asked->internalWinId() == 0 || !x.OnScreen(asked->internalWinId()))
                return;
            auto* buttons = asked->findChild<QDialogButtonBox*>();
            if (buttons == nullptr || buttons->buttons().size() != 1)
                return;
            answered = true;
            log.Shot(frame, (to + "-confirmation").c_str());
            if (each.enter) {
                typedAll = x.Key("Return");
            } else {
                QAbstractButton& ok = *buttons->buttons().first();
                x.MoveTo(ok.mapToGlobal(ok.rect().center()));
                x.Click();
                typedAll = true;
            }
            x.MoveTo(box);
            x.Click();
            typedAll = typedAll && x.Type(QStringLiteral("calvino")) && x.Key("Return");
        });
        reader.start(20);
        x.MoveTo(link);
        x.Click();
        ASSERT_TRUE(Until([&] { return answered; })) << "no confirmation of the switch";
        reader.stop();
        ASSERT_TRUE(typedAll);
        const bool searched = Until([&] { return RowsShown(main); }, 30000);
        log.Shot(frame, (to + "-hits").c_str());
        ASSERT_TRUE(searched) << "the words typed after the switch ran no search; the page "
                              << main.Pane().url().toString().toStdString() << " holds \""
                              << PageField(main, "QUICK").toStdString() << "\"; active window "
                              << (QApplication::activeWindow() != nullptr
                                      ? QApplication::activeWindow()->objectName().toStdString()
                                      : std::string("none"))
                              << ", focus "
                              << (QApplication::focusWidget() != nullptr
                                      ? QApplication::focusWidget()->metaObject()->className()
                                      : "none")
                              << ", page focus "
                              << PageValue(main, QStringLiteral("document.activeElement.id"))
                                     .toString()
                                     .toStdString();
        EXPECT_GE(Top(main)->Browse().Keys, 2);
        ExpectLanguage(frame, each.to, (to + "-hits").c_str());
        // The search page the words went through, in the new language.
        const qint32 level = qlcModule::StackLevel(main.Logic().Stack());
        ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "BACK"));
        ASSERT_TRUE(Until([&] { return qlcModule::StackLevel(main.Logic().Stack()) < level; }));
        ASSERT_TRUE(
            Shows(main, QStringLiteral("pages/%1/query.htm").arg(QLatin1String(to.c_str()))));
        EXPECT_TRUE(Until([&] {
            return PageValue(main, "document.getElementsByName('FV02')[0].value").toString() ==
                   u"calvino";
        }));
        ExpectPageLanguage(main, each.to, (to + "-search").c_str());
        // Back to the first page, for the way back.
        ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "CLOSEALL"));
        ASSERT_TRUE(Shows(main, QStringLiteral("pages/%1/home.htm").arg(QLatin1String(to.c_str()))))
            << main.Pane().url().toString().toStdString();
    }
    KxRtxOle::Utility::SetMessageBoxHandler({});
    log.Print({});
}
