#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <vector>

#include "XServerInput.h"
#include "client/startup/MsgFrm.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/views/ExplorerHookFilter.h"
#include "client/startup/views/MsgFrmView.h"

namespace {

// The box's second, shortened so that time-outs run fast.
constexpr int kTickMs = 5;
// Closes a box whose click never comes, so a failing test does not hang: 2000 ticks.
constexpr qint32 kSafetyTimeOut = 2000 * 1000;

MsgFrm::View FastView() {
    return [](MsgFrm& form) { return MsgFrmView::Show(form, kTickMs); };
}

// Runs `action` on the box once it is up.
void WhenShown(std::function<void(MsgFrmView*)> action) {
    QTimer::singleShot(0, [action] {
        auto* box = qobject_cast<MsgFrmView*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            WhenShown(action);
            return;
        }
        action(box);
    });
}

struct SetCase {
    qint32 style;
    QStringList captions;
    QList<qint32> values;
    qsizetype defaultButton;
    qint32 timeOutAnswer;
};

const QString kSi = QStringLiteral("Sì");

const SetCase kSets[] = {
    {0, {"OK"}, {1}, 0, 1},
    {1, {"OK", "Annulla"}, {1, 2}, 0, 2},
    {2 + 256, {"Termina", "Riprova", "Ignora"}, {3, 4, 5}, 1, 4},
    {3 + 512, {kSi, "No", "Annulla"}, {6, 7, 2}, 2, 2},
    {4, {kSi, "No"}, {6, 7}, 0, 7},
    {4 + 512, {kSi, "No"}, {6, 7}, 0, 7},
    {5, {"Riprova", "Annulla"}, {4, 2}, 0, 2},
};

TEST(MsgFrmViewTest, EachButtonSetAnswersTheClickedButton) {
    for (const SetCase& c : kSets) {
        for (qsizetype i = 0; i < c.values.size(); ++i) {
            SCOPED_TRACE(QStringLiteral("style %1, button %2").arg(c.style).arg(i).toStdString());
            MsgFrm form(FastView());
            MsgFrm::Arguments arguments;
            arguments.Buttons = c.style;
            arguments.TimeOut = kSafetyTimeOut;
            arguments.Title = QStringLiteral("Prova");
            WhenShown([&c, i](MsgFrmView* box) {
                EXPECT_EQ(box->windowTitle(), QStringLiteral("Prova"));
                const QList<QPushButton*>& buttons = box->ButtonWidgets();
                ASSERT_EQ(buttons.size(), c.captions.size());
                for (qsizetype b = 0; b < buttons.size(); ++b) {
                    EXPECT_EQ(buttons[b]->text(), c.captions[b]);
                    EXPECT_EQ(buttons[b]->isDefault(), b == c.defaultButton);
                    EXPECT_TRUE(buttons[b]->isVisible());
                }
                EXPECT_FALSE(box->TextField()->isVisible());
                QTest::mouseClick(buttons[i], Qt::LeftButton);
            });
            EXPECT_EQ(form.MessageBox(QStringLiteral("Scegliere."), arguments), c.values[i]);
        }
    }
}

TEST(MsgFrmViewTest, TimeOutAnswersTheDefaultNeverYes) {
    for (const SetCase& c : kSets) {
        SCOPED_TRACE(c.style);
        MsgFrm form(FastView());
        MsgFrm::Arguments arguments;
        arguments.Buttons = c.style;
        arguments.TimeOut = 3000;
        EXPECT_EQ(form.MessageBox(QStringLiteral("Nessuno risponde."), arguments), c.timeOutAnswer);
    }
}

TEST(MsgFrmViewTest, EscapePressesTheCancelButtonOnly) {
    MsgFrm form(FastView());
    MsgFrm::Arguments arguments;
    arguments.Buttons = 1;
    arguments.TimeOut = kSafetyTimeOut;
    WhenShown([](MsgFrmView* box) { QTest::keyClick(box->windowHandle(), Qt::Key_Escape); });
    EXPECT_EQ(form.MessageBox(QStringLiteral("?"), arguments), 2);

    // Yes and No has no Cancel button: Escape does nothing, the time-out answers No.
    arguments.Buttons = 4;
    arguments.TimeOut = 3000;
    bool stillUp = false;
    WhenShown([&stillUp](MsgFrmView* box) {
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        stillUp = box->isVisible();
    });
    EXPECT_EQ(form.MessageBox(QStringLiteral("?"), arguments), 7);
    EXPECT_TRUE(stillUp);
}

// Enter typed through the display in the box's last second, while the program is busy and the
// key waits for it, wins over the time-out: the input already in is read before the time-out.
TEST(MsgFrmViewTest, EnterTypedBeforeTheTimeOutWinsOverABusyProgram) {
    XServerInput input;
    if (!input.Available())
        GTEST_SKIP() << "the reader's keys need an X server";
    constexpr int kSecondMs = 500;
    MsgFrm form([](MsgFrm& shown) { return MsgFrmView::Show(shown, kSecondMs); });
    MsgFrm::Arguments arguments;
    arguments.Buttons = 4;  // Yes and No: Enter answers Yes, the time-out No
    arguments.TimeOut = 3000;
    bool typed = false;
    WhenShown([&](MsgFrmView* box) {
        // The box takes the keyboard as it shows, as the reader finds it.
        if (!QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }, kSecondMs) ||
            !QTest::qWaitFor([&form] { return form.SecondsLeft <= 1; }, 4 * kSecondMs))
            return;
        typed = input.Key("Return");
        // Busy past the last second: the key waits in the queue, behind the time-out.
        QThread::msleep(kSecondMs + 300);
    });
    EXPECT_EQ(form.MessageBox(QStringLiteral("Prenotare?"), arguments), 6);
    EXPECT_TRUE(typed) << "the box never had the keyboard";
}

