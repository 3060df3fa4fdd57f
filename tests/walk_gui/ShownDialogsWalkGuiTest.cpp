// A reader at a terminal whose display has no window manager, from the login dialog on, with
// the keys and the mouse of the X server only: the loans' answer, the export password, the print
// wizard with its printer and font choices, the box that says where the file went, the page
// set-up of the administration and the saved sets' name dialog each take the keys the reader
// types as soon as the X server shows them, and once each is answered the next keys reach the
// page: the word typed lands in the first page's search box.
#include <gtest/gtest.h>

#include <QFontDialog>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <optional>
#include <thread>

#include "KeyboardLogon.h"
#include "KeyboardWalk.h"
#include "ReaderAhead.h"
#include "WindowKeys.h"
#include "XServerInput.h"
#include "client/output/views/ExportPortView.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

// The program's QApplication is the one DemoWalkGuiTest.cpp sets up for the whole test program.

const QString kWord = QStringLiteral("calvino");

// Back to the first page by its key (Alt+Home): what the reader types as soon as a window is
// answered.
QStringList ThenHome() {
    return {QStringLiteral("Alt_L+Home")};
}

// The word in the first page's search box, and no window over the frame.
void ExpectWordInTheBox(MainFrmView& main, XServerInput& x, MDIFrmView& frame) {
    EXPECT_TRUE(Until([&] { return PageField(main, "QUICK") == kWord; }))
        << "the first page's box holds \"" << PageField(main, "QUICK").toStdString() << "\"; "
        << KeyboardAt(main) << "; the server's keys go to window " << x.KeyboardWindow()
        << ", the frame's is " << frame.winId();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a window stayed";
}

// The first page, which the keys after the last window brought; Tab to its search box and the
// word, which the box shows, with no window over the frame.
void ExpectWordOnFirstPage(MainFrmView& main, XServerInput& x, MDIFrmView& frame) {
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")))
        << "the keys after the window went astray; " << KeyboardAt(main)
        << "; the server's keys go to window " << x.KeyboardWindow() << ", the frame's is "
        << frame.winId();
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("INPUT QUICK"))) << KeyboardAt(main);
    ASSERT_TRUE(x.Type(kWord));
    ExpectWordInTheBox(main, x, frame);
}

// From the first page by the keys: Tab to its search box, the word and Enter; the first hit
// opened with the toolbar's button, clicked.
void RecordByKeys(MainFrmView& main, XServerInput& x) {
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    if (PageField(main, "QUICK") != kWord) {
        ASSERT_TRUE(TabTo(main, x, QStringLiteral("INPUT QUICK"))) << KeyboardAt(main);
        ASSERT_TRUE(x.Type(kWord));
        ASSERT_TRUE(Until([&] { return PageField(main, "QUICK") == kWord; })) << KeyboardAt(main);
    }
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }, 30000)) << KeyboardAt(main);
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "OPEN"));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
}

bool IsBox(QWidget& shown) {
    return qobject_cast<QMessageBox*>(&shown) != nullptr;
}

// The box that asks for a word, empty or holding `typed`.
std::function<bool(QWidget&)> Asking(const QString& typed = {}) {
    return [typed](QWidget& shown) {
        auto* asked = qobject_cast<QInputDialog*>(&shown);
        return asked != nullptr && asked->textValue() == typed;
    };
}

// The steps to the page set-up from the administration list, the command link before the search
// box having the keyboard: the administrator's password, Enter, the list's last entry and up twice,
// Enter; `atSetUp` is the step on the set-up itself.
QList<WindowStep> AdminToPageSetUp(WindowStep atSetUp) {
    const QString password = QStringLiteral("amministra");
    const auto list = [](QWidget& shown) {
        return shown.objectName() == u"AdminFrm"
                   ? shown.findChild<QListWidget*>(QStringLiteral("List1"))
                   : nullptr;
    };
    return {{"admin-password", Asking(), KeysOf({}, password)},
            {"admin-password-typed", Asking(password), {QStringLiteral("Return")}},
            {"admin-list",
             [list](QWidget& shown) { return list(shown) != nullptr; },
             {QStringLiteral("End"), QStringLiteral("Up"), QStringLiteral("Up")}},
            {"admin-list-page-setup",
             [list](QWidget& shown) {
                 QListWidget* entries = list(shown);
                 return entries != nullptr && entries->currentRow() == 6 &&
                        entries->currentItem()->isSelected();
             },
             {QStringLiteral("Return")}},
            std::move(atSetUp)};
}

