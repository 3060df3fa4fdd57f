#include <gtest/gtest.h>

#include <QJsonObject>

#include "client/navigation/qcliStack.h"
#include "mainwindow_gui/PaneDriver.h"

namespace {

// Numbers a page hands the program are checked before any arithmetic on them: a hostile page can
// neither end the program nor make it ask for memory; a call that fails on them is shown to the
// reader as any failure of a page's call is.
class PageNumbersGuiTest : public DemoWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWindowTest::SetUp());
        if (IsSkipped())
            return;
        // The demo's query page: one of the program's own pages, which reach the page bridge.
        QSignalSpy loaded(&view->Pane(), &WebEnginePane::PageLoaded);
        ASSERT_NO_FATAL_FAILURE(OpenQueryForm(QStringLiteral("SIMPLE")));
        ASSERT_TRUE(Top() != nullptr && Top()->Action == ActionNo::Query);
        ASSERT_TRUE(WaitFor([&] { return !loaded.isEmpty() && !view->Pane().Busy(); }));
        shown.clear();
    }
};

// Each call is answered with its failure, which the reader is shown; the program carries on.
const char* const kHugeIndexes = R"JS(
(async function () {
  const out = {};
  const step = async function (name, call) {
    try { out[name] = (await call()).result; } catch (e) { out[name] = 'refused'; }
  };
  const c = await QRove.create('QRove.qClient');
  await c.PopupCreate('M');
  await c.PopupAppend('M', 'a', 'a', '');
  await step('select', () => c.PopupSelect('M', 2147483647));
  await step('selectLast', () => c.PopupSelect('M', 2147483646));
  await step('value', () => c.PopupItemValue('M', 2147483647));
  await step('caption', () => c.PopupItemCaption('M', -2147483648));
  await step('item', () => c.PopupItem('M', 2147483647, '', ''));
  await step('show', () => c.PopupShow('M', 'x'));
  await step('first', () => c.PopupItemValue('M', 0));
  window.__bridge = JSON.stringify(out);
})().catch(function (e) { window.__bridge = JSON.stringify({ error: String(e.message || e) }); });
)JS";

TEST_F(PageNumbersGuiTest, HugeIndexesFromAPageFailAreShownAndTheProgramGoesOn) {
    QStringList errors;
    KxRtxOle::Utility::SetMessageBoxHandler([&errors](const QString& text, qint32, const QString&) {
        errors.append(text);
        return 1;
    });
    const QJsonObject answer = RunInPage(*view, QString::fromLatin1(kHugeIndexes));
    ASSERT_FALSE(answer.contains(QStringLiteral("error")))
        << answer.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(answer.value(QStringLiteral("select")), QJsonValue(true));
    EXPECT_EQ(answer.value(QStringLiteral("selectLast")), QJsonValue(true));
    EXPECT_EQ(answer.value(QStringLiteral("value")), QJsonValue(QString()));
    EXPECT_EQ(answer.value(QStringLiteral("caption")), QJsonValue(QString()));
    EXPECT_EQ(answer.value(QStringLiteral("item")), QJsonValue(true));
    EXPECT_EQ(answer.value(QStringLiteral("show")), QJsonValue(true));
    // The list is whole and still answers.
    EXPECT_EQ(answer.value(QStringLiteral("first")), QJsonValue(QStringLiteral("a")));
    // An error box for the failed calls, saying why and naming the call (the second refused
    // select repeats the first's error and adds no box of its own).
    const QStringList members{QStringLiteral("PopupSelect"), QStringLiteral("PopupItemValue"),
                              QStringLiteral("PopupItemCaption"), QStringLiteral("PopupItem"),
                              QStringLiteral("PopupShow")};
    ASSERT_EQ(errors.size(), members.size()) << errors.join(u'|').toStdString();
    for (qsizetype i = 0; i < members.size(); ++i) {
        EXPECT_TRUE(errors.at(i).endsWith(QStringLiteral("S=qClient.") + members.at(i)))
            << errors.at(i).toStdString();
        EXPECT_TRUE(errors.at(i).contains(i < 4 ? QStringLiteral("Indice")
                                                : QStringLiteral("Tipo non corrispondente")))
            << errors.at(i).toStdString();
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_EQ(Top()->Action, ActionNo::Query) << "the reader stays on the query page";
}

TEST_F(PageNumbersGuiTest, AQueryStringNamingARowPastAnyPageIsASyntaxError) {
    for (const char* text : {"SIMPLE&FV2000000000=x", "SIMPLE&FV2147483000=x", "SIMPLE&FV2000000=x",
                             "SIMPLE&BL1000=AND&FV01=x"}) {
        SCOPED_TRACE(text);
        ActionRecord query;
        query.ActionArg = QString::fromLatin1(text);
        EXPECT_TRUE(Frm().QueryExecute(query, false));
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000);
        KxRtxOle::Utility::ErrorClear();
        EXPECT_EQ(Top()->Action, ActionNo::Query);
    }
}

}  // namespace
