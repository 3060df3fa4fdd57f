/*
 * Tests the modal message and input box through a scripted view that plays the reader. The fixture
 * hands MsgFrm a callback that takes a snapshot of the prepared form, then clicks a button, runs
 * the countdown or raises an error, as the fixture's fields say. A test then checks the returned
 * answer and the snapshot. Snapshots pile up in one list, so a test that shows several boxes picks
 * them by index or takes the last. The script fields must be set before the box is called, because
 * the callback reads them during that call.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <optional>
#include <vector>

#include "client/startup/MsgFrm.h"
#include "client/startup/qlcGlobals.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// What the window showed, kept after it has gone.
struct FrmShown {
    QString caption;
    QString prompt;
    qint32 icon = 0;
    bool pictureVisible = false;
    bool textVisible = false;
    bool password = false;
    QString text;
    QStringList captions;
    QList<qint32> values;
    qsizetype defaultButton = -1;
    qsizetype cancelButton = -1;
    bool timerActive = false;
    qint32 secondsLeft = 0;
    qint32 labelWidth = 0;
    qint32 alignment = 0;
    bool hookBusy = false;
    bool hookPassAll = false;
};

// A view that records the form and then does what the test scripted: click a button, let the
// time-out run (counting its ticks), or fail.
class MsgFrmTest : public ::testing::Test {
protected:
    void SetUp() override { KxRtxOle::Utility::ErrorClear(); }

    // The callback follows the convention that true means failure, with the error already raised,
    // and false means the box closed normally. It captures the fixture, so the form must not
    // outlive the test.
    MsgFrm Form(qlcGlobals* globals = nullptr) {
        return MsgFrm(
            [this, globals](MsgFrm& form) {
                FrmShown s;
                s.caption = form.Caption;
                s.prompt = form.Prompt;
                s.icon = form.Icon;
                s.pictureVisible = form.PictureVisible;
                s.textVisible = form.TextVisible;
                s.password = form.Password;
                s.text = form.Text;
                for (const MsgFrm::Button& b : form.Buttons) {
                    s.captions << b.Caption;
                    s.values << b.Value;
                }
                s.defaultButton = form.DefaultButton;
                s.cancelButton = form.CancelButton;
                s.timerActive = form.TimerActive;
                s.secondsLeft = form.SecondsLeft;
                s.labelWidth = form.LabelWidth();
                s.alignment = form.Alignment;
                if (globals != nullptr) {
                    s.hookBusy = globals->HookBusy;
                    s.hookPassAll = globals->HookPassAll;
                }
                // Recorded before the script acts, so the snapshot holds the text the box opened
                // with and not what is typed below.
                shown.push_back(s);
                if (fail) {
                    Err::Raise(5, QStringLiteral("MsgBox.ShowMe"), QStringLiteral("no screen"));
                    return true;
                }
                // A null string means that the reader types nothing and the field keeps its text;
                // an empty string that is not null would clear it.
                if (!typed.isNull())
                    form.Text = typed;
                if (click) {
                    form.Click(*click);
                    return false;
                }
                ticks = 0;
                // Tick stands for one timer beat and returns true when the time is up. The cap of
                // 1000 keeps a countdown that fails to end from hanging the test run.
                while (form.TimerActive && ticks < 1000) {
                    ++ticks;
                    if (form.Tick())
                        break;
                }
                return false;
            },
            globals);
    }

    std::vector<FrmShown> shown;
    std::optional<qsizetype> click = 0;
    QString typed;
    bool fail = false;
    int ticks = 0;
};

TEST_F(MsgFrmTest, PromptAloneShowsOneOkButton) {
    MsgFrm form = Form();
    EXPECT_EQ(form.MessageBox(QStringLiteral("Fatto.")), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Sorbela"));
    EXPECT_EQ(shown[0].prompt, QStringLiteral("Fatto."));
    EXPECT_EQ(shown[0].captions, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(shown[0].icon, 0);
    EXPECT_FALSE(shown[0].pictureVisible);
    EXPECT_FALSE(shown[0].textVisible);
    EXPECT_FALSE(shown[0].timerActive);
    EXPECT_EQ(shown[0].labelWidth, 5715 - 2 * 90);  // widened over the missing picture
}

// One row of the button table. The low part of style picks the set and multiples of 256 pick the
// default: 2 + 512 is set 2 with its third button, index 2, as default.
struct SetCase {
    qint32 style;
    QStringList captions;
    QList<qint32> values;
    qsizetype defaultButton;
    // Given only for the pair of OK and Annulla; sets 3 and 5 also show Annulla but expect -1.
    qsizetype cancelButton;
    // What comes back when nobody clicks. For style 4 the default is Sì (6), yet 7 is expected;
    // for 2 + 512 the default Ignora (5) comes back as it is.
    qint32 timeOutAnswer;
};

TEST_F(MsgFrmTest, ButtonSets) {
    const QString si = QStringLiteral("Sì");
    // Rows with a default beyond the set pin the fallback: 0 + 256 asks for a second button where
    // there is one, and index 0 stays. Style 3 + 768 asks past the third button and gets index 1,
    // not 0.
    const SetCase cases[] = {
        {0, {"OK"}, {1}, 0, -1, 1},
        {1, {"OK", "Annulla"}, {1, 2}, 0, 1, 2},
        {1 + 256, {"OK", "Annulla"}, {1, 2}, 1, 1, 2},
        {2, {"Termina", "Riprova", "Ignora"}, {3, 4, 5}, 0, -1, 3},
        {2 + 512, {"Termina", "Riprova", "Ignora"}, {3, 4, 5}, 2, -1, 5},
        {3, {si, "No", "Annulla"}, {6, 7, 2}, 0, -1, 2},
        {3 + 256, {si, "No", "Annulla"}, {6, 7, 2}, 1, -1, 7},
        {3 + 512, {si, "No", "Annulla"}, {6, 7, 2}, 2, -1, 2},
        {3 + 768, {si, "No", "Annulla"}, {6, 7, 2}, 1, -1, 7},
        {4, {si, "No"}, {6, 7}, 0, -1, 7},
        {4 + 512, {si, "No"}, {6, 7}, 0, -1, 7},  // no third button: Yes stays the default
        {4 + 256, {si, "No"}, {6, 7}, 1, -1, 7},
        {5, {"Riprova", "Annulla"}, {4, 2}, 0, -1, 2},
        {6, {"OK"}, {1}, 0, -1, 1},  // no such set: a box must still offer a way out
        {15 + 256, {"OK"}, {1}, 0, -1, 1},
        {0 + 256, {"OK"}, {1}, 0, -1, 1},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.style);
        for (qsizetype i = 0; i < c.values.size(); ++i) {
            shown.clear();
            click = i;
            MsgFrm form = Form();
            MsgFrm::Arguments arguments;
            arguments.Buttons = c.style;
            EXPECT_EQ(form.MessageBox(QStringLiteral("?"), arguments), c.values[i]);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].captions, c.captions);
            EXPECT_EQ(shown[0].values, c.values);
            EXPECT_EQ(shown[0].defaultButton, c.defaultButton);
            EXPECT_EQ(shown[0].cancelButton, c.cancelButton);
        }
        // Left alone, the box answers its default unless that agrees to anything.
        click.reset();
        MsgFrm form = Form();
        MsgFrm::Arguments arguments;
        arguments.Buttons = c.style;
        arguments.TimeOut = 1000;
        const qint32 answer = form.MessageBox(QStringLiteral("?"), arguments);
        EXPECT_EQ(answer, c.timeOutAnswer);
        // With a choice on offer, silence must not count as OK (1) or Sì (6). A lone OK is exempt,
        // as 1 is the only answer it has.
        if (c.values.size() > 1) {
            EXPECT_NE(answer, 6);
            EXPECT_NE(answer, 1);
        }
    }
}

TEST_F(MsgFrmTest, CaptionsReplaceTheDefaultsInButtonOrder) {
    MsgFrm form = Form();
    MsgFrm::Arguments arguments;
    // 36 is 4 + 32: the pair of Sì and No with icon 32.
    arguments.Buttons = 36;
    // The two percent signs part the captions. The values stay those of the set, so Chiudi still
    // answers 7.
    arguments.Captions = QStringLiteral("Stampa%%Chiudi");
    click = 1;
    EXPECT_EQ(form.MessageBox(QStringLiteral("Stampare?"), arguments), 7);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, 32);
    EXPECT_TRUE(shown[0].pictureVisible);
    EXPECT_EQ(shown[0].labelWidth, 5025);
    EXPECT_EQ(shown[0].captions, (QStringList{"Stampa", "Chiudi"}));
    EXPECT_EQ(shown[0].values, (QList<qint32>{6, 7}));

    // An empty first part keeps the default caption, so a caller can rename the second button
    // alone.
    arguments.Captions = QStringLiteral("%%Chiudi");
    (void)form.MessageBox(QStringLiteral("Stampare?"), arguments);
    EXPECT_EQ(shown[1].captions, (QStringList{QStringLiteral("Sì"), "Chiudi"}));

    arguments.Buttons = 3;
    arguments.Captions = QStringLiteral("Uno");
    (void)form.MessageBox(QStringLiteral("?"), arguments);
    EXPECT_EQ(shown[2].captions, (QStringList{"Uno", "No", "Annulla"}));
}

TEST_F(MsgFrmTest, IconsAndPicture) {
    struct Case {
        qint32 style;
        qint32 icon;
    };
    // 80 is 64 + 16 and 112 is 64 + 32 + 16. They match no single icon, so the box shows none and
    // hides the picture area; it doesn't fall back to the nearest icon.
    const Case cases[] = {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {80, 0}, {112, 0}};
    MsgFrm form = Form();
    for (const Case& c : cases) {
        MsgFrm::Arguments arguments;
        arguments.Buttons = c.style;
        (void)form.MessageBox(QStringLiteral("?"), arguments);
        EXPECT_EQ(shown.back().icon, c.icon) << c.style;
        EXPECT_EQ(shown.back().pictureVisible, c.icon != 0) << c.style;
    }
    MsgFrm::Arguments withPicture;
    withPicture.Picture = QVariant(QByteArray("a picture"));
    (void)form.MessageBox(QStringLiteral("?"), withPicture);
    EXPECT_TRUE(shown.back().pictureVisible);
    EXPECT_EQ(shown.back().icon, 0);
    EXPECT_EQ(shown.back().labelWidth, 5025);
}

TEST_F(MsgFrmTest, TimeOutTicks) {
    struct Case {
        qint32 timeOut;
        bool active;
        qint32 seconds;
        int ticks;
    };
    // Seconds are the milliseconds divided by 1000 and cut off, not rounded: 5999 gives 5. A
    // time-out of 1 leaves 0 seconds but still starts the timer, which ends on its first tick.
    // Zero and negative values start no timer.
    const Case cases[] = {
        {5000, true, 5, 5}, {5999, true, 5, 5}, {2000, true, 2, 2},   {1999, true, 1, 1},
        {1, true, 0, 1},    {0, false, 0, 0},   {-1000, false, 0, 0},
    };
    click.reset();
    MsgFrm form = Form();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeOut);
        MsgFrm::Arguments arguments;
        arguments.Buttons = 4;
        arguments.TimeOut = c.timeOut;
        const qint32 answer = form.MessageBox(QStringLiteral("?"), arguments);
        EXPECT_EQ(shown.back().timerActive, c.active);
        EXPECT_EQ(shown.back().secondsLeft, c.seconds);
        EXPECT_EQ(ticks, c.ticks);
        // Without a time-out the box only closes by a button; this view closes it at once.
        EXPECT_EQ(answer, c.active ? 7 : 0);
    }
}

// A timer beat can still arrive after the button was pressed. Tick must then return false and
// leave the answer alone: 6 from the click, where the time-out for style 4 would give 7.
TEST_F(MsgFrmTest, TickAfterAClickChangesNothing) {
    MsgFrm form([](MsgFrm& f) {
        f.Click(0);
        EXPECT_FALSE(f.Tick());
        return false;
    });
    MsgFrm::Arguments arguments;
    arguments.Buttons = 4;
    arguments.TimeOut = 1000;
    EXPECT_EQ(form.MessageBox(QStringLiteral("?"), arguments), 6);
}

// One form object serves both boxes, so title, alignment, icon and buttons from the first call
// would leak into the second unless the form is reset in between.
TEST_F(MsgFrmTest, EachBoxStartsFromTheDesign) {
    MsgFrm form = Form();
    MsgFrm::Arguments arguments;
    arguments.Title = QStringLiteral("Prestito");
    arguments.Alignment = 2;
    arguments.Buttons = 3 + 64;
    (void)form.MessageBox(QStringLiteral("Uno"), arguments);
    (void)form.MessageBox(QStringLiteral("Due"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Prestito"));
    EXPECT_EQ(shown[0].alignment, 2);
    EXPECT_EQ(shown[1].caption, QStringLiteral("Sorbela"));
    EXPECT_EQ(shown[1].alignment, 0);
    EXPECT_EQ(shown[1].icon, 0);
    EXPECT_EQ(shown[1].captions, QStringList{"OK"});
    EXPECT_EQ(form.Buttons.size(), 0);
    EXPECT_TRUE(form.Text.isEmpty());
}

// The value goes both ways: it fills the field when the box opens and takes the field's text when
// it closes, whether OK or Annulla was pressed.
TEST_F(MsgFrmTest, InputBoxReturnsTheFieldsText) {
    MsgFrm form = Form();
    MsgFrm::Arguments arguments;
    arguments.Buttons = 1;
    arguments.Picture = QVariant(QByteArray("a picture"));
    QString value = QStringLiteral("Rossi");
    typed = QStringLiteral("Bianchi");
    EXPECT_EQ(form.InputBox(QStringLiteral("Cognome"), value, arguments), 1);
    EXPECT_EQ(value, QStringLiteral("Bianchi"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].textVisible);
    EXPECT_FALSE(shown[0].password);
    EXPECT_EQ(shown[0].text, QStringLiteral("Rossi"));
    EXPECT_FALSE(shown[0].pictureVisible);  // an input box takes no picture

    // Cancel still hands back what was typed.
    click = 1;
    typed = QStringLiteral("Verdi");
    arguments.Password = true;
    EXPECT_EQ(form.InputBox(QStringLiteral("Parola chiave"), value, arguments), 2);
    EXPECT_EQ(value, QStringLiteral("Verdi"));
    EXPECT_TRUE(shown[1].password);
    EXPECT_EQ(shown[1].text, QStringLiteral("Bianchi"));
}

// The arguments name no buttons. A message box would then show a lone OK and answer 1; the input
// box answers 2, so a caller can tell an unattended box from a confirmed one.
TEST_F(MsgFrmTest, InputBoxTimesOutWithCancel) {
    MsgFrm form = Form();
    click.reset();
    MsgFrm::Arguments arguments;
    arguments.TimeOut = 3000;
    QString value = QStringLiteral("x");
    EXPECT_EQ(form.InputBox(QStringLiteral("?"), value, arguments), 2);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(value, QStringLiteral("x"));
}

TEST_F(MsgFrmTest, MessageBoxIgnoresThePasswordMark) {
    MsgFrm form = Form();
    MsgFrm::Arguments arguments;
    arguments.Password = true;
    (void)form.MessageBox(QStringLiteral("?"), arguments);
    EXPECT_FALSE(shown[0].password);
    EXPECT_FALSE(shown[0].textVisible);
}

TEST_F(MsgFrmTest, FailureAnswersMinusOneAndKeepsTheValue) {
    struct Box {
        QString text;
        QString caption;
    };
    std::vector<Box> boxes;
    // The handler is shared by the process and captures a local list by reference, so it is taken
    // out again at the end of the test.
    KxRtxOle::Utility::SetMessageBoxHandler(
        [&boxes](const QString& text, qint32, const QString& caption) {
            boxes.push_back({text, caption});
            return 1;
        });
    MsgFrm form = Form();
    fail = true;
    EXPECT_EQ(form.MessageBox(QStringLiteral("?")), -1);
    // The error is shown at once, with no caption of its own.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("no screen")));
    EXPECT_TRUE(boxes[0].caption.isEmpty());
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 5);
    // MessageBox adds its name to the trail and does not take the place of the error's source or
    // number.
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains(QStringLiteral("MsgBox.MessageBox")));

    KxRtxOle::Utility::ErrorClear();
    QString value = QStringLiteral("keep");
    EXPECT_EQ(form.InputBox(QStringLiteral("?"), value), -1);
    EXPECT_EQ(value, QStringLiteral("keep"));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("MsgBox.ShowMe"));
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains(QStringLiteral("MsgBox.InputBox")));
    EXPECT_EQ(boxes.size(), 2u);
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// A missing view is reported like a failed one, as -1 with ShowMe as the source, and not as a
// crash.
TEST_F(MsgFrmTest, WithoutAViewTheBoxFails) {
    MsgFrm form(nullptr);
    EXPECT_EQ(form.MessageBox(QStringLiteral("?")), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("MsgBox.ShowMe"));
}

TEST_F(MsgFrmTest, HookPassesEverythingWhileTheBoxIsUp) {
    qlcGlobals globals;
    globals.HookBusy = false;
    globals.HookPassAll = false;
    MsgFrm form = Form(&globals);
    (void)form.MessageBox(QStringLiteral("?"));
    EXPECT_TRUE(shown[0].hookBusy);
    EXPECT_TRUE(shown[0].hookPassAll);
    EXPECT_FALSE(globals.HookBusy);
    EXPECT_FALSE(globals.HookPassAll);

    globals.HookBusy = true;  // a started program runs: its state comes back afterwards
    // The failing view takes the error path, where the flags have to be put back as well. HookBusy
    // returns to true, so the form restores the saved value and doesn't simply clear it.
    fail = true;
    (void)form.MessageBox(QStringLiteral("?"));
    EXPECT_TRUE(globals.HookBusy);
    EXPECT_FALSE(globals.HookPassAll);
}

TEST_F(MsgFrmTest, LayoutGrowsForALongMessageAndKeepsTheButtonsCentred) {
    MsgFrm form = Form();
    MsgFrm::Arguments arguments;
    arguments.Buttons = 3;
    MsgFrm::Layout shortLayout;
    MsgFrm::Layout longLayout;
    // Arrange is called from inside the view because the buttons it places exist only while the
    // box is up.
    MsgFrm laidOut([&](MsgFrm& f) {
        shortLayout = f.Arrange(195);
        longLayout = f.Arrange(3000);
        return false;
    });
    (void)laidOut.MessageBox(QStringLiteral("?"), arguments);

    EXPECT_EQ(shortLayout.Inner, QSize(5715, 1650));
    EXPECT_EQ(shortLayout.Label, QRect(90, 120, 5535, 195));
    EXPECT_EQ(shortLayout.Text.top(), 2 * 120 + 195);
    // Buttons sit on the bottom row: inner height less (button height + label top).
    for (const QRect& b : shortLayout.Buttons)
        EXPECT_EQ(b.top(), 1650 - (435 + 120));

    // The sum is 4200. The same sum with the short label, 195 high, is 1395; that is below 1650,
    // so the short box keeps its design height and only the long one grows.
    const qint32 needed = 2 * 120 + 3000 + 285 + 120 + 435 + 120;
    EXPECT_EQ(longLayout.Inner, QSize(5715, needed));
    for (const QRect& b : longLayout.Buttons)
        EXPECT_EQ(b.top(), needed - (435 + 120));

    for (const MsgFrm::Layout* layout : {&shortLayout, &longLayout}) {
        ASSERT_EQ(layout->Buttons.size(), 3);
        const qint32 leftMargin = layout->Buttons.front().left();
        const qint32 rightMargin = layout->Inner.width() - (layout->Buttons.back().left() + 1065);
        // Three buttons and their gaps take 3375 of 5715, which leaves 1170 on both sides. The
        // tolerance is for an odd remainder, such as the 3495 left by two buttons, which can't be
        // halved evenly.
        EXPECT_LE(std::abs(leftMargin - rightMargin), 1);
        EXPECT_EQ(layout->Buttons[0].left(), (5715 - (3 * 1065 + 2 * 90)) / 2);
        EXPECT_EQ(layout->Buttons[1].left() - layout->Buttons[0].left(), 1065 + 90);
        EXPECT_EQ(layout->Buttons[2].left() - layout->Buttons[1].left(), 1065 + 90);
    }
}

}  // namespace