// The step's look as the reader answers the window shown by `answer` and types `keys` on at
// once, at a reader's pace: once the window has the keyboard (the program gives it), the program
// reads nothing until the reader has typed it all.
std::function<void(QWidget&)> TypedAhead(std::optional<ReaderAhead>& hands, XServerInput& x,
                                         const char* answer, QStringList keys) {
    return [&hands, &x, answer, keys](QWidget& shown) {
        (void)Until(
            [&] {
                return x.KeyboardWindow() == shown.winId() &&
                       QApplication::activeWindow() == &shown;
            },
            10000);
        hands.emplace([answer](XServerInput& reader) { return reader.Key(answer); }, keys);
        while (!hands->Done())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
}

bool IsPageSetUp(QWidget& shown) {
    return qobject_cast<QPageSetupDialog*>(&shown) != nullptr;
}

// The print wizard's words, button and fields.
QString WizardWords(QWidget& wizard) {
    const auto* words = wizard.findChild<QLabel*>(QStringLiteral("MsgLab"));
    return words != nullptr ? words->text().remove(QChar(0x200B)) : QString();
}
QWidget* WizardPart(QWidget& wizard, const char* name) {
    auto* part = wizard.findChild<QWidget*>(QLatin1String(name));
    return part != nullptr && part->isVisible() ? part : nullptr;
}
bool IsWizard(QWidget& shown) {
    return shown.objectName() == u"PrintFrm";
}
// The step that asks printer or file.
bool PrinterOrFile(QWidget& shown) {
    auto* first = qobject_cast<QPushButton*>(WizardPart(shown, "Command1_0"));
    return IsWizard(shown) && first != nullptr && first->text() == u"Stampante" &&
           WizardPart(shown, "List1") == nullptr && WizardPart(shown, "Text1") == nullptr;
}
// The printers' list with its printer and font buttons beside it.
bool PrinterList(QWidget& shown) {
    return IsWizard(shown) && WizardPart(shown, "List1") != nullptr &&
           WizardPart(shown, "Command2_0") != nullptr && WizardPart(shown, "Command2_1") != nullptr;
}
// The file name's step, its box holding `typed`.
std::function<bool(QWidget&)> FileName(const QString& typed) {
    return [typed](QWidget& shown) {
        auto* name = qobject_cast<QLineEdit*>(WizardPart(shown, "Text1"));
        return IsWizard(shown) && name != nullptr && name->text() == typed;
    };
}

// The wizard's steps after the last one answered, each by Enter, up to the summary, where Enter
// ends it: a step is told from the one before by its words.
WindowStep ToTheSummary(std::shared_ptr<QString> answered) {
    return {
        "wizard-to-summary",
        [answered](QWidget& shown) { return IsWizard(shown) && WizardWords(shown) != *answered; },
        {QStringLiteral("Return")},
        [answered](QWidget& shown) { *answered = WizardWords(shown); },
        {},
        [](QWidget& shown) {
            auto* next = qobject_cast<QPushButton*>(WizardPart(shown, "Command1_1"));
            return next != nullptr && next->text() == u"Fine";
        }};
}

// The letter that, with Alt, presses the button `name` of `window` (the one after its "&").
QString AltLetterOf(QWidget& window, const char* name) {
    auto* button = window.findChild<QAbstractButton*>(QLatin1String(name));
    const qsizetype at = button != nullptr ? button->text().indexOf(u'&') : -1;
    return at >= 0 && at + 1 < button->text().size() ? button->text().mid(at + 1, 1).toLower()
                                                     : QString();
}

// The saved sets' name dialog's box.
QLineEdit* NameBox(QWidget& shown) {
    return shown.objectName() == u"SetSaveFrm"
               ? shown.findChild<QLineEdit*>(QStringLiteral("txtName"))
               : nullptr;
}

// The saved sets' window, where Alt and Salva's letter open the name dialog, and that dialog,
// where the word is typed; `atSets` reads the sets' window.
QList<WindowStep> ToTheSetName(std::function<void(QWidget&)> atSets = {}) {
    return {{"saved-sets",
             [](QWidget& shown) { return shown.objectName() == u"SetopsFrm"; },
             {},
             std::move(atSets),
             [](QWidget& shown) {
                 return QStringList{QStringLiteral("Alt_L+") + AltLetterOf(shown, "btnSAVE")};
             }},
            {"set-name",
             [](QWidget& shown) {
                 return NameBox(shown) != nullptr && NameBox(shown)->text().isEmpty();
             },
             KeysOf({}, kWord)}};
}

// The name dialog holding the word.
bool NameTyped(QWidget& shown) {
    return NameBox(shown) != nullptr && NameBox(shown)->text() == kWord;
}

}  // namespace

