// The reader switches the language and at once clicks into the first page's search box and types
// a word and Enter, with the X server's own mouse and keyboard: the confirmation box answered with
// a click, the click and the keys go where the display sends them, to the window under the
// pointer and the one with the keyboard focus. The words reach the new page and the search runs.
#include <gtest/gtest.h>

#include "WalkHarness.h"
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

// The X server's click on the middle of `widget`.
void ClickOn(XServerInput& x, QWidget& widget) {
    x.MoveTo(widget.mapToGlobal(widget.rect().center()));
    x.Click();
}

struct SwitchCase {
    const char* link;
    const char* from;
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
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(StartAtHome(program));
    MainFrmView& main = *program.MainWindow();
    MDIFrmView& frame = program.Frame();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // The boxes are the program's own, on the screen, answered by the reader's mouse.
    InstallMessageBoxHandler();

    // To English: the words go to the new page's search box.
    const SwitchCase switches[] = {
        {"DVQ:LANG=EN", "pages/it/home.htm"},
    };
    for (const SwitchCase& each : switches) {
        SCOPED_TRACE(each.link);
        bool typedAll = false;
        const QPoint link =
            OnScreen(main, QLatin1String(each.from),
                     QStringLiteral("a[href=\"%1\"]").arg(QLatin1String(each.link)));
        const QPoint box = OnScreen(main, QLatin1String(each.from), QStringLiteral("#QUICK"));
        ASSERT_FALSE(link.isNull());
        ASSERT_FALSE(box.isNull());
        // The confirmation, answered with its button; then at once the search box, the words
        // and Enter. The box waits in a loop of its own: it is answered from a timer.
        bool answered = false;
        QTimer reader;
        QObject::connect(&reader, &QTimer::timeout, [&] {
            QWidget* asked = QApplication::activeModalWidget();
            if (answered || asked == nullptr || !asked->isVisible())
                return;
            auto* buttons = asked->findChild<QDialogButtonBox*>();
            if (buttons == nullptr || buttons->buttons().size() != 1)
                return;
            answered = true;
            const QByteArray confirmed = QByteArray(each.link + 4) + "-confirmed";
            log.Shot(frame, confirmed.constData());
            ClickOn(x, *buttons->buttons().first());
            x.MoveTo(box);
            x.Click();
            typedAll = x.Type(QStringLiteral("calvino")) && x.Key("Return");
        });
        reader.start(20);
        x.MoveTo(link);
        x.Click();
        ASSERT_TRUE(Until([&] { return answered; })) << "no confirmation of the switch";
        reader.stop();
        ASSERT_TRUE(typedAll);
        const bool searched = Until([&] { return RowsShown(main); }, 30000);
        const QByteArray typed = QByteArray(each.link + 4) + "-typed";
        log.Shot(frame, typed.constData());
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
    }
    KxRtxOle::Utility::SetMessageBoxHandler({});
    log.Print({});
}
