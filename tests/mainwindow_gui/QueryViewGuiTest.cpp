#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "client/app/MainWindowParts.h"
#include "client/database/qlcBrowse.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/mainwindow/views/QueryProgressView.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"

namespace {

// The browse view is not part of this test: each list of hits asked for is noted with the
// members of the record-number file it would be made from, and gets its frame as the browse
// view would give it.
class ListOpeners final : public MainFrmOpeners {
public:
    explicit ListOpeners(MainFrm& frm) : MainFrmOpeners(frm), frm_(frm) {}
    bool OpenBrowse(ActionRecord& rec, qint32) override {
        KxRtxOle::Bloom set;
        qcliStack* top = qlcModule::StackTop(frm_.Stack());
        lists.append({rec.ActionArg,
                      top != nullptr && !set.LoadFile(top->Browse().TidFile) ? set.Count() : -1});
        return qlcModule::StackPush(frm_.Stack()) || qlcModule::StackTopSet(frm_.Stack(), rec);
    }
    QList<std::pair<QString, qint32>> lists;

private:
    MainFrm& frm_;
};

// The program's progress dialog, noting the title and button of each search it is shown for.
class NotedProgress final : public QueryProgressDialog {
public:
    NotedProgress(QWidget* parent, QStringList& shown) : view_(parent), shown_(shown) {}
    bool Show() override {
        shown_.append(Title + u'|' + Buttons);
        view_.Message = Message;
        view_.Title = Title;
        view_.Buttons = Buttons;
        view_.AviFile = AviFile;
        return view_.Show();
    }
    bool Cancelled() override { return view_.Cancelled(); }
    void Close() override { view_.Close(); }

private:
    QueryProgressView view_;
    QStringList& shown_;
};

QString PageText(MainFrmView& view, const QString& script) {
    return PageValue(view, script).toString();
}

class QueryViewGuiTest : public DemoCatalogTest {};

// The demo's search page in both languages: opened by the QUERY action, its field lists
// filled, a query whose form asks for a result page, the result page filled, the list opened
// from it, and Back to the form, which comes back as it was filled.
TEST_F(QueryViewGuiTest, DemoQueryViewResultPageAndRestore) {
    KxRegSvr::Database& db = **registry.Databases().Item(QStringLiteral("DEMO"));
    (*db.QueryForms.Item(QStringLiteral("SIMPLE")))->ResultPageOnly = true;

    MainFrmView view(globals, MainWindowParts::Maker());
    MainFrm& frm = view.Logic();
    QStringList searches;
    globals.NewQueryProgressDialog = [&]() -> std::unique_ptr<QueryProgressDialog> {
        return std::make_unique<NotedProgress>(&view, searches);
    };
    ListOpeners openers(frm);
    frm.SetOpeners(&openers);
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    const auto shown = [&](const QString& end) {
        return WaitFor([&] {
            return view.Pane().url().toLocalFile().endsWith(end) && !view.Pane().Busy() &&
                   PageText(view, QStringLiteral("document.readyState")) == u"complete";
        });
    };

    for (const QString& language : {QStringLiteral("IT"), QStringLiteral("EN")}) {
        SCOPED_TRACE(language.toStdString());
        const QString folder = QStringLiteral("pages/") + language.toLower() + u'/';
        registry.User().LanguageCode = language;
        ActionRecord query;
        query.Action = ActionNo::Query;
        query.ActionArg = QStringLiteral("SIMPLE");
        bool stop = false;
        ASSERT_FALSE(frm.Configure(query, false, 0, stop))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(shown(folder + QStringLiteral("query.htm")));
        EXPECT_EQ(qlcModule::StackTop(frm.Stack())->Action, ActionNo::Query);

        // The page's completion: every row's list gets the seven fields, each row its own.
        ASSERT_TRUE(WaitFor([&] {
            return PageText(view, "String(document.getElementsByName('FD03')[0].options.length)") ==
                   u"7";
        }));
        EXPECT_EQ(PageField(view, "FD01"), "TITOLO");
        EXPECT_EQ(PageField(view, "FD02"), "AUTORE");
        EXPECT_EQ(PageField(view, "FD03"), "SOGGETTO");
        EXPECT_EQ(PageText(view, "document.getElementsByName('FD02')[0].options[1].text"),
                  language == u"IT" ? "Autore" : "Author");

        // Authors beginning with "A"; the form asks for its result page.
        PageText(view, "document.getElementsByName('FV02')[0].value='A'");
        const qsizetype searched = searches.size();
        ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0);
        ASSERT_TRUE(shown(folder + QStringLiteral("qryres.htm")))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(WaitFor([&] {
            return PageText(view, "document.body.innerHTML")
                .contains(language == u"IT" ? QStringLiteral("Autore") : QStringLiteral("Author"));
        }));
        const QString body = PageText(view, "document.body.innerText");
        EXPECT_FALSE(body.contains(QStringLiteral("$$DVQ@")));
        EXPECT_EQ(PageField(view, "QRYRES"), "RECORDLIST");
        // The search ran under the session's progress dialog.
        ASSERT_EQ(searches.size(), searched + 1);
        EXPECT_EQ(searches.back(), u"Ricerca|Interrompi");

        // OPEN: the list of the query's hits.
        const qsizetype before = openers.lists.size();
        ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0);
        ASSERT_TRUE(WaitFor([&] { return openers.lists.size() == before + 1; }));
        EXPECT_EQ(openers.lists.back().first, "RECORDLIST");
        EXPECT_GT(openers.lists.back().second, 0);
        EXPECT_EQ(qlcModule::StackTop(frm.Stack())->Action, ActionNo::BrowseInternal);

        // Back to the form: it comes back filled once the page has completed.
        ASSERT_FALSE(frm.Back()) << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(shown(folder + QStringLiteral("query.htm")));
        EXPECT_EQ(qlcModule::StackTop(frm.Stack())->Action, ActionNo::Query);
        ASSERT_TRUE(WaitFor([&] { return PageField(view, "FV02") == u"A"; }));
        EXPECT_EQ(PageField(view, "FD02"), "AUTORE");
        EXPECT_FALSE(frm.QueryRestorePending);
        EXPECT_TRUE(qlcModule::StackTop(frm.Stack())->QueryBackFile.isEmpty());
    }
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

}  // namespace