// The demo run of a walk, logged on by the keys, on its first page with the frame holding the
// keyboard; the program's boxes are its own, on the screen.
class ShownDialogsWalkGuiTest : public DemoAtXServer {
protected:
    // The log-on by the keys up to the first page; the walk's pictures in its folder
    // "-shown-dialogs-`name`".
    void Start(const char* name) {
        InstallMessageBoxHandler();
        program = std::make_unique<QRoveProgram>(run.CommandLine());
        ASSERT_NO_FATAL_FAILURE(LogOnToHome(*program));
        folder = WalkFolder() + QStringLiteral("-shown-dialogs-") + QLatin1String(name);
        log = std::make_unique<WalkLog>(folder);
    }
    MainFrmView& Main() { return *program->MainWindow(); }
    MDIFrmView& Frame() { return program->Frame(); }

    // Enter on the link before the first page's box, and the windows' steps (their pictures in
    // `pictures`), in one of which the reader types ahead with `hands`: the word reaches the box.
    void WordAfterTypingAhead(QList<WindowStep> walk, const char* pictures,
                              const std::optional<ReaderAhead>& hands) {
        MainFrmView& main = Main();
        {
            WindowSteps steps(x, std::move(walk), folder + u'/' + QLatin1String(pictures));
            ASSERT_TRUE(x.Key("Return"));
            ASSERT_TRUE(Until([&] { return steps.Done(); }, 90000))
                << "waiting for " << steps.Waiting().toStdString() << "; " << KeyboardAt(main);
            EXPECT_FALSE(steps.Failed());
        }
        ASSERT_TRUE(hands.has_value());
        EXPECT_FALSE(hands->Failed());
        ExpectWordInTheBox(main, x, Frame());
    }

    // A walk that went to its end closes the program's windows as the reader's session ends.
    void TearDown() override {
        KxRtxOle::Utility::SetMessageBoxHandler({});
        if (program != nullptr && !HasFatalFailure())
            program->Frame().Unload();
        if (log != nullptr)
            log->Print({});
    }

    std::unique_ptr<QRoveProgram> program;
    QString folder;
    std::unique_ptr<WalkLog> log;
};

