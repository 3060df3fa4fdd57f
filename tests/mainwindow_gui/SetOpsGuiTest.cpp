// The set-operations window on the demo: from a list of titles with keys checked, SETOPS opens
// it over the list's keys; the reader stores them under a name, reads a set file and stores it
// too, reloads the first set, takes the second away from it, and closes: the list then holds
// what remained, with nothing checked. A picture of the window goes to <build>/demo-run.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <deque>

#include "client/app/MainWindowParts.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/RowPicView.h"
#include "client/database/qlcBrowse.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/rtx/Bloom.h"

namespace {

class FailingBox final : public MessageDialog {
protected:
    qint32 Exec(Kind) override {
        ADD_FAILURE() << "message: " << Message.toStdString();
        return 1;
    }
};

// Runs steps one after the other from the event loop, also inside the modal windows' own
// loops: each step is tried again until it says it is done.
class StepDriver final {
public:
    explicit StepDriver(std::deque<std::function<bool()>> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            while (!steps_.empty() && steps_.front()())
                steps_.pop_front();
            if (steps_.empty())
                timer_.stop();
        });
        timer_.start(30);
    }
    bool Done() const { return steps_.empty(); }

private:
    std::deque<std::function<bool()>> steps_;
    QTimer timer_;
};

QWidget* Modal(const char* name) {
    QWidget* w = QApplication::activeModalWidget();
    return w != nullptr && w->objectName() == QLatin1String(name) && w->isVisible() ? w : nullptr;
}

class SetOpsGuiTest : public DemoCatalogTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoCatalogTest::SetUp());
        if (IsSkipped())
            return;
        if (!QFile::exists(QStringLiteral(QR_DEMO_FILTERS_DB)))
            GTEST_SKIP() << "no demo saved-sets database";
        // The base folder: the demo's empty saved-sets database in its "FILTERS" folder.
        globals.LocalPath = base.path() + u'/';
        globals.FilterPath = base.path() + QStringLiteral("/FILTERS");
        ASSERT_TRUE(QDir().mkpath(base.path() + QStringLiteral("/FILTERS")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QR_DEMO_FILTERS_DB),
                                base.path() + QStringLiteral("/FILTERS/Filters.qfa")));
        globals.NewMessageDialog = [] { return std::make_unique<FailingBox>(); };
        view = std::make_unique<MainFrmView>(globals, MainWindowParts::Maker());
        ASSERT_NO_FATAL_FAILURE(ShowAndStart(*view, QSize(800, 600)));
    }
    void TearDown() override {
        view.reset();
        KxRtxOle::Utility::SetMessageBoxHandler({});
    }

    MainFrm& Frm() { return view->Logic(); }
    qlcBrowse& List() { return qlcModule::StackTop(Frm().Stack())->Browse(); }

    QTemporaryDir base;
    std::unique_ptr<MainFrmView> view;
};

