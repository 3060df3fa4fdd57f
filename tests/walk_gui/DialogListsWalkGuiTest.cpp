// A reader with only a keyboard at a terminal with no window manager, in every dialog with a list:
// the keys go through the X server as soon as the server shows each dialog, at a reader's pace,
// to wherever the program has put the keyboard. A dialog with nothing to type has its list take
// them: Home, End, the page keys and the arrows choose a line, Space ticks a line with a tick
// box, Enter gives the default answer. Each road ends in what the reader chose: the ticks in the
// page script's value, the filter or the connection answered, the set chosen, the format written,
// the level gone back to.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTreeWidget>

#include "WindowKeys.h"
#include "client/browselist/FiltersFrm.h"
#include "client/browselist/views/FiltersFrmView.h"
#include "client/output/views/ExportPortView.h"
#include "client/startup/KXRCONNECTION.h"
#include "client/startup/views/KxrSelectView.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"
#include "shell/SetupFileMod.h"
#include "shell/views/AutoRunFrmView.h"

namespace {

// The program's QApplication is the one DemoWalkGuiTest.cpp sets up for the whole test program.

bool Named(QWidget& shown, const char* name) {
    return shown.objectName() == QLatin1String(name);
}

// The rows of `list` chosen, by number.
QList<int> ChosenRows(const QAbstractItemView& list) {
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

class DialogListsWalkGuiTest : public DemoAtXServer {
protected:
    void SetUp() override {
        DemoAtXServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(QDir(run.dir.path()).mkpath(QStringLiteral("FILTERS")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QR_DEMO_FILTERS_DB),
                                run.dir.filePath(QStringLiteral("FILTERS/Filters.qfa"))));
        exportFolder = run.dir.filePath(QStringLiteral("export"));
        ASSERT_TRUE(QDir().mkpath(exportFolder));
        ASSERT_TRUE(ReaderProfile(run, exportFolder));
        ASSERT_TRUE(RegistryEdited(run, HistoryButtonOnTheRecord));
        // A printer on offer, so that the wizard asks printer or file.
        const QString port =
            QStringLiteral("FILE:") + run.dir.filePath(QStringLiteral("carta.pdf"));
        ExportPortView::SetPrinterSource([port] {
            return QList<ExportPort::Printer>{
                {QStringLiteral("Ufficio"), QStringLiteral("pdf"), port}};
        });
        InstallMessageBoxHandler();
        program = std::make_unique<QRoveProgram>(run.CommandLine());
        ASSERT_NO_FATAL_FAILURE(LogOnToHome(*program));
        folder = WalkFolder() + QStringLiteral("-dialog-lists");
        log = std::make_unique<WalkLog>(folder);
    }
    void TearDown() override {
        ExportPortView::SetPrinterSource({});
        KxRtxOle::Utility::SetMessageBoxHandler({});
        if (program != nullptr && !HasFatalFailure())
            program->Frame().Unload();
        if (log != nullptr)
            log->Print({});
    }
    MainFrmView& Main() { return *program->MainWindow(); }

    // Runs `steps` (their pictures in the walk's folder `pictures`) once `start` has brought the
    // first window; whether every step came.
    void Walk(QList<WindowStep> steps, const char* pictures, const std::function<void()>& start) {
        WindowSteps walk(x, std::move(steps), folder + u'/' + QLatin1String(pictures));
        start();
        ASSERT_TRUE(Until([&] { return walk.Done(); }, 90000))
            << "waiting for " << walk.Waiting().toStdString() << "; " << KeyboardAt(Main());
        EXPECT_FALSE(walk.Failed());
        ASSERT_TRUE(Until([] { return QApplication::activeModalWidget() == nullptr; }))
            << "a dialog stayed after its answer";
    }

    std::unique_ptr<QRoveProgram> program;
    QString exportFolder;
    QString folder;
    std::unique_ptr<WalkLog> log;
};

}  // namespace

