/*
 * Puts up the login, database-selection, message and input dialogs with real widgets and checks
 * that their text fits the space the layout gave it. A fixture sets the application font before
 * each test body builds its dialog, and one shared checker then measures the visible labels and
 * push buttons. Dialogs shown without blocking are measured directly after they are exposed. Those
 * run by a blocking call are measured and closed from a timer callback, which must be armed before
 * the call. Each such test then confirms that the callback really ran.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "client/startup/MsgFrm.h"
#include "client/startup/frmLogin.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/views/KxrSelectView.h"
#include "client/startup/views/MsgFrmView.h"
#include "client/startup/views/frmLoginView.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

QString Displayed(QString text) {
    // Doubled ampersands are parked as \x01 first, so that removing the single mnemonic markers
    // cannot eat them. "A && &B" becomes "A \x01 &B", then "A \x01 B", and finally "A & B", which
    // is what the user sees and what must be measured.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Every shown label and button of `window` holds its whole text in its own font.
void ExpectTextsFit(QWidget& window) {
    int checked = 0;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        const QFontMetrics metrics(label->font());
        const QRect room = label->contentsRect();
        const QString text = Displayed(label->text());
        if (label->wordWrap()) {
            // The rectangle starts with zero height, so the result's height is what the wrapped
            // lines need at this width. Its width can still exceed the room when a single
            // unbreakable word is too long, hence both checks.
            const QRect need =
                metrics.boundingRect(QRect(0, 0, room.width(), 0), int(Qt::TextWordWrap), text);
            EXPECT_LE(need.width(), room.width());
            EXPECT_LE(need.height(), room.height());
        } else {
            EXPECT_LE(metrics.horizontalAdvance(text), room.width());
            EXPECT_LE(metrics.height(), room.height());
        }
        ++checked;
    }
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        SCOPED_TRACE(button->text().toStdString());
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        // The style's contents rectangle leaves out the frame and padding, so the text is compared
        // with what is really left for it rather than with the whole button.
        QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // An icon shares the contents area with the text, so its width and a 4 pixel gap are taken
        // off the room.
        if (!button->icon().isNull())
            room.setWidth(room.width() - button->iconSize().width() - 4);
        const QFontMetrics metrics(button->font());
        EXPECT_LE(metrics.horizontalAdvance(Displayed(button->text())), room.width());
        EXPECT_LE(metrics.height(), room.height());
        ++checked;
    }
    // Without this, a window with no visible text would pass with nothing measured.
    EXPECT_GT(checked, 0);
}

// The platform's own font, and a larger one as a user's desktop may set.
class DialogTextFitTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The application font is process-wide, so it is kept here and put back in TearDown;
        // otherwise the larger size would leak into later tests. A parameter of 0 leaves the font
        // as it is.
        saved_ = QApplication::font();
        if (GetParam() > 0) {
            QFont font = saved_;
            font.setPointSize(GetParam());
            QApplication::setFont(font);
        }
    }
    void TearDown() override { QApplication::setFont(saved_); }

private:
    QFont saved_;
};

TEST_P(DialogTextFitTest, LoginDialog) {
    frmLoginView dialog;
    dialog.setWindowTitle(QStringLiteral("Login"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ExpectTextsFit(dialog);
    // The design's size is a floor.
    EXPECT_GE(dialog.width(), 4245 / 15);
    // The floors work out at 283 by 184 pixels; both divisions are exact. A larger font may push
    // the dialog beyond them.
    EXPECT_GE(dialog.height(), 2760 / 15);
    const QByteArray shot = qgetenv("QR_LOGIN_SCREENSHOT");
    // Only the run with the unchanged font saves a picture, so the larger-font run does not
    // overwrite it.
    if (!shot.isEmpty() && GetParam() == 0) {
        EXPECT_TRUE(dialog.grab().save(QString::fromLocal8Bit(shot)));
    }
    dialog.done(QDialog::Rejected);
}

// A refusal that names a setting and its file is read whole, a long path and a setting's long
// name too: the prompt grows to hold it, and the fields and buttons stay below it.
TEST_P(DialogTextFitTest, LoginDialogShowsALongRefusalWhole) {
    const QString refusals[] = {
        QStringLiteral("\"AskPwd\" della sezione \"QREGISTRY\" del file "
                       "/home/lettore/.config/sorbela/impostazioni-della-postazione/SORBELA.INI "
                       "non è un valore vero o falso: \"forse\""),
        QStringLiteral("Il registro non si può leggere: "
                       "registry.Databases[DEMO].Browses[WHOLETITLES].ToolAlign: è atteso un "
                       "numero intero da 0 a 4"),
    };
    int shots = 0;
    for (const QString& refusal : refusals) {
        SCOPED_TRACE(refusal.toStdString());
        frmLogin form([] { return std::make_unique<frmLoginView>(); });
        form.Refusal = refusal;
        bool looked = false;
        QTimer poll;
        // Login blocks until its dialog closes, so the checks run from this timer inside the
        // dialog's event loop. Ticks that arrive before the dialog is visible do nothing, and the
        // flag is set before the checks so that they run once.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<frmLoginView*>(QApplication::activeModalWidget());
            if (looked || dialog == nullptr || !dialog->isVisible())
                return;
            looked = true;
            ExpectTextsFit(*dialog);
            auto* prompt = dialog->findChild<QLabel*>(QStringLiteral("Label2"));
            ASSERT_NE(prompt, nullptr);
            // Zero-width spaces are ignored in the comparison, so the prompt may carry them as
            // invisible break points in long paths and names. The text is a copy, so the label
            // itself keeps them.
            EXPECT_TRUE(prompt->text().remove(QChar(0x200B)) == form.Refusal);
            for (QWidget* below : dialog->findChildren<QLineEdit*>())
                EXPECT_GE(below->geometry().top(), prompt->geometry().bottom());
            const QByteArray shot = qgetenv("QR_LOGIN_SCREENSHOT");
            if (!shot.isEmpty() && GetParam() == 0) {
                // The counter gives each refusal its own file, ending in .refusal1.png and
                // .refusal2.png.
                EXPECT_TRUE(dialog->grab().save(QString::fromLocal8Bit(shot) +
                                                QStringLiteral(".refusal%1.png").arg(++shots)));
            }
            // Rejecting the dialog lets the waiting Login call return.
            static_cast<QDialog*>(dialog)->reject();
        });
        poll.start(20);
        QString user;
        QString password;
        QString url;
        (void)form.Login(user, password, url);
        EXPECT_TRUE(looked);
    }
}

TEST_P(DialogTextFitTest, DatabaseSelection) {
    // Declared before the dialog that takes it, so it is destroyed after it.
    qlcGlobals globals;
    KxrSelectView dialog(globals);
    dialog.AddRow(1, QStringLiteral("Catalogo generale"), {});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ExpectTextsFit(dialog);
    EXPECT_GE(dialog.width(), 403);
    EXPECT_GE(dialog.height(), 274);
    dialog.done(QDialog::Rejected);
}

struct Texts {
    const char* language;
    const char* prompt;
    const char* captions[3];
};

// The texts hold accented letters as UTF-8 bytes, so the tests convert them with fromUtf8.
const Texts kTexts[] = {
    {"it",
     "Il prestito non è stato registrato perché la copia risulta già in prestito a un altro "
     "lettore. Riprovare più tardi oppure rivolgersi al banco della biblioteca.",
     {"Riprova", "Annulla", "Ignora tutto"}},
    {"en",
     "The loan was not recorded because the copy is already on loan to another reader. Try "
     "again later or ask at the library desk.",
     {"Try again", "Cancel", "Ignore everything"}},
};

TEST_P(DialogTextFitTest, OwnMessageAndInputBoxes) {
    for (const Texts& texts : kTexts) {
        // Two languages, each with and without the input field, give four boxes per font.
        for (const bool input : {false, true}) {
            SCOPED_TRACE(std::string(texts.language) + (input ? " input" : " message"));
            MsgFrm form([](MsgFrm&) { return false; });
            form.Caption = QStringLiteral("QRove");
            form.Prompt = QString::fromUtf8(texts.prompt);
            form.Icon = 48;
            form.PictureVisible = true;
            form.TextVisible = input;
            for (qint32 i = 0; i < 3; ++i)
                form.Buttons.append({QString::fromUtf8(texts.captions[i]), i + 1});
            MsgFrmView view(form, 1000);
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            ExpectTextsFit(view);
            const QList<QPushButton*>& buttons = view.ButtonWidgets();
            // Neighbours are compared in list order, so the list must run from left to right.
            // QRect's right edge is left + width - 1, so a button at 0 with width 100 ends at 99
            // and one starting at 100 passes: touching is allowed, overlapping is not.
            for (qsizetype i = 1; i < buttons.size(); ++i)
                EXPECT_LT(buttons[i - 1]->geometry().right(), buttons[i]->geometry().left());
            form.Click(0);
            view.done(QDialog::Accepted);
        }
    }
}

// Checks the box once it is up, then closes it.
void WhenShown(std::function<void(QWidget&)> action) {
    // The action is captured by value because it runs after this function has returned. While no
    // visible modal box exists, each attempt queues another, so the wait has no limit of its own.
    QTimer::singleShot(0, [action] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || !box->isVisible()) {
            WhenShown(action);
            return;
        }
        action(*box);
    });
}

TEST_P(DialogTextFitTest, PlatformMessageAndInputBoxes) {
    for (const Texts& texts : kTexts) {
        for (const bool input : {false, true}) {
            SCOPED_TRACE(std::string(texts.language) + (input ? " input" : " message"));
            auto dialog = NewMessageDialogWidgets();
            dialog->Message = QString::fromUtf8(texts.prompt);
            dialog->Title = QStringLiteral("QRove");
            dialog->Style = 3 + 48;
            dialog->Options = MessageDialog::kOptionModal | MessageDialog::kOptionCentred;
            bool seen = false;
            // Queued before the blocking call below, whose event loop runs it. The flag is
            // captured by reference and outlives that call.
            WhenShown([&seen](QWidget& box) {
                ExpectTextsFit(box);
                seen = true;
                qobject_cast<QDialog*>(&box)->reject();
            });
            if (input) {
                dialog->Text = QStringLiteral("Rossi");
                (void)dialog->ShowInput();
            } else {
                (void)dialog->Show();
            }
            EXPECT_TRUE(seen);
        }
    }
}

// Each of the five tests runs twice, once with the font unchanged and once at 13 points.
INSTANTIATE_TEST_SUITE_P(Fonts, DialogTextFitTest, ::testing::Values(0, 13));

}  // namespace
