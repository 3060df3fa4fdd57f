// A reader who types ahead at a terminal with no window manager, from the login dialog on: the
// click that opens a box or window, and at once, at ten keys a second, the keys that answer it,
// without waiting to see it. The hands are a thread of their own with a connection of their own
// to the X server, so they go on whatever the program does. What counts is what the reader
// gets: the session ended by the exit password typed after "Chiudi", the entry chosen with Down
// in the window "Altro" opens, the password typed into the box a page's link brings, the Enter
// that answers the box the web client brings a loop turn after the engine has asked about a link
// it refuses. Each road prints how long the box took to come on the screen after the click.
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QMessageBox>
#include <atomic>
#include <chrono>
#include <thread>

#include "KeyboardWalk.h"
#include "ReaderAhead.h"
#include "TestFiles.h"
#include "WalkHarness.h"
#include "WindowKeys.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

// The program's modal windows as they show, in turn: their class and words.
class ModalsShown final : public QObject {
public:
    ModalsShown() { qApp->installEventFilter(this); }
    ~ModalsShown() override { qApp->removeEventFilter(this); }
    ModalsShown(const ModalsShown&) = delete;
    ModalsShown& operator=(const ModalsShown&) = delete;

    QStringList shown;
    // What the reader had typed into each input box as it went.
    QStringList typed;

    // Whether one of the windows shown says `words`.
    bool Said(const QString& words) const {
        return std::any_of(shown.cbegin(), shown.cend(),
                           [&words](const QString& one) { return one.contains(words); });
    }
    std::string All() const { return shown.join(QStringLiteral(" | ")).toStdString(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->isModal())
                shown.append(QLatin1String(widget->metaObject()->className()) + u' ' +
                             widget->objectName() + u' ' + BoxText(*widget));
        }
        if (event->type() == QEvent::Hide) {
            if (auto* input = qobject_cast<QInputDialog*>(watched))
                typed.append(input->textValue());
        }
        return false;
    }
};

// A loaded machine's event loop: the reader's key reaches the program after a call has been left
// to `receiver` for the loop's next turn and before that call runs. The reader types once the
// call is left (Left); the first such call waits until the key has come.
class KeyBeforeQueuedCall final : public QObject {
public:
    explicit KeyBeforeQueuedCall(QObject& receiver) : receiver_(&receiver) {
        qApp->installEventFilter(this);
    }
    ~KeyBeforeQueuedCall() override { qApp->removeEventFilter(this); }
    KeyBeforeQueuedCall(const KeyBeforeQueuedCall&) = delete;
    KeyBeforeQueuedCall& operator=(const KeyBeforeQueuedCall&) = delete;

    // The reader's click at `global`, then a wait until the call has been left (on the hands'
    // thread).
    ReaderAhead::Action ClickThenWait(QPoint global) {
        return [this, global](XServerInput& x) {
            x.ClickAt(global);
            for (int i = 0; i < 5000 && !left_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return left_.load();
        };
    }
    // Whether the call waited for a key that came.
    bool held = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && event->spontaneous())
            keyCame_ = true;
        if (event->type() == QEvent::MetaCall && watched == receiver_ && !left_.exchange(true))
            held = Until([this] { return keyCame_; }, 10000);
        return false;
    }

private:
    QPointer<QObject> receiver_;
    bool keyCame_ = false;
    std::atomic<bool> left_{false};
};

// A box left on the screen once the reader is done is the walk's failure: it goes, so that the
// walk goes on to end.
void CloseLeftBoxes() {
    for (int i = 0; i < 5; ++i) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        ADD_FAILURE() << "a box stayed: " << BoxText(*dialog).toStdString();
        dialog->reject();
        QTest::qWait(100);
    }
}

