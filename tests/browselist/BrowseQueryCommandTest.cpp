// The browse view's QUERY command: the query form opens above the list, which is flushed first.
#include <gtest/gtest.h>

#include "browselist/BrowseListFixture.h"
#include "platform/session/QueryForm.h"

namespace {

// Runs QUERY from an open list, then reads the outcome from the top stack frame and the last page
// the pane was sent to.
class BrowseQueryCommandTest : public BrowseListFixture {};

}  // namespace

TEST_F(BrowseQueryCommandTest, QueryOpensTheNamedFormAboveTheList) {
    addKeys(QStringLiteral("TITLES"), 5);
    auto form = std::make_shared<KxRegSvr::QueryForm>();
    form->Name = QStringLiteral("SIMPLE");
    // Not zero, so that the 0 expected on the frame below shows this value was not carried over.
    form->ToolTips = 4;
    auto page = std::make_shared<KxRegSvr::LanguageFile>();
    page->Language = QStringLiteral("IT");
    page->FileName = QStringLiteral("/pages/query.htm");
    ASSERT_FALSE(form->HtmlFiles.Add(page, page->Language));
    // Stored under its name, the key that the command's argument has to match.
    ASSERT_FALSE(database_->QueryForms.Add(form, form->Name));
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    // Taken after the list is open, so the difference counts the query's frame alone: 3 becomes 4.
    const qint32 level = qlcModule::StackLevel(frm->Stack());

    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("QUERY"), QStringLiteral("SIMPLE"), false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), level + 1);
    const qcliStack* top = qlcModule::StackTop(frm->Stack());
    EXPECT_EQ(top->Action, ActionNo::Query);
    EXPECT_EQ(top->ActionArg, u"SIMPLE");
    EXPECT_EQ(top->ToolTips, 0);
    EXPECT_TRUE(top->QueryBackFile.isEmpty()) << "no earlier frame ran the form";
    // Stops the test here if nothing was navigated, because back() needs a non-empty list.
    ASSERT_FALSE(window.pane.navigated.isEmpty());
    EXPECT_TRUE(window.pane.navigated.back().toLocalFile().endsWith(u"/pages/query.htm"));

    // A form the database lacks fails the command.
    EXPECT_NE(frm->ExecuteCmd(QStringLiteral("QUERY"), QStringLiteral("NONE"), false), 0);
}
