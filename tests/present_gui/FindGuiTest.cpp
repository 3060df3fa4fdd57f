/*
 * Drives the text search of a live page and the window of the find dialog. HtmlSearch takes the
 * dialog and the wrap question as callbacks, which the fixture answers from its own fields, and
 * reports its result through a further callback when the search has ended. find() waits for that
 * and then reads the selection back by script. The search state and the selection carry over from
 * one call to the next, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

#include "PaneWait.h"
#include "client/present/KXCliModFind.h"
#include "client/present/frmHtmlFind.h"
#include "client/present/views/frmHtmlFindView.h"
#include "platform/browser/webengine/WebEnginePane.h"

namespace {

using KXCliMod::FindAgain;

// A page of words; the dialog and the wrap question answer as the test says.
class FindGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const QString path = dir_.filePath(QStringLiteral("find.htm"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The expected positions count characters of the body text, in which the two paragraphs
        // follow each other with nothing between: alpha 0, beta 6, Alphabet 11, alpha 19, gamma
        // 25, ALPHA 31.
        file.write("<html><body><p>alpha beta Alphabet</p><p>alpha gamma ALPHA</p></body></html>");
        file.close();
        pane_.resize(600, 400);
        pane_.show();
        QSignalSpy loaded(&pane_, &WebEnginePane::PageLoaded);
        pane_.Navigate(QUrl::fromLocalFile(path));
        ASSERT_TRUE(loaded.wait(20000));
        // Returning 1 means cancelled and leaves text and flags as they came; 0 means the reader's
        // input is in them.
        dialog_ = [this](QString& text, qint32& flags) {
            ++dialogs_;
            if (cancel_)
                return 1;
            text = text_;
            flags = flags_;
            return 0;
        };
        // Keeps the question's text for the tests and answers 6 for yes or 7 for no.
        question_ = [this](const QString& text, qint32 style, const QString& title) {
            questions_.append(text);
            EXPECT_EQ(style, 36);
            EXPECT_EQ(title, "Trova");
            return yes_ ? 6 : 7;
        };
    }

    // Runs FIND (`dialog`) or FINDNEXT and returns where the selection is: its text and the
    // number of characters of the body before it.
    std::pair<QString, qint32> find(bool dialog) {
        std::optional<bool> found;
        // HtmlSearch may change the flag it is given; here that reaches just this function's own
        // copy.
        EXPECT_FALSE(KXCliMod::HtmlSearch(pane_, dialog, state_, dialog_, question_,
                                          [&](bool f) { found = f; }));
        EXPECT_TRUE(PaneWait::For([&] { return found.has_value(); }));
        // Without a selection the script gives an empty text and -1. Otherwise it measures a
        // second range, from the start of the body to the start of the selection, whose length is
        // the position.
        const QVariantList at =
            PaneWait::Evaluate(pane_,
                               "(function(){var s=getSelection();if(!s.rangeCount)return['',-1];"
                               "var r=document.createRange();r.setStart(document.body,0);"
                               "var q=s.getRangeAt(0);r.setEnd(q.startContainer,q.startOffset);"
                               "return [s.toString(), r.toString().length];})()")
                .toList();
        return {at.value(0).toString(), at.value(1).toInt()};
    }

    QTemporaryDir dir_;
    WebEnginePane pane_;
    KXCliMod::FindState state_;
    KXCliMod::FindDialog dialog_;
    KXCliMod::FindQuestion question_;
    QString text_ = QStringLiteral("alpha");
    qint32 flags_ = 0;
    bool cancel_ = false;
    bool yes_ = true;
    qint32 dialogs_ = 0;
    QStringList questions_;
};

using Hit = std::pair<QString, qint32>;

TEST_F(FindGuiTest, ForwardThenAgainWithoutTheDialog) {
    EXPECT_EQ(find(true), Hit("alpha", 0));
    // Case is ignored and parts of words count, so the second hit is the start of Alphabet.
    EXPECT_EQ(find(false), Hit("Alpha", 11));
    EXPECT_EQ(find(false), Hit("alpha", 19));
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(state_.SearchText, "alpha");
    // Although the dialog gave 0 as flags, the state now holds FindAgain, which marks a later
    // search as a repeat.
    EXPECT_EQ(state_.SearchFlags, FindAgain);
}

TEST_F(FindGuiTest, FindNextBeforeAnySearchShowsTheDialog) {
    bool showDialog = false;
    std::optional<bool> found;
    ASSERT_FALSE(KXCliMod::HtmlSearch(pane_, showDialog, state_, dialog_, question_,
                                      [&](bool f) { found = f; }));
    // Asked for without the dialog, but with no earlier text to repeat the call turns the flag on
    // and shows it.
    EXPECT_TRUE(showDialog);
    EXPECT_EQ(dialogs_, 1);
    EXPECT_TRUE(PaneWait::For([&] { return found.has_value(); }));
}

TEST_F(FindGuiTest, MatchCaseAndWholeWord) {
    text_ = QStringLiteral("Alpha");
    flags_ = frmHtmlFind::MatchCase;
    // With case matched, the lower-case alpha at 0 is passed over.
    EXPECT_EQ(find(true), Hit("Alpha", 11));
    text_ = QStringLiteral("alpha");
    flags_ = frmHtmlFind::WholeWord;
    // The search goes on from the selection at 11. Alphabet is no whole word, so the hit is at 19;
    // case no longer counts, so ALPHA follows at 31.
    EXPECT_EQ(find(true), Hit("alpha", 19));
    EXPECT_EQ(find(false), Hit("ALPHA", 31));
}

TEST_F(FindGuiTest, BackwardFromTheSelection) {
    flags_ = 0;
    EXPECT_EQ(find(true), Hit("alpha", 0));
    EXPECT_EQ(find(false), Hit("Alpha", 11));
    EXPECT_EQ(find(false), Hit("alpha", 19));
    flags_ = frmHtmlFind::Upwards;
    // Backward from the selection at 19, the nearest hit before it is the one at 11.
    EXPECT_EQ(find(true), Hit("Alpha", 11));
}

TEST_F(FindGuiTest, WrapIsAskedOnce) {
    flags_ = frmHtmlFind::WholeWord | frmHtmlFind::MatchCase;
    text_ = QStringLiteral("beta");
    EXPECT_EQ(find(true), Hit("beta", 6));
    EXPECT_TRUE(questions_.isEmpty());
    // Past the last hit: asked, and from the top the same word again.
    EXPECT_EQ(find(false), Hit("beta", 6));
    // beta occurs once, so finding it again needs the jump to the top, and the question comes once
    // for it.
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_EQ(questions_[0], "Raggiunta la fine del documento.\r\nContinuo dall'inizio?");
    // A word the page lacks: one question, then nothing selected.
    questions_.clear();
    text_ = QStringLiteral("delta");
    EXPECT_EQ(find(true).first, "");
    // The answer was yes, but the search ends after one round instead of asking again.
    EXPECT_EQ(questions_.size(), 1);
    // No: the selection stays empty where the search began.
    yes_ = false;
    questions_.clear();
    text_ = QStringLiteral("gamma");
    // gamma lies at 25, after the place where this search starts, so going upwards meets the
    // beginning of the document first.
    flags_ = frmHtmlFind::Upwards;
    EXPECT_EQ(find(true), Hit("", 0));
    EXPECT_EQ(questions_, QStringList{"Raggiunto l'inizio del documento.\r\nContinuo dalla fine?"});
}

TEST_F(FindGuiTest, CancelledDialogSearchesNothing) {
    EXPECT_EQ(find(true), Hit("alpha", 0));
    cancel_ = true;
    // The earlier selection is still there; the count of 2 shows that the dialog did come up and
    // was cancelled.
    EXPECT_EQ(find(true), Hit("alpha", 0));
    EXPECT_EQ(dialogs_, 2);
}

}  // namespace

namespace {

// The dialog's window: what the reader does in it reaches the form.
TEST(FindDialogGuiTest, TypingTickingAndClosing) {
    // ShowModal does not return until the window closes. The steps are queued first with a zero
    // timer and run inside the window's own event loop.
    frmHtmlFind form([](frmHtmlFind& f) {
        QTimer::singleShot(0, [&f] {
            auto* view = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->windowTitle(), "Trova");
            auto* text = view->findChild<QLineEdit*>(QStringLiteral("Text1"));
            auto* find = view->findChild<QPushButton*>(QStringLiteral("Command1_0"));
            ASSERT_NE(text, nullptr);
            ASSERT_NE(find, nullptr);
            // The button is off while the text is empty and comes on as soon as something is
            // typed.
            EXPECT_FALSE(find->isEnabled());
            QTest::keyClicks(text, QStringLiteral("gamma"));
            EXPECT_TRUE(find->isEnabled());
            view->findChild<QCheckBox*>(QStringLiteral("Check1_0"))->setChecked(true);
            view->findChild<QRadioButton*>(QStringLiteral("Option1_0"))->setChecked(true);
            find->click();
        });
        return frmHtmlFindView::ShowModal(f, nullptr);
    });
    QString text;
    qint32 flags = 8;
    EXPECT_EQ(form.Find(text, flags), 0);
    EXPECT_EQ(text, "gamma");
    // Whatever value flags had going in, it comes back as the two options ticked above.
    EXPECT_EQ(flags, frmHtmlFind::WholeWord | frmHtmlFind::Upwards);

    frmHtmlFind closed([](frmHtmlFind& f) {
        // Closing the window counts as cancelling: Find returns 1 and the text keeps its earlier
        // value.
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        return frmHtmlFindView::ShowModal(f, nullptr);
    });
    EXPECT_EQ(closed.Find(text, flags), 1);
    EXPECT_EQ(text, "gamma");
}

}  // namespace
