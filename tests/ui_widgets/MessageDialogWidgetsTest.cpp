#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "XServerInput.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

class MessageDialogWidgetsTest : public ::testing::Test {
protected:
    // Runs `action` on the box once it is up.
    static void WhenShown(std::function<void(QWidget*)> action) {
        QTimer::singleShot(0, [action] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr) {
                WhenShown(action);
                return;
            }
            action(box);
        });
    }
};

TEST_F(MessageDialogWidgetsTest, TimedOutYesNoBoxAnswersNo) {
    MessageDialogWidgets box;
    box.Message = QStringLiteral("Open anyway?");
    box.Style = 36;
    box.TimeOut = 50;
    box.Options = MessageDialog::kOptionModal | MessageDialog::kOptionTimeOut;
    EXPECT_EQ(box.Show(), 7);
}

TEST_F(MessageDialogWidgetsTest, PressedButtonIsAnswered) {
    MessageDialogWidgets box;
    box.Message = QStringLiteral("Save?");
    box.Style = 3 + 256;
    // Closes the box should the click never come, so the test fails instead of hanging.
    box.TimeOut = 10000;
    box.Options = MessageDialog::kOptionTimeOut;
    WhenShown([](QWidget* w) {
        auto* mb = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(mb, nullptr);
        EXPECT_EQ(mb->defaultButton(), mb->button(QMessageBox::No));
        mb->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(box.Show(), 6);
}

// The buttons speak the program's language, not the system's: without a catalogue of the
// program's (an Italian program such as the autorun list editor) they are Italian.
TEST_F(MessageDialogWidgetsTest, ButtonsSpeakTheProgramsLanguage) {
    const struct {
        qint32 style;
        QStringList captions;
    } cases[] = {
        {0, {QStringLiteral("OK")}},
        {1, {QStringLiteral("OK"), QStringLiteral("Annulla")}},
        {2, {QStringLiteral("Termina"), QStringLiteral("Riprova"), QStringLiteral("Ignora")}},
        {3, {QStringLiteral("Sì"), QStringLiteral("No"), QStringLiteral("Annulla")}},
        {4 + 32, {QStringLiteral("Sì"), QStringLiteral("No")}},
        {5, {QStringLiteral("Riprova"), QStringLiteral("Annulla")}},
    };
    for (const auto& c : cases) {
        MessageDialogWidgets box;
        box.Message = QStringLiteral("Vuoi annullare le modifiche?");
        box.Style = c.style;
        box.TimeOut = 10000;
        box.Options = MessageDialog::kOptionTimeOut;
        QStringList shown;
        WhenShown([&shown](QWidget* w) {
            auto* mb = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(mb, nullptr);
            for (QAbstractButton* button : mb->buttons())
                shown.append(button->text());
            mb->buttons().first()->click();
        });
        (void)box.Show();
        std::sort(shown.begin(), shown.end());
        QStringList wanted = c.captions;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(shown, wanted) << c.style;
    }
}

TEST_F(MessageDialogWidgetsTest, TimedOutInputAnswersCancelWithTheTypedText) {
    MessageDialogWidgets box;
    box.Message = QStringLiteral("Password");
    box.Text = QStringLiteral("abc");
    box.PasswordChar = QStringLiteral("*");
    box.TimeOut = 50;
    box.Options = MessageDialog::kOptionTimeOut;
    WhenShown([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        dialog->setTextValue(QStringLiteral("abcd"));
    });
    EXPECT_EQ(box.ShowInput(), 2);
    EXPECT_EQ(box.Text, QStringLiteral("abcd"));
}

TEST_F(MessageDialogWidgetsTest, AcceptedInputAnswersOk) {
    MessageDialogWidgets box;
    box.Message = QStringLiteral("Name");
    box.TimeOut = 10000;
    box.Options = MessageDialog::kOptionTimeOut;
    WhenShown([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(QStringLiteral("mario"));
        dialog->accept();
    });
    EXPECT_EQ(box.ShowInput(), 1);
    EXPECT_EQ(box.Text, QStringLiteral("mario"));
}

// The answer the reader gave first wins over the box's time-out, however long the program runs
// its loop before it reads the answer (a slow display keeps the keyboard's return waiting): the
// reader answers well within the time-out, and the loop then runs past it.
TEST_F(MessageDialogWidgetsTest, TheAnswerGivenBeforeTheTimeOutWins) {
    constexpr int kTimeOutMs = 2000;
    // Runs the event loop past the time-out, from the moment of the answer.
    const auto pastTheTimeOut = [] {
        QEventLoop loop;
        QTimer::singleShot(kTimeOutMs + 500, &loop, &QEventLoop::quit);
        loop.exec();
    };
    {
        SCOPED_TRACE("message box");
        MessageDialogWidgets box;
        box.Message = QStringLiteral("Prenotare la copia?");
        box.Style = 4 + 32;
        box.TimeOut = kTimeOutMs;
        box.Options = MessageDialog::kOptionModal | MessageDialog::kOptionTimeOut;
        WhenShown([&pastTheTimeOut](QWidget* w) {
            auto* mb = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(mb, nullptr);
            mb->button(QMessageBox::Yes)->click();
            pastTheTimeOut();
        });
        EXPECT_EQ(box.Show(), 6);
    }
    {
        SCOPED_TRACE("input box");
        MessageDialogWidgets box;
        box.Message = QStringLiteral("Tessera");
        box.TimeOut = kTimeOutMs;
        box.Options = MessageDialog::kOptionModal | MessageDialog::kOptionTimeOut;
        WhenShown([&pastTheTimeOut](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            dialog->setTextValue(QStringLiteral("A1234"));
            QPushButton* ok = nullptr;
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == u"OK")
                    ok = button;
            }
            ASSERT_NE(ok, nullptr);
            ok->click();
            pastTheTimeOut();
        });
        EXPECT_EQ(box.ShowInput(), 1);
        EXPECT_EQ(box.Text, QStringLiteral("A1234"));
    }
}