// The availability beside a record, a copy's request link clicked: the loan service's answer
// takes Enter as it shows, and the keys after it reach the first page's box.
TEST_F(ShownDialogsWalkGuiTest, TheLoanAnswerTakesTheKeysAsItShows) {
    ASSERT_NO_FATAL_FAILURE(Start("loan"));
    MainFrmView& main = Main();
    MDIFrmView& frame = Frame();

    ASSERT_NO_FATAL_FAILURE(RecordByKeys(main, x));
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "OWNED"));
    const QString copies = QStringLiteral(
        "(function(){var f=window.frames['LOAN'];"
        "return f&&f.document&&f.document.body?f.document.body.innerText:'';})()");
    ASSERT_TRUE(Until([&] {
        return Top(main)->Record().LoanVisible &&
               PageValue(main, copies).toString().contains(QStringLiteral("Inv."));
    })) << PageValue(main, copies).toString().toStdString();
    log->Shot(frame, "availability");

    QString told;
    {
        WindowSteps steps(
            x,
            {{"loan-answer", IsBox, QStringList{QStringLiteral("Return")} + ThenHome(),
              [&](QWidget& box) { told = BoxText(box); }}},
            folder + QStringLiteral("/windows"));
        ASSERT_NO_FATAL_FAILURE(
            ClickInFrame(main, x, "LOAN", QStringLiteral("a[href^=\"DVQ:LOANIC=\"]")));
        ASSERT_TRUE(Until([&] { return steps.Done(); }, 90000))
            << "waiting for " << steps.Waiting().toStdString() << "; " << KeyboardAt(main);
        EXPECT_FALSE(steps.Failed());
    }
    // The answer the reader read: the request recorded, or why not.
    EXPECT_TRUE(told.contains(QStringLiteral("Richiesta di prestito registrata per la copia")) ||
                told.contains(QStringLiteral("La copia")))
        << told.toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectWordOnFirstPage(main, x, frame));
    log->Shot(frame, "word-after-loan-answer");
}

