#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <QScrollBar>
#include "client/app/MainWindowParts.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/cBrowseKey.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/DvInput.h"
#include "client/browselist/views/RowPicView.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/rtx/UtilityText.h"

namespace {

constexpr char16_t kStyleMark = 1;

// The list's rows drawn afresh into a picture of the same size and font: every row of every key
// of the page at its place, its style codes applied.
QImage FreshPage(const RowPicImage& shown, const qlcBrowse& list) {
    RowPicImage fresh;
    fresh.Resize(shown.Image().width(), shown.Image().height());
    fresh.SetInnerHeight(shown.InnerHeight());
    KxRegSvr::FontDef face;
    face.Name = shown.Font().family();
    fresh.SetFont(face);
    fresh.SetFontSize(shown.FontSize());
    qint32 style = 0;
    for (const auto& key : list.KeyList) {
        for (qint32 r = 1; r <= key->Rows; ++r) {
            const qint32 row = key->TopRow + r - 1;
            const QStringList parts = key->TextAt(r).split(QChar(kStyleMark));
            qint32 x = list.RowLeftMargin;
            for (qsizetype i = 0; i < parts.size(); ++i) {
                QString part = parts.at(i);
                if (i > 0 && !part.isEmpty()) {
                    style ^= part.at(0).unicode();
                    part.remove(0, 1);
                    fresh.SetStyle(style & 15);
                }
                if (row >= 0 && row < list.ListRows && !part.isEmpty())
                    x = fresh.Print(x, row * list.CharHeight, part);
            }
        }
    }
    return fresh.Image();
}

// The text columns of the rows shown and drawn afresh are the same, pixel for pixel, and hold
// text.
bool SameText(const RowPicImage& shown, const qlcBrowse& list) {
    const QRect text(list.RowLeftMargin, 0, shown.Image().width() - list.RowLeftMargin,
                     list.ListRows * list.CharHeight);
    const QImage drawn = shown.Image().copy(text);
    bool ink = false;
    for (int y = 0; y < drawn.height() && !ink; ++y) {
        for (int x = 0; x < drawn.width() && !ink; ++x)
            ink = drawn.pixel(x, y) != QColor(Qt::white).rgb();
    }
    return ink && drawn == FreshPage(shown, list).copy(text);
}

// The page's keys follow one another in the key set, and each key's first row begins its text.
void ExpectKeysInOrder(const qlcContext& context, qlcBrowse& list) {
    ASSERT_GT(list.KeyList.Count(), 0);
    qint32 expected = (*list.KeyList.Item(1))->KeyNo;
    for (const auto& key : list.KeyList) {
        EXPECT_EQ(key->KeyNo, expected);
        expected = list.NextItem(expected);
        QString text;
        qint32 occs = 0;
        qint32 keyNo = key->KeyNo;
        ASSERT_EQ(qlcModule::BrowseKeyLoad(context, list, keyNo, 0, text, occs), 0);
        ASSERT_GE(key->Rows, 2);
        QString first = key->TextAt(1);
        EXPECT_TRUE(text.startsWith(first.trimmed().left(8))) << text.toStdString();
        // The count agrees in number with the key's records.
        EXPECT_EQ(key->TextAt(key->Rows),
                  QStringLiteral("[%1 %2]").arg(occs).arg(occs == 1 ? QStringLiteral("notizia")
                                                                    : QStringLiteral("notizie")));
    }
}

}  // namespace

class BrowseViewGuiTest : public DemoCatalogTest {};