// An answer typed through the display just before the time-out, while the program is busy and
// the keys wait for it, wins: the keys already in when the time-out comes are read first.
TEST_F(MessageDialogWidgetsTest, AnAnswerTypedBeforeTheTimeOutWinsOverABusyProgram) {
    XServerInput input;
    if (!input.Available())
        GTEST_SKIP() << "the reader's keys need an X server";
    constexpr int kTimeOutMs = 3000;
    const struct {
        const char* name;
        MessageDialog::Kind kind;
        qint32 style;
        const char* typed;
        qint32 answer;
    } cases[] = {
        {"password box", MessageDialog::Kind::Input, 1 + 32, "amministra", 1},
        {"yes or no, timing out to no", MessageDialog::Kind::Message, 4 + 32, "", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageDialogWidgets box;
        box.Message = QStringLiteral("Parola d'ordine");
        box.Style = c.style;
        box.TimeOut = kTimeOutMs;
        box.Options = MessageDialog::kOptionModal | MessageDialog::kOptionTimeOut;
        if (c.kind == MessageDialog::Kind::Input)
            box.PasswordChar = QStringLiteral("*");
        QElapsedTimer clock;
        bool typed = false;
        WhenShown([&](QWidget* w) {
            // The box takes the keyboard as it shows, as the reader finds it.
            if (!QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, kTimeOutMs / 2))
                return;
            typed = input.Type(QLatin1String(c.typed)) && input.Key("Return");
            // Busy past the time-out: the keys wait in the queue, behind it.
            while (clock.elapsed() < kTimeOutMs + 500)
                QThread::msleep(20);
        });
        clock.start();
        const qint32 answer = c.kind == MessageDialog::Kind::Input ? box.ShowInput() : box.Show();
        ASSERT_TRUE(typed) << "the box never had the keyboard";
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(box.Text, QLatin1String(c.typed));
    }
}

// The answer is read as the reader left it, before the keyboard goes back to the window behind
// the box: that wait runs what else is due meanwhile, which may change the box (here a timer
// that rewrites its text).
TEST_F(MessageDialogWidgetsTest, TheAnswerIsReadBeforeTheKeyboardGoesBack) {
    QWidget main;
    main.resize(300, 200);
    main.show();
    main.activateWindow();
    if (!QTest::qWaitForWindowActive(&main))
        GTEST_SKIP() << "the display gives no window the keyboard";
    MessageDialogWidgets box;
    box.Message = QStringLiteral("Tessera");
    box.TimeOut = 10000;
    box.Options = MessageDialog::kOptionModal | MessageDialog::kOptionTimeOut;
    bool answered = false;
    WhenShown([&answered](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->activateWindow();
        if (!QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }))
            return;
        dialog->setTextValue(QStringLiteral("A1234"));
        dialog->accept();
        answered = true;
        QTimer::singleShot(0, dialog, [dialog] { dialog->setTextValue(QStringLiteral("later")); });
    });
    EXPECT_EQ(box.ShowInput(), 1);
    ASSERT_TRUE(answered) << "the box never had the keyboard";
    EXPECT_EQ(box.Text, QStringLiteral("A1234"));
}

TEST_F(MessageDialogWidgetsTest, UtilityMessageBoxShowsTheDialog) {
    InstallMessageBoxHandler();
    WhenShown([](QWidget* w) {
        auto* mb = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(mb, nullptr);
        EXPECT_EQ(mb->text(), QStringLiteral("<b>plain</b>"));
        mb->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(KxRtxOle::Utility::MessageBox(QStringLiteral("<b>plain</b>"), 36,
                                            QStringLiteral("Sorbela")),
              7);
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

}  // namespace