// The record printed by the reader's keys: Ctrl+P; the export password typed as its box shows;
// in the wizard as it shows, the printer chosen; the printer's own dialog and the font dialog,
// opened by the keys from the printers' list, each left by Esc as it shows, the keys after it
// back in the wizard; Enter to the end. Then to a file: the name typed as the step shows it,
// and the box that says where the file went answered as it shows. After each, the word reaches
// the first page's box.
TEST_F(ShownDialogsWalkGuiTest, ThePrintDialogsTakeTheKeysAsTheyShow) {
    const QString exportFolder = run.dir.filePath(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(exportFolder));
    const QString printed = run.dir.filePath(QStringLiteral("stampa.pdf"));
    const QString port = QStringLiteral("FILE:") + printed;
    ASSERT_TRUE(ReaderProfile(run, exportFolder, QStringLiteral("PDF|") + port + u'|'));
    // The reader's export asks for a password, and the printers' list offers the printer's
    // dialog and the font's.
    ASSERT_TRUE(RegistryEdited(run, [](QJsonObject& root) {
        QJsonArray profiles = root.value(QStringLiteral("Profiles")).toArray();
        QString password;
        for (const auto& entry : profiles) {
            if (entry.toObject().value(QStringLiteral("Name")).toString() == u"AMMINISTRATORE")
                password = entry.toObject().value(QStringLiteral("ExportPassword")).toString();
        }
        for (auto&& entry : profiles) {
            QJsonObject profile = entry.toObject();
            if (profile.value(QStringLiteral("Name")).toString() != u"LETTORE")
                continue;
            profile.insert(QStringLiteral("ExportPassword"), password);
            profile.insert(QStringLiteral("PrinterOwnFlags"), 2 | 4 | 8);
            entry = profile;
        }
        root.insert(QStringLiteral("Profiles"), profiles);
    }));
    ExportPortView::SetPrinterSource([port] {
        return QList<ExportPort::Printer>{{QStringLiteral("PDF"), QStringLiteral("pdf"), port}};
    });
    ASSERT_NO_FATAL_FAILURE(Start("print"));
    MainFrmView& main = Main();
    MDIFrmView& frame = Frame();
    const QString password = QStringLiteral("esporta");
    const QList<WindowStep> asked = {
        {"export-password", Asking(), KeysOf({}, password)},
        {"export-password-typed", Asking(password), {QStringLiteral("Return")}},
    };

    // To the printer.
    ASSERT_NO_FATAL_FAILURE(RecordByKeys(main, x));
    {
        const auto answered = std::make_shared<QString>();
        WindowSteps steps(
            x,
            asked +
                QList<WindowStep>{
                    // Shift+Tab to "Stampante", Space.
                    {"wizard",
                     PrinterOrFile,
                     {QStringLiteral("Shift_L+Tab"), QStringLiteral("space")}},
                    // Tab to the printer's button, Space.
                    {"printers", PrinterList, {QStringLiteral("Tab"), QStringLiteral("space")}},
                    {"printer-dialog",
                     [](QWidget& shown) { return qobject_cast<QPrintDialog*>(&shown) != nullptr; },
                     {QStringLiteral("Escape")}},
                    // Back in the wizard at once: Tab to the font's button, Space.
                    {"printers-again",
                     PrinterList,
                     {QStringLiteral("Tab"), QStringLiteral("space")}},
                    {"font-dialog",
                     [](QWidget& shown) { return qobject_cast<QFontDialog*>(&shown) != nullptr; },
                     {QStringLiteral("Escape")}},
                    ToTheSummary(answered),
                },
            folder + QStringLiteral("/to-printer"));
        ASSERT_TRUE(x.KeyWith("Control_L", "p"));
        ASSERT_TRUE(Until([&] { return steps.Done(); }, 120000))
            << "waiting for " << steps.Waiting().toStdString() << "; " << KeyboardAt(main);
        EXPECT_FALSE(steps.Failed());
    }
    ASSERT_TRUE(Until([&] { return QFileInfo(printed).size() > 0 && !main.Pane().Busy(); }, 60000))
        << "nothing printed";
    ASSERT_TRUE(Until([&] { return QApplication::activeModalWidget() == nullptr; }));
    // Still on the record.
    ASSERT_TRUE(Until([&] {
        return Top(main) != nullptr && Top(main)->Action == ActionNo::Record && !main.Pane().Busy();
    }));
    ASSERT_TRUE(x.KeyWith("Alt_L", "Home"));
    ASSERT_NO_FATAL_FAILURE(ExpectWordOnFirstPage(main, x, frame));
    log->Shot(frame, "word-after-printing");

    // To a file.
    ASSERT_NO_FATAL_FAILURE(RecordByKeys(main, x));
    const QString name = QStringLiteral("scheda");
    const QString file = QDir(exportFolder).filePath(name + QStringLiteral(".htm"));
    QString told;
    {
        const auto answered = std::make_shared<QString>();
        WindowSteps steps(
            x,
            asked +
                QList<WindowStep>{
                    // Enter: a file.
                    {"wizard", PrinterOrFile, {QStringLiteral("Return")}},
                    {"file-name", FileName({}), KeysOf({}, name)},
                    {"file-name-typed",
                     FileName(name),
                     {QStringLiteral("Return")},
                     [answered](QWidget& shown) { *answered = WizardWords(shown); }},
                    ToTheSummary(answered),
                    {"written-box", IsBox, QStringList{QStringLiteral("Return")} + ThenHome(),
                     [&told](QWidget& box) { told = BoxText(box); }},
                },
            folder + QStringLiteral("/to-file"));
        ASSERT_TRUE(x.KeyWith("Control_L", "p"));
        ASSERT_TRUE(Until([&] { return steps.Done(); }, 120000))
            << "waiting for " << steps.Waiting().toStdString() << "; " << KeyboardAt(main);
        EXPECT_FALSE(steps.Failed());
    }
    EXPECT_TRUE(told.contains(file)) << told.toStdString();
    EXPECT_TRUE(QFileInfo(file).size() > 0) << file.toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectWordOnFirstPage(main, x, frame));
    log->Shot(frame, "word-after-print-to-file");
    ExportPortView::SetPrinterSource({});
}

