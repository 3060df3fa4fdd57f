// The filter dialog of a browse list, driven through the X server as a reader drives it, opened
// by a click on the list's filter button and given the keyboard by the program alone: Enter as
// soon as the dialog shows, or "Applica" clicked before a line is chosen, tells the reader that
// no filter is chosen and leaves the dialog up; a line clicked, then "Applica", filters the list
// with that line's filter, and so does the line chosen with the keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "XServerInput.h"
#include "client/app/MainWindowParts.h"
#include "client/database/qlcBrowse.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/rtx/Bloom.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/ButtonDef.h"
#include "platform/session/Database.h"
#include "platform/session/FilterDef.h"
#include "platform/ui/widgets/KeyboardOnShow.h"

namespace {

class FiltersDialogGuiTest : public DemoWindowTest {
protected:
    // Defines filter `name` over the set of the AUTHORS keys that `keep` chooses, offered by the
    // AUTHORS list.
    void AddFilter(const QString& name, const std::function<bool(qint32 i)>& keep,
                   KxRtxOle::Bloom& chosen) {
        qlcBrowse& list = Top()->Browse();
        chosen = KxRtxOle::Bloom(list.BloSet.Size());
        qint32 i = 0;
        for (qint32 n = list.BloSet.NextMember(0); n > 0; n = list.BloSet.NextMember(n), ++i) {
            if (keep(i)) {
                ASSERT_FALSE(chosen.SetMember(n, true));
            }
        }
        const QString file = temp.filePath(name + QStringLiteral(".SET"));
        ASSERT_FALSE(chosen.SaveFile(file));
        KxRegSvr::Database& database = **registry.Databases().Item(QStringLiteral("DEMO"));
        auto filter = std::make_shared<KxRegSvr::FilterDef>();
        filter->Name = name;
        filter->FileName = file;
        ASSERT_FALSE(database.Filters.Add(filter, name));
        auto entry = std::make_shared<KxRegSvr::FilterDef>();
        entry->Name = name;
        ASSERT_FALSE((*database.Browses.Item(QStringLiteral("AUTHORS")))->Filters.Add(entry));
    }
    // The AUTHORS list, opened again with filters PRIMI (its first ten keys) and TERZI (every
    // third) on a button of its toolbar, as a registry's list with filters has them; `filter`
    // gets that button once the X server shows it.
    void OpenListWithFilters(XServerInput& x, KxRtxOle::Bloom& firstTen,
                             KxRtxOle::Bloom& everyThird, QToolButton*& filter) {
        ActionRecord rec;
        rec.Action = ActionNo::Browse;
        rec.ActionArg = QStringLiteral("AUTHORS");
        bool stop = false;
        ASSERT_FALSE(Frm().Configure(rec, false, 0, stop))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(WaitFor([&] { return Top()->Browse().KeyList.Count() > 5; }));
        ASSERT_NO_FATAL_FAILURE(AddFilter(
            QStringLiteral("PRIMI"), [](qint32 i) { return i < 10; }, firstTen));
        ASSERT_NO_FATAL_FAILURE(AddFilter(
            QStringLiteral("TERZI"), [](qint32 i) { return i % 3 == 0; }, everyThird));
        KxRegSvr::Database& database = **registry.Databases().Item(QStringLiteral("DEMO"));
        auto filterButton = std::make_shared<KxRegSvr::ButtonDef>();
        filterButton->Code = QStringLiteral("FILTER");
        ASSERT_FALSE(
            (*database.Browses.Item(QStringLiteral("AUTHORS")))->Buttons.Add(filterButton));
        const qint32 below = qlcModule::StackLevel(Frm().Stack());
        ASSERT_FALSE(Frm().Configure(rec, false, 0, stop))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(WaitFor([&] {
            return qlcModule::StackLevel(Frm().Stack()) > below &&
                   Top()->Browse().KeyList.Count() > 5;
        }));
        ASSERT_TRUE(WaitFor([&] {
            for (QAction* action : view->MainToolbar().actions()) {
                if (action->objectName() == u"FILTER")
                    filter =
                        qobject_cast<QToolButton*>(view->MainToolbar().widgetForAction(action));
            }
            return filter != nullptr && filter->isVisible() && filter->isEnabled() &&
                   x.OnScreen(view->window()->winId());
        }));
        // As the program does: each dialog takes the keyboard as the X server shows it.
        KeyboardOnShow::Install();
    }
    // The middle of `widget` on the screen.
    static QPoint Middle(const QWidget& widget) {
        return widget.mapToGlobal(widget.rect().center());
    }
};

TEST_F(FiltersDialogGuiTest, NothingChosenIsToldAndALineClickedIsApplied) {
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "the reader's keys and clicks need an X server";
    KxRtxOle::Bloom firstTen;
    KxRtxOle::Bloom everyThird;
    QToolButton* filter = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenListWithFilters(x, firstTen, everyThird, filter));