TEST_F(SetOpsGuiTest, StoreCombineAndTakeBack) {
    ActionRecord rec;
    rec.Action = ActionNo::Browse;
    rec.ActionArg = QStringLiteral("TITLES");
    bool stop = false;
    ASSERT_FALSE(Frm().Configure(rec, false, 0, stop))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(WaitFor([&] {
        return MainWindowParts::Of(*view).BrowseList().Rows().isVisible() &&
               List().KeyList.Count() > 5;
    }));
    // The layout's own redraw has run.
    WaitFor([] { return false; }, 100);
    const KxRtxOle::Bloom all = List().BloSet;
    const qint32 n = all.Count();
    ASSERT_GT(n, 5);
    List().SetChecked(all.MemberAt(1), true);
    List().SetChecked(all.MemberAt(4), true);
    // A set file of three of the titles, as an earlier export would have left it.
    KxRtxOle::Bloom three(all.Size());
    for (const qint32 rank : {2, 3, 5})
        ASSERT_FALSE(three.SetMember(all.MemberAt(rank), true));
    const QString setFile = base.path() + QStringLiteral("/FILTERS/tre");
    ASSERT_TRUE(QDir().mkpath(base.path() + QStringLiteral("/FILTERS")));
    ASSERT_FALSE(three.SaveFile(setFile));

    QWidget* window = nullptr;
    const auto label = [&](const char* name) {
        return window->findChild<QLabel*>(QLatin1String(name))->text();
    };
    const auto sets = [&] { return window->findChild<QTreeWidget*>(QStringLiteral("lvwSets")); };
    // Presses a toolbar button once the window is back on top; the press runs from the event
    // loop, as a click does, since it may open a dialog of its own.
    const auto press = [&](const char* key) {
        return [&window, key] {
            if (Modal("SetopsFrm") == nullptr)
                return false;
            QAction* action = window->findChild<QAction*>(QLatin1String(key));
            EXPECT_NE(action, nullptr) << key;
            if (action != nullptr)
                QTimer::singleShot(0, action, &QAction::trigger);
            return true;
        };
    };
    const auto name = [](QString text, QString desc) {
        return [text, desc] {
            QWidget* dialog = Modal("SetSaveFrm");
            if (dialog == nullptr)
                return false;
            dialog->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(text);
            dialog->findChild<QLineEdit*>(QStringLiteral("txtDesc"))->setText(desc);
            QTimer::singleShot(0, dialog->findChild<QAbstractButton*>(QStringLiteral("Command1_0")),
                               &QAbstractButton::click);
            return true;
        };
    };
    const auto select = [&](const QString& entry) {
        return [&, entry] {
            if (Modal("SetopsFrm") == nullptr)
                return false;
            sets()->clearSelection();
            const QList<QTreeWidgetItem*> found = sets()->findItems(entry, Qt::MatchExactly, 0);
            EXPECT_EQ(found.size(), 1) << entry.toStdString();
            for (QTreeWidgetItem* item : found)
                item->setSelected(true);
            return true;
        };
    };
    const auto until = [](std::function<bool()> done) { return done; };
    QString opened;
    StepDriver driver({
        until([&] {
            window = Modal("SetopsFrm");
            if (window == nullptr)
                return false;
            opened = label("lblSetName") + u'|' + label("lblSetSize");
            // The main window changes size under the window: the flushed list waits.
            view->resize(820, 620);
            return true;
        }),
        until([&, ticks = 0]() mutable { return ++ticks > 5; }),
        press("SAVE"),
        name(QStringLiteral("Tutti i titoli"), QStringLiteral("la lista intera")),
        until([&] { return Modal("SetopsFrm") && sets()->topLevelItemCount() == 1; }),
        press("IMPORT"),
        name(setFile, {}),
        until([&] { return Modal("SetopsFrm") && label("lblSetSize") == u"3"; }),
        press("SAVE"),
        name(QStringLiteral("Tre titoli"), QStringLiteral("da file")),
        until([&] { return Modal("SetopsFrm") && sets()->topLevelItemCount() == 2; }),
        select(QStringLiteral("Tutti i titoli")),
        press("OPEN"),
        until([&] { return label("lblSetSize") == QString::number(n); }),
        select(QStringLiteral("Tre titoli")),
        press("EXCL"),
        until([&] {
            if (label("lblSetSize") != QString::number(n - 3))
                return false;
            const QString folder = QStringLiteral(QR_DEMO_RUN_DIR);
            QDir().mkpath(folder);
            EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/setops.png")));
            return true;
        }),
        press("CLOSE"),
    });
    // Whatever happens, no window stays up to hold the test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        while (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    guard.start(60000);
    EXPECT_EQ(Frm().ExecuteCmd(QStringLiteral("SETOPS"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(opened,
              QStringLiteral("Insieme originale ottenuto dalla ricerca|") + QString::number(n));
    // The list took the set back, with nothing checked.
    EXPECT_EQ(List().Keys, n - 3);
    EXPECT_EQ(List().SelectedItems, 0);
    for (const qint32 rank : {2, 3, 5})
        EXPECT_FALSE(List().BloSet.IsMember(all.MemberAt(rank)));
    EXPECT_TRUE(List().BloSet.IsMember(all.MemberAt(1)));
}

}  // namespace