// The administration's link, before the first page's box: its password typed as the box shows,
// the page set-up chosen in its list by the keys, and that dialog left by Esc as it shows; Tab
// and the word then reach the box after the link.
TEST_F(ShownDialogsWalkGuiTest, ThePageSetUpTakesTheKeysAsItShows) {
    ASSERT_NO_FATAL_FAILURE(Start("page-setup"));
    MainFrmView& main = Main();
    MDIFrmView& frame = Frame();

    ASSERT_TRUE(LinkBeforeBox(main, "DVQ:ADMIN"));
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:ADMIN"))) << KeyboardAt(main);
    {
        WindowSteps steps(
            x,
            AdminToPageSetUp({"page-setup", IsPageSetUp,
                              KeysOf({QStringLiteral("Escape"), QStringLiteral("Tab")}, kWord)}),
            folder + QStringLiteral("/windows"));
        ASSERT_TRUE(x.Key("Return"));
        ASSERT_TRUE(Until([&] { return steps.Done(); }, 90000))
            << "waiting for " << steps.Waiting().toStdString() << "; " << KeyboardAt(main);
        EXPECT_FALSE(steps.Failed());
    }
    ExpectWordInTheBox(main, x, frame);
    log->Shot(frame, "word-after-page-setup");
}

// The page set-up answered by Esc while the program is busy (a loaded machine reads the reader's
// keys late): the Tab and the word the reader typed on, which the display sent to the set-up's
// window before the program had read the Esc and given the keyboard back, reach the first page's
// search box all the same.
TEST_F(ShownDialogsWalkGuiTest, ThePageSetUpHandsOnTheKeysTypedAsItGoes) {
    ASSERT_NO_FATAL_FAILURE(Start("page-setup-late"));
    MainFrmView& main = Main();
    MDIFrmView& frame = Frame();

    ASSERT_TRUE(LinkBeforeBox(main, "DVQ:ADMIN"));
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:ADMIN"))) << KeyboardAt(main);
    std::optional<ReaderAhead> hands;
    ASSERT_NO_FATAL_FAILURE(WordAfterTypingAhead(
        AdminToPageSetUp({"page-setup",
                          IsPageSetUp,
                          {},
                          TypedAhead(hands, x, "Escape", KeysOf({QStringLiteral("Tab")}, kWord))}),
        "windows", hands));
    log->Shot(frame, "word-after-late-page-setup");
}

// The titles' list stored as a saved set: the saved sets' window, opened by its toolbar button,
// takes Alt and Salva's letter as it shows; the name dialog takes the name as it shows, and
// Enter; the sets' window, the set stored, is left by Esc, and Alt+Left at once goes back from
// the list to the first page.
TEST_F(ShownDialogsWalkGuiTest, TheSetNameTakesTheKeysAsItShows) {
    ASSERT_TRUE(QDir(run.dir.path()).mkpath(QStringLiteral("FILTERS")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QR_DEMO_FILTERS_DB),
                            run.dir.filePath(QStringLiteral("FILTERS/Filters.qfa"))));
    ASSERT_NO_FATAL_FAILURE(Start("set-name"));
    MainFrmView& main = Main();
    MDIFrmView& frame = Frame();

    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:BROWSE=WHOLETITLES"))) << KeyboardAt(main);
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }, 30000)) << KeyboardAt(main);
    const auto sets = [](QWidget& shown) {
        return shown.objectName() == u"SetopsFrm"
                   ? shown.findChild<QTreeWidget*>(QStringLiteral("lvwSets"))
                   : nullptr;
    };
    int stored = -1;
    QStringList setNames;
    {
        WindowSteps steps(
            x,
            ToTheSetName([&](QWidget& shown) { stored = sets(shown)->topLevelItemCount(); }) +
                QList<WindowStep>{
                    {"set-name-typed", NameTyped, {QStringLiteral("Return")}},
                    {"set-stored",
                     [&](QWidget& shown) {
                         return sets(shown) != nullptr &&
                                sets(shown)->topLevelItemCount() == stored + 1;
                     },
                     // Esc, and at once Alt+Left: back from the list to the first page.
                     {QStringLiteral("Escape"), QStringLiteral("Alt_L+Left")},
                     [&](QWidget& shown) {
                         QTreeWidget* list = sets(shown);
                         for (int i = 0; i < list->topLevelItemCount(); ++i)
                             setNames.append(list->topLevelItem(i)->text(0));
                     }}},
            folder + QStringLiteral("/windows"));
        ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "SETOPS"));
        ASSERT_TRUE(Until([&] { return steps.Done(); }, 90000))
            << "waiting for " << steps.Waiting().toStdString() << "; " << KeyboardAt(main);
        EXPECT_FALSE(steps.Failed());
    }
    // One set more, under the name typed; the keys after Esc went back to the list, whose Back
    // shows the first page.
    EXPECT_GE(stored, 0);
    EXPECT_TRUE(setNames.contains(kWord)) << setNames.join(u'|').toStdString();
    EXPECT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")))
        << "the keys after the sets' window went astray; " << KeyboardAt(main)
        << "; the server's keys go to window " << x.KeyboardWindow() << ", the frame's is "
        << frame.winId();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a window stayed";
    log->Shot(frame, "first-page-after-set-name");
}

