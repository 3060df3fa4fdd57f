#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "client/browselist/views/RowPicView.h"
#include "client/mainwindow/ToolbarModel.h"
#include "client/mainwindow/views/ToolbarFaces.h"
#include "client/mainwindow/views/ToolbarView.h"

namespace {

QString AccessibleName(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face != nullptr ? face->text(QAccessible::Name) : QStringLiteral("<none>");
}

}  // namespace

// A toolbar button shows its caption only as pixels of its face: a screen reader says the
// caption, without its hint and access-key marks, or the tool tip of a button without one.
TEST(AccessibleNamesGuiTest, ToolbarButtonsAreNamedByTheirCaptions) {
    EXPECT_EQ(ToolbarFaces::AccessibleName(QStringLiteral("&Cerca%%{SHIFT}F")),
              QStringLiteral("Cerca"));
    EXPECT_EQ(ToolbarFaces::AccessibleName(QStringLiteral("Copia && incolla")),
              QStringLiteral("Copia & incolla"));

    ToolbarModel model;
    ASSERT_FALSE(model.Append(QStringLiteral("FIND"), 0, QStringLiteral("find"), {}));
    ASSERT_FALSE(model.Append(QStringLiteral("BACK"), 0, QStringLiteral("back"), {}));
    model.At(2, {})->ToolTip = QStringLiteral("Indietro");
    QToolBar toolbar;
    ToolbarView::Fill(toolbar, model, {}, {{QStringLiteral("find"), QStringLiteral("Cerca")}},
                      [](const QString&, qint32) {});
    toolbar.show();
    QStringList names;
    for (QAction* action : toolbar.actions())
        names.append(AccessibleName(toolbar.widgetForAction(action)));
    EXPECT_EQ(names, (QStringList{QStringLiteral("Cerca"), QStringLiteral("Indietro")}));
}

// The browse list's rows are painted: its accessible list has one item for each line of text
// shown, which follows what is drawn, wiped and scrolled.
TEST(AccessibleNamesGuiTest, BrowseRowsAreReadAsListItems) {
    RowPicView view;
    view.resize(400, 120);
    view.show();
    qint16 width = 0;
    qint16 height = 0;
    view.TextCell(width, height);
    ASSERT_GT(height, 0);
    const qint32 x = view.Print(4, 0, QStringLiteral("0000032 Canti"));
    view.Print(x + 10, 0, QStringLiteral("(1998)"));
    view.Print(4, height, QStringLiteral("I promessi sposi"));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("0000032 Canti (1998)"));
    EXPECT_EQ(list->child(0)->role(), QAccessible::ListItem);
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("I promessi sposi"));
    EXPECT_EQ(list->indexOfChild(list->child(1)), 1);
    EXPECT_EQ(list->child(1)->parent(), list);

    // The first line wiped, the rest scrolled up into its place.
    view.FillBack(0, 0, 400, height);
    view.ScrollPixels(-height);
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("I promessi sposi"));
    EXPECT_TRUE(list->child(0)->rect().contains(view.mapToGlobal(QPoint(10, height / 2))));

    view.Clear();
    EXPECT_EQ(list->childCount(), 0);
}

// A record wrapped onto several lines is one item of the list, read whole; the lines outside
// any record stay items of their own, and a record drawn again wrapped otherwise replaces it.
TEST(AccessibleNamesGuiTest, ARecordOnSeveralLinesIsOneItem) {
    RowPicView view;
    view.resize(400, 160);
    view.show();
    qint16 width = 0;
    qint16 height = 0;
    view.TextCell(width, height);
    ASSERT_GT(height, 0);
    view.ItemAt(0, 2 * height);
    view.Print(4, 0, QStringLiteral("0000032 Calvino, Italo"));
    view.Print(4, height, QStringLiteral("Il barone rampante"));
    view.ItemAt(2 * height, height);
    view.Print(4, 2 * height, QStringLiteral("0000033 Le citta invisibili"));
    view.Print(4, 3 * height, QStringLiteral("fine"));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name),
              QStringLiteral("0000032 Calvino, Italo Il barone rampante"));
    EXPECT_EQ(list->child(0)->rect().height(), 2 * height);
    EXPECT_EQ(list->child(1)->text(QAccessible::Name),
              QStringLiteral("0000033 Le citta invisibili"));
    EXPECT_EQ(list->child(2)->text(QAccessible::Name), QStringLiteral("fine"));

    // Scrolled up by a line, the first record keeps its second line only.
    view.FillBack(0, 0, 400, height);
    view.ScrollPixels(-height);
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Il barone rampante"));

    // Drawn again on one line each: two items.
    view.Clear();
    view.ItemAt(0, height);
    view.Print(4, 0, QStringLiteral("0000032 Calvino, Italo Il barone rampante"));
    view.ItemAt(height, height);
    view.Print(4, height, QStringLiteral("0000033 Le citta invisibili"));
    EXPECT_EQ(list->childCount(), 2);
}

// A toolbar drawn again while a reader is on one of its buttons (the page that finishes loading
// loads the view's buttons again) keeps the reader on the same button.
TEST(AccessibleNamesGuiTest, ARebuiltToolbarKeepsTheFocusedButton) {
    ToolbarModel model;
    ASSERT_FALSE(model.Append(QStringLiteral("FIND"), 0, QStringLiteral("find"), {}));
    ASSERT_FALSE(model.Append(QStringLiteral("BACK"), 0, QStringLiteral("back"), {}));
    ASSERT_FALSE(model.Append(QStringLiteral("OPEN"), 0, QStringLiteral("open"), {}));
    QWidget window;
    auto* toolbar = new QToolBar(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 80);
    ToolbarView::Fill(*toolbar, model, {}, {}, [](const QString&, qint32) {});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto button = [&](const char* key) {
        return toolbar->findChild<QWidget*>(QStringLiteral("btn") + QLatin1String(key));
    };
    ASSERT_NE(button("BACK"), nullptr);
    button("BACK")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), button("BACK"));

    ToolbarView::Fill(*toolbar, model, {}, {}, [](const QString&, qint32) {});
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), QStringLiteral("btnBACK"));
    QAction* back = nullptr;
    for (QAction* action : toolbar->actions())
        back = action->objectName() == u"BACK" ? action : back;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(focused, toolbar->widgetForAction(back));

    // A button gone disabled in the new set does not hold the focus.
    model.Find(QStringLiteral("BACK"))->Enabled = false;
    ToolbarView::Fill(*toolbar, model, {}, {}, [](const QString&, qint32) {});
    for (QAction* action : toolbar->actions()) {
        if (action->objectName() == u"BACK") {
            EXPECT_NE(QApplication::focusWidget(), toolbar->widgetForAction(action));
        }
    }
}
