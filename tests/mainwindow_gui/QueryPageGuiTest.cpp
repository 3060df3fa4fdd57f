#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "client/app/MainWindowParts.h"
#include "client/database/qlcBrowse.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/mainwindow/QueryBackFile.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/navigation/qlcModulePages.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

// The browse view is not part of this test: the list of hits is noted as it is asked for, with
// the members of the record-number file it would be made from.
class HitListOpeners final : public MainFrmOpeners {
public:
    HitListOpeners(MainFrm& frm) : MainFrmOpeners(frm), frm_(frm) {}
    bool OpenBrowse(ActionRecord& rec, qint32) override {
        opened.append(rec);
        KxRtxOle::Bloom set;
        qcliStack* top = qlcModule::StackTop(frm_.Stack());
        members = top != nullptr && !set.LoadFile(top->Browse().TidFile) ? set.Count() : -1;
        return false;
    }
    QList<ActionRecord> opened;
    qint32 members = -1;

private:
    MainFrm& frm_;
};

class QueryPageGuiTest : public DemoCatalogTest {};

// The demo's reader fills the search page (its field lists as the page completion fills them),
// leaves it unrun once, then runs it and gets the list of hits.
TEST_F(QueryPageGuiTest, DemoQueryPageRunsAndAsksForTheListOfHits) {
    MainFrmView view(globals, MainWindowParts::Maker());
    MainFrm& frm = view.Logic();
    HitListOpeners openers(frm);
    frm.SetOpeners(&openers);
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));

    // The query view's frame and page, as the QUERY action opens them.
    qlcModule::NavStack& stack = frm.Stack();
    ASSERT_FALSE(qlcModule::StackPush(stack));
    ActionRecord query;
    query.Action = ActionNo::Query;
    query.ActionArg = QStringLiteral("SIMPLE");
    ASSERT_FALSE(qlcModule::StackTopSet(stack, query));
    const QString page = QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/it/query.htm");
    ASSERT_FALSE(qlcModule::StackAddUrl(stack, page, QStringLiteral("_top"), 0, {}));
    stack.UrlAlreadyStored = true;
    ASSERT_FALSE(qlcModule::NavigateExecute(stack, frm.Idle(), view.Pane(), page));
    ASSERT_TRUE(
        WaitFor([&] { return view.Pane().url().toLocalFile() == page && !view.Pane().Busy(); }));
    // The page's completion fills the field lists; the reader picks the author field and types
    // "A", and the page pushes what changed.
    ASSERT_TRUE(WaitFor([&] {
        return PageValue(view, QStringLiteral("String(document.getElementsByName('FD03')[0]"
                                              ".options.length)"))
                   .toString() == u"7";
    }));
    PageValue(view,
              QStringLiteral("(function(){"
                             "document.getElementsByName('FD01')[0].value='AUTORE';"
                             "var v=document.getElementsByName('FV01')[0];"
                             "v.value='A';v.dispatchEvent(new Event('change',{bubbles:true}));"
                             "})()"));

    // Leaving it unrun keeps the form: the save takes what the page pushed last.
    qcliStack& top = *qlcModule::StackTop(stack);
    bool saveFailed = false;
    ASSERT_TRUE(WaitFor([&] {
        saveFailed = frm.QueryExecuteScript(true);
        return saveFailed || !top.QueryBackFile.isEmpty();
    }));
    ASSERT_FALSE(saveFailed) << KxRtxOle::Utility::LastErrorText().toStdString();
    QueryBackFileData unrun;
    ASSERT_FALSE(frm.QueryLoad(unrun));
    EXPECT_EQ(unrun.HitCount, 0);
    ASSERT_GE(unrun.Records.size(), 2u);
    EXPECT_EQ(unrun.Records[1].FieldNo, 2);
    EXPECT_EQ(unrun.Records[1].Value, QStringLiteral("A") + QChar(0));

    // QUERY reads the page and runs it.
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0);
    ASSERT_TRUE(WaitFor([&] { return !openers.opened.isEmpty(); }, 15000))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    const ActionRecord& list = openers.opened.front();
    EXPECT_EQ(list.Action, ActionNo::BrowseInternal);
    EXPECT_EQ(list.ActionArg, QStringLiteral("RECORDLIST"));
    QueryBackFileData ran;
    ASSERT_FALSE(frm.QueryLoad(ran));
    EXPECT_GT(ran.HitCount, 0);
    EXPECT_EQ(openers.members, ran.HitCount);
    EXPECT_EQ(ran.Records[1].Indexes, QStringLiteral("AUTHORWORDS"));
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

}  // namespace