class TypeAheadWalkGuiTest : public DemoAtXServer {
protected:
    void SetUp() override {
        DemoAtXServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The web client opens on a page of the run's own with a link to another file, which
        // its protocols (HTTP and HTTPS) refuse.
        ASSERT_TRUE(TestFiles::WriteAll(
            run.dir.filePath(QStringLiteral("start.htm")),
            "<html><head><title>Partenza</title></head><body>"
            "<p><a id=\"file\" href=\"other.htm\">Un altro file</a></p></body></html>"));
        ASSERT_TRUE(TestFiles::WriteAll(run.dir.filePath(QStringLiteral("other.htm")),
                                        "<html><body>Altro</body></html>"));
        ASSERT_TRUE(WebHomeAt(run, run.dir.filePath(QStringLiteral("start.htm"))));
        // The boxes are the program's own, on the screen, answered by the reader's keys.
        InstallMessageBoxHandler();
        program_ = std::make_unique<QRoveProgram>(run.CommandLine());
        ASSERT_NO_FATAL_FAILURE(LogOnToHome(*program_));
    }
    void TearDown() override {
        CloseLeftBoxes();
        // A session a failed road left open ends without its password, and a box the end
        // brings goes unanswered.
        if (program_ != nullptr && program_->Registry().LoggedOn())
            program_->Registry().Config().ExitWithoutPassword = true;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        closer.start(50);
        program_.reset();
        KxRtxOle::Utility::SetMessageBoxHandler({});
    }

    // The reader's action, and at once `keys` at a reader's pace; the time the window took to
    // come on the screen is printed under `road`. A box that the keys answer as it shows may go
    // before the hands see it (`mayGoUnseen`): the road tells by what the program showed.
    void TypeAhead(const char* road, ReaderAhead::Action action, const QStringList& keys,
                   int firstKeyMs = kKeyPaceMs, bool mayGoUnseen = false) {
        // A box that waits for keys that went elsewhere would hold the walk inside its loop
        // until its time-out: one that stays long goes, a failure.
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (box != watched_) {
                watched_ = box;
                since_.start();
            } else if (box != nullptr && since_.elapsed() > kMostBoxMs) {
                ADD_FAILURE() << "a box waited for keys that never came: "
                              << BoxText(*box).toStdString();
                if (auto* dialog = qobject_cast<QDialog*>(box))
                    dialog->reject();
            }
        });
        watch_.start(100);
        const ModalsShown modals;
        ReaderAhead hands(std::move(action), keys, firstKeyMs);
        ASSERT_TRUE(Until([&] { return hands.Done(); }, 60000)) << road;
        ASSERT_FALSE(hands.Failed()) << road;
        if (mayGoUnseen) {
            ASSERT_TRUE(
                Until([&] { return hands.WindowShownMs() >= 0 || !modals.shown.empty(); }, 10000))
                << road << ": no window came";
            if (hands.WindowShownMs() < 0) {
                hands.StopLooking();
                std::printf("%s: the window came and went before the hands saw it\n", road);
                return;
            }
        }
        ASSERT_TRUE(Until([&] { return hands.WindowShownMs() >= 0; }, 10000))
            << road << ": no window came on the screen";
        std::printf("%s: the window was on the screen %lld ms after the click\n", road,
                    static_cast<long long>(hands.WindowShownMs()));
    }

    MainFrmView& Main() { return *program_->MainWindow(); }
    void ExitPasswordAfterChiudi(int firstKeyMs);
    void PasswordAfterLink(int firstKeyMs);
    void RefusedLinkAnswered();

    std::unique_ptr<QRoveProgram> program_;

private:
    static constexpr qint64 kMostBoxMs = 15000;
    QTimer watch_;
    QPointer<QWidget> watched_;
    QElapsedTimer since_;
};

// "Chiudi" on the first page, and at once the exit password and Enter (the first key
// `firstKeyMs` after the click): the session ends, with no refusal.
void TypeAheadWalkGuiTest::ExitPasswordAfterChiudi(int firstKeyMs) {
    WalkLog log(WalkFolder() + QStringLiteral("-typeahead-close"));
    ModalsShown modals;
    QToolButton* close = ToolButton(Main(), "CLOSE");
    ASSERT_NE(close, nullptr);
    ASSERT_NO_FATAL_FAILURE(
        TypeAhead("Chiudi", ReaderAhead::ClickAt(close->mapToGlobal(close->rect().center())),
                  KeysOf({}, QStringLiteral("esci")) << QStringLiteral("Return"), firstKeyMs));
    EXPECT_TRUE(Until([&] { return !program_->Registry().LoggedOn(); }))
        << "the exit password typed at once did not end the session; boxes: " << modals.All();
    EXPECT_FALSE(modals.Said(QStringLiteral("Password errata"))) << modals.All();
    EXPECT_TRUE(modals.Said(QStringLiteral("password di uscita"))) << modals.All();
    log.Shot(program_->Frame(), "session-ended");
}

