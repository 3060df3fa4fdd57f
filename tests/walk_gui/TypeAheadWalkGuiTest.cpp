// A reader who types ahead at a terminal with no window manager, from the login dialog on: the
// click that opens a box or window, and at once, at ten keys a second, the keys that answer it,
// without waiting to see it. The hands are a thread of their own with a connection of their own
// to the X server, so they go on whatever the program does. What counts is what the reader
// gets: the session ended by the exit password typed after "Chiudi", the entry chosen with Down
// in the window "Altro" opens, the password typed into the box a page's link brings. Each road
// prints how long the box took to come on the screen after the click.
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QMessageBox>

#include "KeyboardWalk.h"
#include "ReaderAhead.h"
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
    // come on the screen is printed under `road`.
    void TypeAhead(const char* road, ReaderAhead::Action action, const QStringList& keys,
                   int firstKeyMs = kKeyPaceMs) {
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
        ReaderAhead hands(std::move(action), keys, firstKeyMs);
        ASSERT_TRUE(Until([&] { return hands.Done(); }, 60000)) << road;
        ASSERT_FALSE(hands.Failed()) << road;
        ASSERT_TRUE(Until([&] { return hands.WindowShownMs() >= 0; }, 10000))
            << road << ": no window came on the screen";
        std::printf("%s: the window was on the screen %lld ms after the click\n", road,
                    static_cast<long long>(hands.WindowShownMs()));
    }

    MainFrmView& Main() { return *program_->MainWindow(); }
    void ExitPasswordAfterChiudi(int firstKeyMs);
    void PasswordAfterLink(int firstKeyMs);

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
}

}  // namespace