    const QString none = QStringLiteral("Nessun filtro selezionato");
    QStringList steps;
    bool walked = false;
    QTimer reader;
    reader.setInterval(20);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        // Once the X server shows the dialog, as the reader sees it.
        const auto dialog = QPointer<QWidget>(QApplication::activeModalWidget());
        if (walked || dialog == nullptr || !dialog->isVisible() ||
            dialog->objectName() != u"FiltersFrm" || !x.OnScreen(dialog->internalWinId()))
            return;
        walked = true;
        reader.stop();
        const auto up = [&] { return dialog != nullptr && dialog->isVisible(); };
        auto* lines = dialog->findChild<QListWidget*>(QStringLiteral("List1"));
        QPushButton* apply = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text().remove(u'&') == u"Applica")
                apply = button;
        }
        if (lines == nullptr || apply == nullptr || lines->count() != 2) {
            steps.append(QStringLiteral("no list or no Applica"));
            dialog->close();
            return;
        }
        // Enter at once: nothing is chosen, whatever line the focus stands on.
        x.Key("Return");
        WaitFor([&] { return shown.size() >= 1 || !up(); });
        steps.append(
            QStringLiteral("Enter: %1 %2")
                .arg(shown.join(u'|'), up() ? QStringLiteral("up") : QStringLiteral("gone")));
        // "Applica" clicked without a choice.
        x.MoveTo(Middle(*apply));
        x.Click();
        WaitFor([&] { return shown.size() >= 2 || !up(); });
        steps.append(
            QStringLiteral("Applica: %1 %2")
                .arg(shown.join(u'|'), up() ? QStringLiteral("up") : QStringLiteral("gone")));
        // The second line clicked, then "Applica".
        x.MoveTo(lines->viewport()->mapToGlobal(lines->visualItemRect(lines->item(1)).center()));
        x.Click();
        WaitFor([&] { return !lines->selectedItems().isEmpty(); });
        x.MoveTo(Middle(*apply));
        x.Click();
        if (!WaitFor([&] { return !up(); }) && dialog != nullptr)
            dialog->close();
    });
    reader.start();
    x.ClickAt(filter->mapToGlobal(filter->rect().center()));
    ASSERT_TRUE(
        WaitFor([&] { return walked && QApplication::activeModalWidget() == nullptr; }, 60000))
        << (walked ? "the dialog stayed" : "no filter dialog on the screen");
    ASSERT_EQ(steps.size(), 2) << steps.join(u'\n').toStdString();
    EXPECT_EQ(steps.at(0), QStringLiteral("Enter: %1 up").arg(none));
    EXPECT_EQ(steps.at(1), QStringLiteral("Applica: %1|%1 up").arg(none));
    ASSERT_TRUE(WaitFor([&] { return Top()->Action == ActionNo::BrowseInternal; }))
        << shown.join(u'|').toStdString();
    EXPECT_EQ(Top()->Browse().BloSet, everyThird);
    EXPECT_EQ(Top()->Browse().Keys, everyThird.Count());
}

// The dialog by keys alone, ten a second: Enter at once tells that nothing is chosen, and the
// first Down chooses the first line (not the line after the one the focus stood on unchosen),
// whose filter Enter then applies.
TEST_F(FiltersDialogGuiTest, TheFirstDownChoosesTheFirstLine) {
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "the reader's keys and clicks need an X server";
    KxRtxOle::Bloom firstTen;
    KxRtxOle::Bloom everyThird;
    QToolButton* filter = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenListWithFilters(x, firstTen, everyThird, filter));

    QStringList keys = {QStringLiteral("Return"), QStringLiteral("Down"), QStringLiteral("Return")};
    bool walked = false;
    QTimer reader;
    reader.setInterval(20);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        // Once the X server shows the dialog, as the reader sees it; then a key each tenth of
        // a second.
        const auto dialog = QPointer<QWidget>(QApplication::activeModalWidget());
        if (!walked &&
            (dialog == nullptr || !dialog->isVisible() || dialog->objectName() != u"FiltersFrm" ||
             !x.OnScreen(dialog->internalWinId())))
            return;
        if (!walked) {
            walked = true;
            reader.setInterval(100);
        }
        if (keys.isEmpty()) {
            reader.stop();
            return;
        }
        x.Key(keys.takeFirst().toLatin1().constData());
    });
    reader.start();
    x.ClickAt(filter->mapToGlobal(filter->rect().center()));
    ASSERT_TRUE(WaitFor(
        [&] { return walked && keys.isEmpty() && QApplication::activeModalWidget() == nullptr; },
        60000))
        << (walked ? "the dialog stayed" : "no filter dialog on the screen");
    EXPECT_EQ(shown, QStringList{QStringLiteral("Nessun filtro selezionato")});
    ASSERT_TRUE(WaitFor([&] { return Top()->Action == ActionNo::BrowseInternal; }))
        << shown.join(u'|').toStdString();
    EXPECT_EQ(Top()->Browse().BloSet, firstTen);
    EXPECT_EQ(Top()->Browse().Keys, firstTen.Count());
}

}  // namespace
