/*
 * Runs the login form against a fake window that records what it was shown and then acts through a
 * function given by the test. Login takes user, password and address by reference, asks the
 * factory for a window, and gives false for OK or true for cancelled. The tests check what reaches
 * the boxes, what comes back to the caller and which error is left recorded.
 */
#include <gtest/gtest.h>

#include <functional>

#include "client/startup/frmLogin.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// The window: keeps what the form showed and plays the reader's part.
class FakeLoginView final : public frmLoginPort {
public:
    // Kept outside the view, because the form owns the view and the test reads these values after
    // Login has returned.
    struct Seen {
        std::array<QString, 3> texts;
        qint32 focus = -1;
        QString caption;
        int shows = 0;
        bool hidden = false;
    };

    FakeLoginView(Seen& seen, std::function<void(frmLogin&)> reader)
        : seen_(seen), reader_(std::move(reader)) {}

    // Takes its snapshot before the reader acts, since the reader overwrites the texts. An empty
    // reader is a window closed without a button.
    void ShowModal(frmLogin& form) override {
        ++seen_.shows;
        seen_.texts = form.Text1;
        seen_.focus = form.Form_Activate();
        seen_.caption = form.Caption;
        if (reader_)
            reader_(form);
    }
    void Hide() override { seen_.hidden = true; }

private:
    Seen& seen_;
    std::function<void(frmLogin&)> reader_;
};

class frmLoginTest : public ::testing::Test {
protected:
    // The last error is shared by the whole program, so one left by another test would spoil the
    // checks.
    void SetUp() override { KxRtxOle::Utility::ErrorClear(); }

    frmLogin::ViewFactory Reader(std::function<void(frmLogin&)> reader) {
        // The reader is copied into the factory, but the record is reached through the fixture, so
        // a form must not outlive its test.
        return [this, reader] { return std::make_unique<FakeLoginView>(seen, reader); };
    }

    FakeLoginView::Seen seen;
};

TEST_F(frmLoginTest, OkGivesBackWhatWasTyped) {
    frmLogin form(Reader([](frmLogin& f) {
        f.Text1 = {QStringLiteral("anna"), QStringLiteral("s3cret"), QStringLiteral("file:///r")};
        f.Command1_Click(frmLogin::kOk);
    }));
    QString user = QStringLiteral("old");
    QString password = QStringLiteral("stale");
    QString url = QStringLiteral("file:///old");
    EXPECT_FALSE(form.Login(user, password, url));
    EXPECT_EQ(seen.shows, 1);
    EXPECT_TRUE(seen.hidden);
    // The password box starts empty whatever the caller held.
    EXPECT_EQ(seen.texts[0], QStringLiteral("old"));
    EXPECT_EQ(seen.texts[1], QString());
    EXPECT_EQ(seen.texts[2], QStringLiteral("file:///old"));
    EXPECT_EQ(seen.caption, QStringLiteral("Sorbela Rove"));
    EXPECT_EQ(user, QStringLiteral("anna"));
    EXPECT_EQ(password, QStringLiteral("s3cret"));
    EXPECT_EQ(url, QStringLiteral("file:///r"));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 0);
    // The form forgets the password once it has been handed over.
    EXPECT_TRUE(form.Text1[frmLogin::kPassword].isEmpty());
}

// The typed texts must not reach the caller's variables, and the cancel is left as error 20000
// with the form's own source.
TEST_F(frmLoginTest, CancelKeepsTheTextsAndRecordsMissingLogin) {
    frmLogin form(Reader([](frmLogin& f) {
        f.Text1 = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
        f.Command1_Click(frmLogin::kCancel);
    }));
    QString user = QStringLiteral("u");
    QString password;
    QString url = QStringLiteral("file:///r");
    EXPECT_TRUE(form.Login(user, password, url));
    EXPECT_TRUE(seen.hidden);
    EXPECT_EQ(user, QStringLiteral("u"));
    EXPECT_EQ(password, QString());
    EXPECT_EQ(url, QStringLiteral("file:///r"));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(),
              QStringLiteral("Mancano i dati di accesso."));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("frmLogin.Login"));
}

// With no click there is no OK, so the result is the same as for the cancel button.
TEST_F(frmLoginTest, WindowClosedWithoutAButtonCountsAsCancelled) {
    frmLogin form(Reader({}));
    QString user, password, url;
    EXPECT_TRUE(form.Login(user, password, url));
}

// The password box always starts empty, so a known user name puts the focus there and an empty one
// leaves it on the user name.
TEST_F(frmLoginTest, FocusGoesToTheFirstEmptyBox) {
    struct Case {
        const char* user;
        qint32 focus;
    };
    for (const Case& c : {Case{"", frmLogin::kUserName}, Case{"anna", frmLogin::kPassword}}) {
        frmLogin form(Reader({}));
        QString user = QLatin1String(c.user), password, url;
        (void)form.Login(user, password, url);
        EXPECT_EQ(seen.focus, c.focus) << c.user;
    }
}

// The limit holds both ways: the caller's 300 characters are cut before they are shown, and the
// typed ones before they are given back.
TEST_F(frmLoginTest, TextsStopAtTheBoxLength) {
    const QString longText(300, u'a');
    frmLogin form(Reader([&](frmLogin& f) {
        f.Text1 = {longText, longText, longText};
        f.Command1_Click(frmLogin::kOk);
    }));
    QString user = longText, password, url;
    EXPECT_FALSE(form.Login(user, password, url));
    EXPECT_EQ(seen.texts[0].size(), frmLogin::kMaxLength);
    EXPECT_EQ(user.size(), frmLogin::kMaxLength);
    EXPECT_EQ(password.size(), frmLogin::kMaxLength);
    EXPECT_EQ(url.size(), frmLogin::kMaxLength);
}

// An empty factory yields no window. Login must not call it, and leaves the caller's values alone.
TEST_F(frmLoginTest, NoWindowIsRecordedAndCancels) {
    frmLogin form(frmLogin::ViewFactory{});
    QString user = QStringLiteral("u"), password, url;
    EXPECT_TRUE(form.Login(user, password, url));
    EXPECT_EQ(user, QStringLiteral("u"));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("frmLogin.Login"));
}

}  // namespace