TEST_F(DialogListsWalkGuiTest, EveryDialogListByTheKeysAlone) {
    MainFrmView& main = Main();
    MDIFrmView& frame = program->Frame();

    // The page script's check list, "c" ticked: Down chooses the first line (the focus's) and
    // Space ticks it, End and Space the last, Page Up, Page Down and Up the one before it, which
    // Space ticks, Home and Space untick the first again; Enter is OK.
    // Started once the reader's hands are there: the list may come before the script's call
    // has answered, its loop then running inside that wait.
    const QString listShown = QStringLiteral(
        "window.__checks = undefined;"
        "(async function () {"
        "  const c = await QRove.create('QRove.qClient');"
        "  await c.PopupCreate('LINGUE');"
        "  for (const t of ['a', 'b', 'c', 'd', 'e'])"
        "    await c.PopupAppend('LINGUE', 'Lingua ' + t, t, '');"
        "  const r = await c.ListShow('LINGUE', '||c||');"
        "  window.__checks = JSON.stringify([r.result, r.Value]);"
        "})(); 1");
    ASSERT_NO_FATAL_FAILURE(
        Walk({{"check-list",
               [](QWidget& shown) { return Named(shown, "frmPopup"); },
               {QStringLiteral("Down"), QStringLiteral("space"), QStringLiteral("End"),
                QStringLiteral("space"), QStringLiteral("Prior"), QStringLiteral("Next"),
                QStringLiteral("Up"), QStringLiteral("space"), QStringLiteral("Home"),
                QStringLiteral("space")}},
              {"check-list-ticked",
               [](QWidget& shown) {
                   auto* list = shown.findChild<QListWidget*>(QStringLiteral("lvwMenu"));
                   QString ticks;
                   for (int i = 0; list != nullptr && i < list->count(); ++i)
                       ticks += list->item(i)->checkState() == Qt::Checked ? u'x' : u'.';
                   return Named(shown, "frmPopup") && ticks == u"..xxx" &&
                          ChosenRows(*list) == QList<int>{0};
               },
               {QStringLiteral("Return")}}},
             "check-list", [&] { (void)PageValue(main, listShown); }));
    QString checks;
    ASSERT_TRUE(Until([&] {
        checks = PageValue(main, QStringLiteral("window.__checks || ''")).toString();
        return !checks.isEmpty();
    }));
    EXPECT_EQ(checks.toStdString(), R"([false,"c || d || e"])") << "OK, and the ticks left";
    log->Shot(frame, "after-check-list");

    // The filters of a list: End and Up choose the middle one, Enter applies it.
    {
        FiltersFrm form([&frame](FiltersFrm& f) { return FiltersFrmView::ShowModal(f, &frame); },
                        [](const QString& text, const QString&) {
                            ADD_FAILURE() << "told: " << text.toStdString();
                        });
        for (const char* name : {"Primi", "Terzi", "Ultimi"})
            form.AddItem(QLatin1String(name), 0);
        ASSERT_NO_FATAL_FAILURE(
            Walk({{"filters",
                   [](QWidget& shown) { return Named(shown, "FiltersFrm"); },
                   {QStringLiteral("End"), QStringLiteral("Up")}},
                  {"filter-chosen",
                   [](QWidget& shown) {
                       auto* list = shown.findChild<QListWidget*>(QStringLiteral("List1"));
                       return Named(shown, "FiltersFrm") && ChosenRows(*list) == QList<int>{1};
                   },
                   {QStringLiteral("Return")}}},
                 "filters", [&form] { QTimer::singleShot(0, [&form] { (void)form.Show(); }); }));
        EXPECT_EQ(form.Command1Tag, QStringLiteral("1")) << "the middle filter applied";
    }

    // The connection to go back to, the oldest chosen as the dialog shows: Home chooses the
    // newest, on top, Enter opens it.
    {
        KxRtxOle::Collection<std::shared_ptr<KXRCONNECTION>> nested;
        for (const char* caption : {"Catalogo", "Periodici", "Fondo antico", "In corso"}) {
            auto connection = std::make_shared<KXRCONNECTION>();
            connection->Caption = QLatin1String(caption);
            ASSERT_FALSE(nested.Add(connection));
        }
        KxrSelectView choice(program->Globals(), &frame);
        qint32 chosen = -2;
        ASSERT_NO_FATAL_FAILURE(Walk(
            {{"connections",
              [](QWidget& shown) { return Named(shown, "KxrSelect"); },
              {QStringLiteral("Home"), QStringLiteral("Return")}}},
            "connections",
            [&] { QTimer::singleShot(0, [&] { chosen = choice.Logic().SelectKxr(nested); }); }));
        EXPECT_EQ(chosen, 3) << "the newest of the three before the running one";
    }

    // The titles' list, and its saved sets: one stored under a name typed, Home chooses it in
    // the list, Esc leaves.
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }, 30000));
    const auto sets = [](QWidget& shown) {
        return Named(shown, "SetopsFrm") ? shown.findChild<QTreeWidget*>(QStringLiteral("lvwSets"))
                                         : nullptr;
    };
    const auto nameBox = [](QWidget& shown) {
        return Named(shown, "SetSaveFrm") ? shown.findChild<QLineEdit*>(QStringLiteral("txtName"))
                                          : nullptr;
    };
    QList<int> setChosen;
    ASSERT_NO_FATAL_FAILURE(Walk(
        {{"saved-sets",
          [&](QWidget& shown) { return sets(shown) != nullptr; },
          {},
          {},
          [](QWidget& shown) {
              auto* save = shown.findChild<QAbstractButton*>(QStringLiteral("btnSAVE"));
              const qsizetype at = save != nullptr ? save->text().indexOf(u'&') : -1;
              return QStringList{QStringLiteral("Alt_L+") +
                                 (at >= 0 ? save->text().mid(at + 1, 1).toLower() : QString())};
          }},
         {"set-name",
          [&](QWidget& shown) {
              return nameBox(shown) != nullptr && nameBox(shown)->text().isEmpty();
          },
          KeysOf({}, QStringLiteral("calvino"))},
         {"set-name-typed",
          [&](QWidget& shown) {
              return nameBox(shown) != nullptr && nameBox(shown)->text() == u"calvino";
          },
          {QStringLiteral("Return")}},
         {"set-stored",
          [&](QWidget& shown) {
              return sets(shown) != nullptr && sets(shown)->topLevelItemCount() == 1 &&
                     sets(shown)->selectedItems().isEmpty();
          },
          {QStringLiteral("Home")}},
         {"set-chosen",
          [&](QWidget& shown) {
              return sets(shown) != nullptr && !sets(shown)->selectedItems().isEmpty();
          },
          {QStringLiteral("Escape")},
          [&](QWidget& shown) { setChosen = ChosenRows(*sets(shown)); }}},
        "saved-sets", [&] { ASSERT_NO_FATAL_FAILURE(Press(main, "SETOPS")); }));
    EXPECT_EQ(setChosen, QList<int>{0});
    ASSERT_NO_FATAL_FAILURE(Press(main, "BACK"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    ASSERT_NO_FATAL_FAILURE(SearchAuthor(main, QStringLiteral("Calvino")));

    // The export of an author's hits to a file: the list, not the records, and a file, each by
    // Enter, the name, and in the formats End chooses and ticks the last, which Enter takes;
    // Enter to the end.
    const auto wizard = [](QWidget& shown) { return Named(shown, "PrintFrm"); };
    const auto part = [](QWidget& shown, const char* name) {
        auto* found = shown.findChild<QWidget*>(QLatin1String(name));
        return found != nullptr && found->isVisible() ? found : nullptr;
    };
    const auto formats = [&](QWidget& shown) {
        return wizard(shown) ? qobject_cast<QListWidget*>(part(shown, "List1")) : nullptr;
    };
    const auto answers = [&](QWidget& shown, const char* first) {
        auto* button = qobject_cast<QPushButton*>(part(shown, "Command1_0"));
        return wizard(shown) && button != nullptr && button->text() == QString::fromUtf8(first) &&
               part(shown, "List1") == nullptr && part(shown, "Text1") == nullptr;
    };
    const QString file = QDir(exportFolder).filePath(QStringLiteral("elenco.htm"));
    QString lastFormat;
    ASSERT_NO_FATAL_FAILURE(Walk(
        {{"wizard-list-or-records",
          [&](QWidget& shown) { return answers(shown, "Elenco"); },
          {QStringLiteral("Return")}},
         {"wizard-support",
          [&](QWidget& shown) { return answers(shown, "Stampante"); },
          {QStringLiteral("Return")}},
         {"wizard-file-name",
          [&](QWidget& shown) { return wizard(shown) && part(shown, "Text1") != nullptr; },
          KeysOf({}, QStringLiteral("elenco")) + QStringList{QStringLiteral("Return")}},
         {"wizard-formats",
          [&](QWidget& shown) { return formats(shown) != nullptr; },
          {QStringLiteral("End")},
          [&](QWidget& shown) {
              QListWidget* list = formats(shown);
              lastFormat = list->item(list->count() - 1)->text();
          }},
         {"wizard-format-chosen",
          [&](QWidget& shown) {
              QListWidget* list = formats(shown);
              return list != nullptr && list->item(list->count() - 1)->checkState() == Qt::Checked;
          },
          {QStringLiteral("Return")}},
         {"wizard-copies",
          [&](QWidget& shown) { return answers(shown, "Sì"); },
          {QStringLiteral("Return")}},
         {"wizard-finish",
          [&](QWidget& shown) {
              auto* next = qobject_cast<QPushButton*>(part(shown, "Command1_1"));
              return wizard(shown) && next != nullptr && next->text() == u"Fine";
          },
          {QStringLiteral("Return")}},
         {"written-box",
          [](QWidget& shown) { return qobject_cast<QMessageBox*>(&shown) != nullptr; },
          {QStringLiteral("Return")}}},
        "export", [&] { ASSERT_NO_FATAL_FAILURE(Press(main, "EXPORT")); }));
    EXPECT_TRUE(QFileInfo(file).size() > 0) << file.toStdString();
    log->Shot(frame, "after-export");

    // From the hits' first record, the history: End chooses the list's level, the last line,
    // and Home the first; Enter goes back to it.
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main));
    QStringList levels;
    ASSERT_NO_FATAL_FAILURE(
        Walk({{"history",
               [](QWidget& shown) { return Named(shown, "HistoryFrm"); },
               {QStringLiteral("End"), QStringLiteral("Home")},
               [&](QWidget& shown) {
                   auto* list = shown.findChild<QListWidget*>(QStringLiteral("List1"));
                   for (int i = 0; i < list->count(); ++i)
                       levels.append(list->item(i)->text());
               }},
              {"history-first-chosen",
               [](QWidget& shown) {
                   auto* list = shown.findChild<QListWidget*>(QStringLiteral("List1"));
                   return Named(shown, "HistoryFrm") && ChosenRows(*list) == QList<int>{0};
               },
               {QStringLiteral("Return")}}},
             "history", [&] { ASSERT_NO_FATAL_FAILURE(Press(main, "HISTORY")); }));
    EXPECT_GE(levels.size(), 1) << levels.join(u'|').toStdString();
    EXPECT_TRUE(Until([&] {
        return Top(main) != nullptr && Top(main)->Action != ActionNo::Record;
    })) << "still on the record; levels: "
        << levels.join(u'|').toStdString();
    log->Shot(frame, "after-history");

    // The shell's automatic run, whose list the reader cannot change: Enter is its default
    // answer, to be asked before each program, which the count-down's end then asks.
    QStringList asked;
    SetupFileMod::SetMessageBox([&asked](const QString& text, qint32, const QString&) {
        asked.append(text);
        return qint32(SetupFileMod::vbNo);
    });
    {
        AutoRunFrmView autoRun(nullptr, 400);
        ASSERT_NO_FATAL_FAILURE(Walk({{"auto-run",
                                       [](QWidget& shown) { return Named(shown, "AutoRunFrm"); },
                                       {QStringLiteral("Return")}}},
                                     "auto-run", [&autoRun] {
                                         QTimer::singleShot(0, [&autoRun] {
                                             autoRun.Start(
                                                 {QStringLiteral("Uno ==> KXW=/bin/true"),
                                                  QStringLiteral("Due ==> KXW=/bin/true")});
                                         });
                                     }));
        EXPECT_TRUE(Until([&] { return !autoRun.isVisible(); }));
        EXPECT_TRUE(autoRun.Form().AskEach);
        EXPECT_EQ(asked.size(), 2) << asked.join(u'|').toStdString();
    }
    SetupFileMod::SetMessageBox({});
}
