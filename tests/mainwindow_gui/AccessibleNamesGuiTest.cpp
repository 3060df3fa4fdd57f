#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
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
                      [](const QString&) {});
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