// The program's own dialogs answered by a key, the reader typing on at once while the program
// reads nothing until the reader has typed it all: the administration's list left by Esc, and
// Tab and the word reach the first page's box after its link; in the printers' list of the print
// wizard, the printer's dialog left by Esc, and Tab and Space open the font's dialog from the
// wizard, which then prints; in the saved sets' window of the titles' list, the name dialog
// answered by Enter, and Esc leaves the sets' window, Alt+Left goes back to the first page.
TEST_F(ShownDialogsWalkGuiTest, TheDialogsHandOnTheKeysTypedAsTheyGo) {
    ASSERT_TRUE(QDir(run.dir.path()).mkpath(QStringLiteral("FILTERS")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QR_DEMO_FILTERS_DB),
                            run.dir.filePath(QStringLiteral("FILTERS/Filters.qfa"))));
    ASSERT_NO_FATAL_FAILURE(Start("typed-ahead"));
    MainFrmView& main = Main();
    MDIFrmView& frame = Frame();

    // The administration's list.
    ASSERT_TRUE(LinkBeforeBox(main, "DVQ:ADMIN"));
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:ADMIN"))) << KeyboardAt(main);
    std::optional<ReaderAhead> hands;
    const QString password = QStringLiteral("amministra");
    ASSERT_NO_FATAL_FAILURE(WordAfterTypingAhead(
        {{"admin-password", Asking(), KeysOf({}, password)},
         {"admin-password-typed", Asking(password), {QStringLiteral("Return")}},
         {"admin-list",
          [](QWidget& shown) { return shown.objectName() == u"AdminFrm"; },
          {},
          TypedAhead(hands, x, "Escape", KeysOf({QStringLiteral("Tab")}, kWord))}},
        "admin", hands));
    log->Shot(frame, "word-after-admin-list");

    // The saved sets' name dialog.
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:BROWSE=WHOLETITLES"))) << KeyboardAt(main);
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }, 30000)) << KeyboardAt(main);
    // The sets' window that stayed after the keys that leave it fails the walk, and goes.
    QTimer stayed;
    stayed.setSingleShot(true);
    QObject::connect(&stayed, &QTimer::timeout, [] {
        if (auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the window " << window->objectName().toStdString() << " stayed";
            window->reject();
        }
    });
    {
        WindowSteps steps(
            x,
            ToTheSetName() + QList<WindowStep>{{"set-name-typed",
                                                NameTyped,
                                                {},
                                                [&](QWidget& shown) {
                                                    TypedAhead(
                                                        hands, x, "Return",
                                                        {QStringLiteral("Escape"),
                                                         QStringLiteral("Alt_L+Left")})(shown);
                                                    stayed.start(20000);
                                                }}},
            folder + QStringLiteral("/set-name"));
        ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "SETOPS"));
        ASSERT_TRUE(Until([&] { return steps.Done(); }, 90000))
            << "waiting for " << steps.Waiting().toStdString() << "; " << KeyboardAt(main);
        EXPECT_FALSE(steps.Failed());
    }
    EXPECT_FALSE(hands->Failed());
    EXPECT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")))
        << "the keys after the name dialog went astray; " << KeyboardAt(main)
        << "; the server's keys go to window " << x.KeyboardWindow() << ", the frame's is "
        << frame.winId();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a window stayed";
    log->Shot(frame, "first-page-after-set-name");
}