// The reader opens the demo's title index from the home page, pages down, steps by rows down and
// up, and closes the list; after each move the drawn rows are the page's keys.
TEST_F(BrowseViewGuiTest, DemoTitlesPageAndRowSteps) {
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    MainFrm& frm = view.Logic();
    ASSERT_TRUE(WaitFor([&] { return view.Pane().url().toLocalFile().endsWith("home.htm"); }));

    ClickInPage(view, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
    const auto top = [&] { return qlcModule::StackTop(frm.Stack()); };
    ASSERT_TRUE(WaitFor([&] {
        return top()->Action == ActionNo::Browse &&
               MainWindowParts::Of(view).BrowseList().Rows().isVisible();
    }));
    // The layout's own redraw has run.
    WaitFor([] { return false; }, 100);
    qlcBrowse& list = top()->Browse();
    const RowPicImage& shown = MainWindowParts::Of(view).BrowseList().Rows().Picture();
    EXPECT_FALSE(view.Pane().isVisible());
    EXPECT_EQ(list.CurrRow, 1);
    EXPECT_EQ((*list.KeyList.Item(1))->KeyNo, list.NextItem(0));
    EXPECT_GT(list.ListRows, 5);
    EXPECT_EQ(view.ScrollBar().maximum(), list.Keys);
    EXPECT_EQ(MainWindowParts::Of(view).BrowseList().InputBox().Caption(), u"Cerca la voce:");
    const QString panel = view.findChild<QLabel*>(QStringLiteral("Panel2"))->text();
    EXPECT_EQ(panel, QStringLiteral("Voci: %1 - Selezionate: 0").arg(list.Keys));
    ExpectKeysInOrder(frm.CatalogContext(), list);
    EXPECT_TRUE(SameText(shown, list));

    const qint32 lastOfPage = (*list.KeyList.Item(list.KeyList.Count()))->KeyNo;
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("PGDOWN"), {}, false), 0);
    EXPECT_EQ((*list.KeyList.Item(1))->KeyNo, lastOfPage);
    ExpectKeysInOrder(frm.CatalogContext(), list);
    EXPECT_TRUE(SameText(shown, list));

    // Row steps move the pixels and draw only the row that comes in.
    for (const char* step : {"ROWDOWN", "ROWDOWN", "ROWDOWN", "ROWUP", "ROWUP"}) {
        ASSERT_EQ(frm.ExecuteCmd(QString::fromLatin1(step), {}, false), 0) << step;
        ExpectKeysInOrder(frm.CatalogContext(), list);
        EXPECT_TRUE(SameText(shown, list)) << step;
    }
    // The window shows what was drawn.
    QApplication::processEvents();
    const QImage grabbed =
        MainWindowParts::Of(view).BrowseList().Rows().grab().toImage().convertToFormat(
            QImage::Format_RGB32);
    const QRect text(list.RowLeftMargin, 0, 200, list.ListRows * list.CharHeight);
    EXPECT_EQ(grabbed.copy(text), shown.Image().copy(text));

    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("TOP"), {}, false), 0);
    EXPECT_EQ((*list.KeyList.Item(1))->KeyNo, list.NextItem(0));
    EXPECT_TRUE(SameText(shown, list));

    // The mouse: a click on a check box checks its key, a Shift-click on a later one checks the
    // keys between.
    RowPicView& rows = MainWindowParts::Of(view).BrowseList().Rows();
    const auto box = [&](qint32 item) {
        const cBrowseKey& key = **list.KeyList.Item(item);
        return QPoint(list.CheckRectLeft() + 8, key.TopRow * list.CharHeight + 8);
    };
    const auto clickBox = [&](qint32 item, Qt::KeyboardModifiers modifiers) {
        MoveMouse(&rows, box(item));
        QTest::mouseClick(&rows, Qt::LeftButton, modifiers, box(item));
    };
    const qint32 first = (*list.KeyList.Item(1))->KeyNo;
    clickBox(2, Qt::NoModifier);
    EXPECT_TRUE(list.Checked(list.NextItem(first)));
    EXPECT_EQ(list.SelectedItems, 1);
    clickBox(1, Qt::ShiftModifier);
    clickBox(4, Qt::ShiftModifier);
    EXPECT_EQ(list.SelectedItems, 4);
    for (qint32 item = 1; item <= 4; ++item)
        EXPECT_TRUE(list.Checked((*list.KeyList.Item(item))->KeyNo)) << item;
    EXPECT_FALSE(list.Checked((*list.KeyList.Item(5))->KeyNo));
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("Panel2"))->text(),
              QStringLiteral("Voci: %1 - Selezionate: 4").arg(list.Keys));
    EXPECT_TRUE(SameText(shown, list));
    // The checked box is drawn: the ticked icon differs from the empty one.
    const QImage ticked = shown.Image().copy(QRect(box(1) - QPoint(8, 8), QSize(18, 16)));
    const QImage empty = shown.Image().copy(QRect(box(5) - QPoint(8, 8), QSize(18, 16)));
    EXPECT_NE(ticked, empty);
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("UNSELECTALL"), {}, false), 0);
    EXPECT_EQ(list.SelectedItems, 0);
    EXPECT_EQ(shown.Image().copy(QRect(box(1) - QPoint(8, 8), QSize(18, 16))), empty);

    // CLOSE goes back to the home page and its pane.
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("CLOSE"), {}, false), 0);
    ASSERT_TRUE(WaitFor([&] { return view.Pane().isVisible(); }));
    EXPECT_FALSE(MainWindowParts::Of(view).BrowseList().Rows().isVisible());
    EXPECT_EQ(top()->Action, ActionNo::Menu);
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
