#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <optional>

#include "platform/ui/widgets/NothingChosen.h"

namespace {

// The kinds of list the dialogs open with nothing chosen: a list of one choice (filters,
// administration, print steps) and a table that may choose several (saved sets).
std::unique_ptr<QAbstractItemView> listOf(bool table, int lines) {
    if (table) {
        auto tree = std::make_unique<QTreeWidget>();
        tree->setRootIsDecorated(false);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (int i = 0; i < lines; ++i)
            tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Insieme %1").arg(i)}));
        return tree;
    }
    auto list = std::make_unique<QListWidget>();
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < lines; ++i)
        list->addItem(QStringLiteral("Riga %1").arg(i));
    return list;
}

}  // namespace

// Each moving key, the first the reader types in a list that shows nothing chosen, chooses one
// line: the one it moves to, also when the focus already stood there (Home on the first line,
// End in a list of one), and Down or Up the line of the focus.
TEST(NothingChosenTest, EachMovingKeyChoosesALine) {
    const struct {
        Qt::Key key;
        const char* name;
        // The line chosen, from the end when negative; none: the one the list itself moves to
        // from the first line, the key moving it once.
        std::optional<int> line;
    } keys[] = {
        {Qt::Key_Home, "Home", 0},   {Qt::Key_End, "End", -1},
        {Qt::Key_PageUp, "PgUp", 0}, {Qt::Key_PageDown, "PgDown", std::nullopt},
        {Qt::Key_Down, "Down", 0},   {Qt::Key_Up, "Up", 0},
    };
    for (const bool table : {false, true}) {
        for (const int lines : {1, 2, 40}) {
            // As the dialog opens it (no line current), and as the toolkit leaves it once the
            // list has the focus (the first line current, unchosen).
            for (const bool focusOnFirst : {false, true}) {
                for (const auto& k : keys) {
                    SCOPED_TRACE(testing::Message()
                                 << (table ? "table" : "list") << ", " << lines << " lines, "
                                 << (focusOnFirst ? "focus on the first" : "no focus line") << ", "
                                 << k.name);
                    const std::unique_ptr<QAbstractItemView> view = listOf(table, lines);
                    new NothingChosen(*view);
                    view->resize(200, 120);
                    view->show();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
                    view->clearSelection();
                    view->setCurrentIndex(QModelIndex());
                    if (focusOnFirst)
                        view->selectionModel()->setCurrentIndex(view->model()->index(0, 0),
                                                                QItemSelectionModel::NoUpdate);
                    ASSERT_FALSE(view->selectionModel()->hasSelection());
                    QTest::keyClick(view.get(), k.key);
                    const QModelIndexList chosen = view->selectionModel()->selectedRows();
                    ASSERT_EQ(chosen.size(), 1);
                    EXPECT_EQ(chosen.first(), view->currentIndex());
                    if (k.line.has_value()) {
                        EXPECT_EQ(chosen.first().row(), *k.line < 0 ? lines + *k.line : *k.line);
                    } else {
                        const std::unique_ptr<QAbstractItemView> twin = listOf(table, lines);
                        twin->resize(view->size());
                        twin->show();
                        ASSERT_TRUE(QTest::qWaitForWindowExposed(twin.get()));
                        twin->setCurrentIndex(twin->model()->index(0, 0));
                        QTest::keyClick(twin.get(), k.key);
                        EXPECT_EQ(chosen.first().row(), twin->currentIndex().row());
                    }
                }
            }
        }
    }
}

// Space in a list with tick boxes and nothing chosen chooses the line of the focus (the first
// when none) and ticks it once, also in a list that ticks the line it chooses (the print
// wizard's), where the list's own Space would turn the tick back; with a line chosen, Space turns
// that line's tick as the list does.
TEST(NothingChosenTest, SpaceTicksTheLineItChooses) {
    for (const bool ticksTheChosen : {false, true}) {
        for (const bool focusOnSecond : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (ticksTheChosen ? "ticks the chosen line" : "ticks by Space only")
                         << ", " << (focusOnSecond ? "focus on the second" : "no focus line"));
            QListWidget list;
            list.setSelectionMode(QAbstractItemView::SingleSelection);
            for (int i = 0; i < 3; ++i) {
                auto* item = new QListWidgetItem(QStringLiteral("Formato %1").arg(i), &list);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
            if (ticksTheChosen) {
                QObject::connect(&list, &QListWidget::itemSelectionChanged, &list, [&list] {
                    for (QListWidgetItem* chosen : list.selectedItems())
                        chosen->setCheckState(Qt::Checked);
                });
            }
            NothingChosen::On(list);
            NothingChosen::On(list);
            list.resize(200, 120);
            list.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
            list.clearSelection();
            list.setCurrentIndex(QModelIndex());
            if (focusOnSecond)
                list.selectionModel()->setCurrentIndex(list.model()->index(1, 0),
                                                       QItemSelectionModel::NoUpdate);
            const int line = focusOnSecond ? 1 : 0;
            QTest::keyClick(&list, Qt::Key_Space);
            QString ticks;
            for (int i = 0; i < list.count(); ++i)
                ticks += list.item(i)->checkState() == Qt::Checked ? u'x' : u'.';
            EXPECT_EQ(ticks, focusOnSecond ? u".x." : u"x..");
            EXPECT_EQ(list.currentRow(), line);
            EXPECT_TRUE(list.item(line)->isSelected());
            // Chosen now: Space turns the tick as the list does.
            QTest::keyClick(&list, Qt::Key_Space);
            EXPECT_EQ(list.item(line)->checkState(), Qt::Unchecked);
        }
    }
}