TEST(MsgFrmViewTest, EnterPressesTheDefaultButton) {
    MsgFrm form(FastView());
    MsgFrm::Arguments arguments;
    arguments.Buttons = 3 + 256;
    arguments.TimeOut = kSafetyTimeOut;
    WhenShown([](MsgFrmView* box) { QTest::keyClick(box->windowHandle(), Qt::Key_Return); });
    EXPECT_EQ(form.MessageBox(QStringLiteral("?"), arguments), 7);
}

TEST(MsgFrmViewTest, InputBoxShowsAndReturnsTheText) {
    MsgFrm form(FastView());
    MsgFrm::Arguments arguments;
    arguments.Buttons = 1;
    arguments.TimeOut = kSafetyTimeOut;
    arguments.Password = true;
    QString value = QStringLiteral("abc");
    WhenShown([](MsgFrmView* box) {
        QLineEdit* field = box->TextField();
        EXPECT_TRUE(field->isVisible());
        EXPECT_EQ(box->focusWidget(), field);
        EXPECT_EQ(field->text(), QStringLiteral("abc"));
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_EQ(field->displayText(), QStringLiteral("***"));
        field->end(false);
        QTest::keyClicks(field, QStringLiteral("de"));
        QTest::mouseClick(box->ButtonWidgets()[0], Qt::LeftButton);
    });
    EXPECT_EQ(form.InputBox(QStringLiteral("Parola chiave"), value, arguments), 1);
    EXPECT_EQ(value, QStringLiteral("abcde"));

    // Left alone, the input box answers Cancel and still hands back its text.
    arguments.Password = false;
    arguments.TimeOut = 2000;
    WhenShown([](MsgFrmView* box) {
        EXPECT_EQ(box->TextField()->echoMode(), QLineEdit::Normal);
        box->TextField()->setText(QStringLiteral("typed"));
    });
    EXPECT_EQ(form.InputBox(QStringLiteral("Nome"), value, arguments), 2);
    EXPECT_EQ(value, QStringLiteral("typed"));
}

TEST(MsgFrmViewTest, GrowsForALongPromptAndKeepsTheButtonsCentred) {
    struct Case {
        QString prompt;
        bool grows;
    };
    const Case cases[] = {
        {QStringLiteral("Breve."), false},
        {QStringLiteral("Una riga piuttosto lunga che va a capo. ").repeated(12), true},
    };
    for (const Case& c : cases) {
        MsgFrm form(FastView());
        MsgFrm::Arguments arguments;
        arguments.Buttons = 3 + 48;
        arguments.TimeOut = kSafetyTimeOut;
        WhenShown([&c](MsgFrmView* box) {
            const int designHeight = 1650 / MsgFrm::kTwipsPerPixel;
            if (c.grows)
                EXPECT_GT(box->height(), designHeight);
            else
                EXPECT_EQ(box->height(), designHeight);
            const QList<QPushButton*>& buttons = box->ButtonWidgets();
            const int left = buttons.front()->geometry().left();
            const int right = box->width() - buttons.back()->geometry().right() - 1;
            EXPECT_LE(std::abs(left - right), 1);
            for (QPushButton* b : buttons)
                EXPECT_LE(b->geometry().bottom(), box->height());
            // The warning icon sits in the picture box.
            bool icon = false;
            for (const QLabel* label : box->findChildren<QLabel*>())
                icon = icon || !label->pixmap().isNull();
            EXPECT_TRUE(icon);
            QTest::mouseClick(buttons[1], Qt::LeftButton);
        });
        EXPECT_EQ(form.MessageBox(c.prompt, arguments), 7);
    }
}

// A box sets the hook flags while it is up, so the kiosk filter lets its keys through.
TEST(MsgFrmViewTest, KioskFilterLetsTheBoxsKeysThrough) {
    struct Main final : QWidget {
        std::vector<int> keys;
        void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
    } main;
    qlcGlobals globals;
    ExplorerHookFilter filter(globals, &main, false);
    ASSERT_FALSE(filter.Install());

    MsgFrm box(FastView(), &globals);
    MsgFrm::Arguments arguments;
    arguments.Buttons = 1;
    arguments.TimeOut = kSafetyTimeOut;
    bool passAll = false;
    WhenShown([&passAll, &globals](MsgFrmView* view) {
        passAll = globals.HookPassAll;
        QTest::keyClick(view->windowHandle(), Qt::Key_Escape);
    });
    EXPECT_EQ(box.MessageBox(QStringLiteral("?"), arguments), 2);
    EXPECT_TRUE(passAll);
    EXPECT_FALSE(globals.HookPassAll);
    EXPECT_TRUE(main.keys.empty());

    // A box that leaves the flags alone still takes Escape: the filter lets Escape reach any
    // dialog (a page's colour chooser among them); the main window gets its copy, as of every
    // key.
    MsgFrm unflagged(FastView());
    arguments.TimeOut = 20000;
    bool stillUp = true;
    WhenShown([&stillUp](MsgFrmView* view) {
        QTest::keyClick(view->windowHandle(), Qt::Key_Escape);
        stillUp = view->isVisible();
    });
    EXPECT_EQ(unflagged.MessageBox(QStringLiteral("?"), arguments), 2);
    EXPECT_FALSE(stillUp);
    EXPECT_EQ(main.keys, std::vector<int>{Qt::Key_Escape});
}

}  // namespace