TEST_F(TypeAheadWalkGuiTest, TheExitPasswordTypedAfterChiudiEndsTheSession) {
    ExitPasswordAfterChiudi(kKeyPaceMs);
}

// The first key right behind the click, which the program reads before it has run the button's
// command.
TEST_F(TypeAheadWalkGuiTest, TheExitPasswordTypedRightBehindChiudiEndsTheSession) {
    ExitPasswordAfterChiudi(10);
}

// "Altro", and at once Down and Enter: the second entry of its window runs ("Trova nella
// pagina", whose dialog comes), not the first ("Carattere", which makes the text grow).
TEST_F(TypeAheadWalkGuiTest, DownAndEnterAfterAltroRunTheSecondEntry) {
    WalkLog log(WalkFolder() + QStringLiteral("-typeahead-other"));
    ModalsShown modals;
    QToolButton* other = ToolButton(Main(), "OTHER");
    ASSERT_NE(other, nullptr);
    const qreal zoom = Main().Pane().zoomFactor();
    // The dialog of the entry, seen, goes with Esc (it waits in a loop of its own).
    qreal zoomThen = 0;
    ReaderHands leave(
        x, {QStringLiteral("Escape")},
        [&] { return modals.shown.size() >= 2 && ModalOnScreen(x) != nullptr; },
        [&] {
            zoomThen = Main().Pane().zoomFactor();
            log.Shot(program_->Frame(), "second-entry");
        });
    ASSERT_NO_FATAL_FAILURE(
        TypeAhead("Altro", ReaderAhead::ClickAt(other->mapToGlobal(other->rect().center())),
                  {QStringLiteral("Down"), QStringLiteral("Return")}));
    ASSERT_TRUE(Until([&] { return leave.Done(); }))
        << "the entry chosen opened nothing; windows: " << modals.All();
    EXPECT_TRUE(modals.shown.at(0).contains(QStringLiteral("ToolsFrm"))) << modals.All();
    EXPECT_TRUE(modals.shown.at(1).contains(QStringLiteral("Trova"))) << modals.All();
    EXPECT_EQ(zoomThen, zoom) << "the first entry ran: the text grew";
    EXPECT_TRUE(Until([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(modals.shown.size(), 2) << modals.All();
}

// A command link of the first page that asks for a password (the administration's), clicked,
// and at once a wrong password and Enter (the first key `firstKeyMs` after the click): the box
// takes the whole of it, the box that refuses it comes, and Enter answers that.
void TypeAheadWalkGuiTest::PasswordAfterLink(int firstKeyMs) {
    WalkLog log(WalkFolder() + QStringLiteral("-typeahead-link"));
    ModalsShown modals;
    ASSERT_TRUE(LinkBeforeBox(Main(), "DVQ:ADMIN"));
    QPoint inPane;
    ASSERT_NO_FATAL_FAILURE(PagePoint(Main(), QStringLiteral("a[href=\"DVQ:ADMIN\"]"), inPane));
    // The refusal, seen, is answered with Enter (it waits in a loop of its own).
    ReaderHands answer(
        x, {QStringLiteral("Return")},
        [&] { return qobject_cast<QMessageBox*>(ModalOnScreen(x)) != nullptr; },
        [&] { log.Shot(program_->Frame(), "link-password-refused"); });
    ASSERT_NO_FATAL_FAILURE(
        TypeAhead("DVQ:ADMIN", ReaderAhead::ClickAt(Main().Pane().mapToGlobal(inPane)),
                  KeysOf({}, QStringLiteral("abc")) << QStringLiteral("Return"), firstKeyMs));
    ASSERT_TRUE(Until([&] { return answer.Done(); }))
        << "the password typed at once was not refused in a box; windows: " << modals.All();
    EXPECT_TRUE(Until([] { return QApplication::activeModalWidget() == nullptr; }));
    ASSERT_EQ(modals.shown.size(), 2) << "one password box, then its refusal: " << modals.All();
    EXPECT_TRUE(modals.shown.at(0).contains(QStringLiteral("QInputDialog"))) << modals.All();
    EXPECT_TRUE(modals.shown.at(1).contains(QStringLiteral("QMessageBox"))) << modals.All();
    EXPECT_EQ(modals.typed.join(u',').toStdString(), "abc");
    EXPECT_TRUE(program_->Registry().LoggedOn());
}

TEST_F(TypeAheadWalkGuiTest, APasswordTypedAfterAPageLinkReachesItsBox) {
    PasswordAfterLink(kKeyPaceMs);
}

// The first key right behind the click, which reaches the program before the page has said
// that its link was clicked.
TEST_F(TypeAheadWalkGuiTest, APasswordTypedRightBehindAPageLinkReachesItsBox) {
    PasswordAfterLink(10);
    if (HasFatalFailure())
        return;
    RefusedLinkAnswered();
}

// The web client, opened from the help page, and in its page a click on a link its protocols
// refuse, and right behind it Enter: the box that tells the protocols, which comes once the
// engine has asked about the link and a loop turn later, takes it and goes, and so does it when
// the program reads the Enter only after the engine's question, before the box's turn (a loaded
// machine); the page stays.
void TypeAheadWalkGuiTest::RefusedLinkAnswered() {
    WalkLog log(WalkFolder() + QStringLiteral("-typeahead-web"));
    ModalsShown modals;
    ASSERT_NO_FATAL_FAILURE(
        ClickInPageThroughX(Main(), x, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]")));
    ASSERT_TRUE(Shows(Main(), QStringLiteral("pages/it/help.htm")));
    ASSERT_NO_FATAL_FAILURE(
        ClickInPageThroughX(Main(), x, QStringLiteral("a[href^=\"DVQ:WEBCLIENT\"]")));
    const QUrl home = QUrl::fromLocalFile(run.dir.filePath(QStringLiteral("start.htm")));
    WebEnginePane* web = nullptr;
    ASSERT_TRUE(Until([&] {
        web = Main().findChild<WebEnginePane*>(QStringLiteral("Browser"));
        return web != nullptr && web->isVisible() && web->url() == home && !web->Busy() &&
               ValueInPane(*web, QStringLiteral("document.readyState")).toString() == u"complete";
    })) << "the web client did not open on its page";
    const QVariantList xy = ElementMiddle(*web, QStringLiteral("file"));
    ASSERT_EQ(xy.size(), 2);
    const QPoint link(qRound(xy[0].toDouble() * web->zoomFactor()),
                      qRound(xy[1].toDouble() * web->zoomFactor()));
    const auto answered = [&](const char* road) {
        EXPECT_TRUE(Until([] { return QApplication::activeModalWidget() == nullptr; })) << road;
        ASSERT_EQ(modals.shown.size(), 1) << road << ": " << modals.All();
        EXPECT_TRUE(modals.Said(QStringLiteral("HTTP, HTTPS"))) << modals.All();
        EXPECT_EQ(web->url(), home) << road;
        modals.shown.clear();
    };
    ASSERT_NO_FATAL_FAILURE(TypeAhead("web-refused", ReaderAhead::ClickAt(web->mapToGlobal(link)),
                                      {QStringLiteral("Return")}, 10, true));
    ASSERT_NO_FATAL_FAILURE(answered("web-refused"));
    // Again, the Enter read by the program once the box's call is left for the loop.
    {
        KeyBeforeQueuedCall late(Main());
        ASSERT_NO_FATAL_FAILURE(TypeAhead("web-refused-late",
                                          late.ClickThenWait(web->mapToGlobal(link)),
                                          {QStringLiteral("Return")}, 10, true));
        EXPECT_TRUE(late.held) << "the box came with no call left for the loop";
    }
    ASSERT_NO_FATAL_FAILURE(answered("web-refused-late"));
    log.Shot(program_->Frame(), "web-refused-answered");
}

}  // namespace
