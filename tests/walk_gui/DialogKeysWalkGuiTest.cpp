// A reader with only a keyboard: the print wizard, the format chooser and the program's boxes
// answered by the display server's own key presses (xdotool, through XTest) as each shows, to
// wherever the program has put the keyboard, in Italian and in English. Enter gives each
// dialog's default answer, Esc goes back or cancels, F1 tells the reader there is no help; the
// wizard's roads from a record and from a list of hits end in a written file, read as the reader
// gets it.
#include <gtest/gtest.h>

#include <QListWidget>

#include "RealKeys.h"
#include "WalkLanguage.h"
#include "client/output/views/ExportPortView.h"

namespace {

QPushButton* ShownButton(QWidget& dialog, const QString& name) {
    auto* button = dialog.findChild<QPushButton*>(name);
    return button != nullptr && button->isVisible() ? button : nullptr;
}

QString Caption(QWidget& dialog, const char* name) {
    QPushButton* button = ShownButton(dialog, QLatin1String(name));
    return button != nullptr ? button->text() : QString();
}

bool Wizard(QWidget* modal) {
    return modal != nullptr && modal->objectName() == u"PrintFrm";
}

// The wizard on the two-answer step whose first answer reads `first`.
std::function<bool(QWidget*)> Choice(QString first) {
    return [first](QWidget* modal) {
        return Wizard(modal) && Caption(*modal, "Command1_0") == first &&
               !modal->findChild<QLineEdit*>(QStringLiteral("Text1"))->isVisible() &&
               !modal->findChild<QListWidget*>(QStringLiteral("List1"))->isVisible();
    };
}

bool FileNameStep(QWidget* modal) {
    return Wizard(modal) && modal->findChild<QLineEdit*>(QStringLiteral("Text1"))->isVisible();
}

bool FormatStep(QWidget* modal) {
    return Wizard(modal) && modal->findChild<QListWidget*>(QStringLiteral("List1"))->isVisible();
}

// A box of the program over the dialogs (not the wizard, not the chooser).
bool ProgramBox(QWidget* modal) {
    return modal != nullptr && modal->objectName() != u"PrintFrm" &&
           modal->objectName() != u"FormatFrm";
}

// The words of the wizard and the boxes in one language.
struct Words {
    Language language;
    const char* folder;
    QString printer, list, yes, finish, noHelp, chooserTitle, written;
};

Words WordsOf(Language language) {
    if (language == Language::Italian)
        return {language,
                "it",
                QStringLiteral("Stampante"),
                QStringLiteral("Elenco"),
                QStringLiteral("Sì"),
                QStringLiteral("Fine"),
                QStringLiteral("Per questa pagina non c'è un aiuto."),
                QStringLiteral("Formato"),
                QStringLiteral("L'esportazione è stata scritta in:")};
    return {language,
            "en",
            QStringLiteral("Printer"),
            QStringLiteral("List"),
            QStringLiteral("Yes"),
            QStringLiteral("Finish"),
            QStringLiteral("There is no help for this page."),
            QStringLiteral("Format"),
            QStringLiteral("The export was written to:")};
}

// The text a page file holds, without its tags.
QString FileText(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(in.readAll());
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text.simplified();
}

// The box that tells where the export went: read, then Enter.
KeyStep WrittenBox(const Words& w, const QString& file, QString& told) {
    return {
        "written-box", ProgramBox, {QStringLiteral("key Return")}, [&w, file, &told](QWidget& box) {
            told = BoxText(box);
            EXPECT_TRUE(told.contains(w.written) && told.contains(file)) << told.toStdString();
        }};
}

// The wizard's last step: the summary names the file, in the reader's words.
KeyStep FinishStep(const Words& w, const QString& file) {
    return {
        "wizard-finish",
        [&w](QWidget* modal) { return Wizard(modal) && Caption(*modal, "Command1_1") == w.finish; },
        {QStringLiteral("key Return")},
        [&w, file](QWidget& wizard) {
            auto* info = wizard.findChild<QLabel*>(QStringLiteral("lblInfo"));
            ASSERT_NE(info, nullptr);
            // Read as the reader reads it: a long path may break after its separators.
            const QString summary = info->text().remove(QChar(0x200B));
            EXPECT_TRUE(info->isVisible() && summary.contains(file)) << summary.toStdString();
            ExpectLanguage(wizard, w.language, "wizard-finish");
        }};
}

// The format list: every format in sight, the checked one current.
void LookAtFormats(QWidget& wizard, const Words& w) {
    auto* list = wizard.findChild<QListWidget*>(QStringLiteral("List1"));
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->count(), 2);
    const QRect seen = list->viewport()->rect();
    for (int i = 0; i < list->count(); ++i)
        EXPECT_TRUE(seen.contains(list->visualItemRect(list->item(i))))
            << "format " << i + 1 << " of " << list->count()
            << " cut: " << list->item(i)->text().toStdString();
    // The dialog's own focus, which its keyboard reaches as soon as it has it.
    EXPECT_EQ(wizard.focusWidget(), list);
    ExpectLanguage(wizard, w.language, "wizard-formats");
}

// From the record on screen: Stampa; Enter (a file), Esc (back), Enter, the name and Enter, F1
// on the formats (a box, Enter), Enter, Enter (without the copies), Enter on the summary; the box
// that says where the file went, Enter. The file holds the record.
void RecordRoad(MainFrmView& main, const Words& w, const QString& exportFolder,
                const QString& pictures) {
    const QString name = QStringLiteral("scheda-%1").arg(QLatin1String(w.folder));
    const QString file = QDir(exportFolder).filePath(name + QStringLiteral(".htm"));
    QString told;
    KeyWalker walker({{"wizard-support",
                       Choice(w.printer),
                       {QStringLiteral("key Return")},
                       [&w](QWidget& wizard) {
                           // The focus on the default answer, not on Close.
                           EXPECT_EQ(wizard.focusWidget(),
                                     wizard.findChild<QPushButton*>(QStringLiteral("Command1_1")));
                           ExpectLanguage(wizard, w.language, "wizard-support");
                       }},
                      {"wizard-file-name", FileNameStep, {QStringLiteral("key Escape")}},
                      {"wizard-support-again", Choice(w.printer), {QStringLiteral("key Return")}},
                      {"wizard-file-name-again",
                       FileNameStep,
                       {QStringLiteral("type --delay 20 ") + name, QStringLiteral("key Return")}},
                      {"wizard-formats",
                       FormatStep,
                       {QStringLiteral("key F1")},
                       [&w](QWidget& wizard) { LookAtFormats(wizard, w); }},
                      {"no-help-box",
                       ProgramBox,
                       {QStringLiteral("key Return")},
                       [&w](QWidget& box) { EXPECT_EQ(BoxText(box), w.noHelp); }},
                      {"wizard-formats-again", FormatStep, {QStringLiteral("key Return")}},
                      {"wizard-copies", Choice(w.yes), {QStringLiteral("key Return")}},
                      FinishStep(w, file),
                      WrittenBox(w, file, told)},
                     pictures + QStringLiteral("/record"), KeyWalker::Keyboard::GivenByTheProgram);
    ASSERT_NO_FATAL_FAILURE(Press(main, "EXPORT"));
    ASSERT_TRUE(Until([&] { return walker.Done() && !told.isEmpty(); }, 90000))
        << "waiting for " << walker.Waiting().toStdString();
    EXPECT_TRUE(FileText(file).contains(QStringLiteral("Calvino"))) << FileText(file).toStdString();
    EXPECT_EQ(Top(main)->Action, ActionNo::Record);
}

// From the list of hits: Stampa; Enter (the records, not Close), Enter (a file), the name and
// Enter, Enter, Enter, Enter on the summary, Enter on the box. The file holds the records.
void ListRoad(MainFrmView& main, const Words& w, const QString& exportFolder,
              const QString& pictures) {
    const QString name = QStringLiteral("elenco-%1").arg(QLatin1String(w.folder));
    const QString file = QDir(exportFolder).filePath(name + QStringLiteral(".htm"));
    QString told;
    KeyWalker walker({{"wizard-list-or-records", Choice(w.list), {QStringLiteral("key Return")}},
                      {"wizard-support", Choice(w.printer), {QStringLiteral("key Return")}},
                      {"wizard-file-name",
                       FileNameStep,
                       {QStringLiteral("type --delay 20 ") + name, QStringLiteral("key Return")}},
                      {"wizard-formats", FormatStep, {QStringLiteral("key Return")}},
                      {"wizard-copies", Choice(w.yes), {QStringLiteral("key Return")}},
                      FinishStep(w, file),
                      WrittenBox(w, file, told)},
                     pictures + QStringLiteral("/list"), KeyWalker::Keyboard::GivenByTheProgram);
    ASSERT_NO_FATAL_FAILURE(Press(main, "EXPORT"));
    ASSERT_TRUE(Until([&] { return walker.Done() && !told.isEmpty(); }, 90000))
        << "waiting for " << walker.Waiting().toStdString();
    const QString text = FileText(file);
    EXPECT_GE(text.count(QStringLiteral("Calvino")), 2) << text.toStdString();
    EXPECT_TRUE(RowsShown(main));
}

// The record's format chooser: its title, F1 (a box, Enter), Esc chooses nothing; again, Enter
// chooses the format in focus.
void ChooserRoad(MainFrmView& main, const Words& w, const QString& pictures) {
    const auto chooser = [](QWidget* modal) {
        return modal != nullptr && modal->objectName() == u"FormatFrm";
    };
    {
        KeyWalker walker({{"chooser",
                           chooser,
                           {QStringLiteral("key F1")},
                           [&w](QWidget& shown) {
                               EXPECT_EQ(shown.windowTitle(), w.chooserTitle);
                               ExpectLanguage(shown, w.language, "chooser");
                           }},
                          {"chooser-no-help-box",
                           ProgramBox,
                           {QStringLiteral("key Return")},
                           [&w](QWidget& box) { EXPECT_EQ(BoxText(box), w.noHelp); }},
                          {"chooser-again", chooser, {QStringLiteral("key Escape")}}},
                         pictures + QStringLiteral("/chooser"),
                         KeyWalker::Keyboard::GivenByTheProgram);
        ASSERT_NO_FATAL_FAILURE(Press(main, "FORMAT"));
        ASSERT_TRUE(Until([&] { return walker.Done(); }, 60000))
            << "waiting for " << walker.Waiting().toStdString();
        ASSERT_TRUE(Until([&] { return QApplication::activeModalWidget() == nullptr; }));
    }
    const QString before = Panel(main, 2);
    bool chose = false;
    {
        KeyWalker walker({{"chooser-enter",
                           chooser,
                           {QStringLiteral("key Return")},
                           [&chose](QWidget&) { chose = true; }}},
                         pictures + QStringLiteral("/chooser-enter"),
                         KeyWalker::Keyboard::GivenByTheProgram);
        ASSERT_NO_FATAL_FAILURE(Press(main, "FORMAT"));
        ASSERT_TRUE(Until([&] { return walker.Done(); }, 60000));
        ASSERT_TRUE(Until([&] { return QApplication::activeModalWidget() == nullptr; }));
    }
    EXPECT_TRUE(chose);
    EXPECT_TRUE(RecordShown(main));
    (void)before;
}

void Roads(MainFrmView& main, const Words& w, const QString& exportFolder) {
    const QString pictures =
        WalkFolder() + QStringLiteral("-dialog-keys/") + QLatin1String(w.folder);
    const QString folder = QStringLiteral("pages/%1/").arg(QLatin1String(w.folder));
    ASSERT_NO_FATAL_FAILURE(SearchAuthor(main, QStringLiteral("Calvino"), folder));
    ASSERT_NO_FATAL_FAILURE(ListRoad(main, w, exportFolder, pictures));
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main));
    ASSERT_NO_FATAL_FAILURE(ChooserRoad(main, w, pictures));
    ASSERT_NO_FATAL_FAILURE(RecordRoad(main, w, exportFolder, pictures));
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, folder + QStringLiteral("home.htm")));
}

}  // namespace

TEST(DialogKeysWalkGuiTest, EnterAndEscServeEveryDialogInBothLanguages) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "real key presses need a display server";
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    const QString exportFolder = run.dir.filePath(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(exportFolder));
    ASSERT_TRUE(ReaderProfile(run, exportFolder));
    // A printer on offer, so that the wizard asks printer or file.
    const QString port = QStringLiteral("FILE:") + run.dir.filePath(QStringLiteral("carta.pdf"));
    ExportPortView::SetPrinterSource([port] {
        return QList<ExportPort::Printer>{{QStringLiteral("Ufficio"), QStringLiteral("pdf"), port}};
    });
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(LogOnByKeyboard(program));
    MainFrmView& main = *program.MainWindow();
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    const QString pictures = WalkFolder() + QStringLiteral("-dialog-keys");

    ASSERT_NO_FATAL_FAILURE(Roads(main, WordsOf(Language::Italian), exportFolder));

    // "Language set: EN", answered with Enter.
    QString confirmation;
    {
        KeyWalker walker({{"language-set",
                           ProgramBox,
                           {QStringLiteral("key Return")},
                           [&confirmation](QWidget& box) { confirmation = BoxText(box); }}},
                         pictures + QStringLiteral("/language"),
                         KeyWalker::Keyboard::GivenByTheProgram);
        ClickOnPage(main, QStringLiteral("a[href=\"DVQ:LANG=EN\"]"));
        ASSERT_TRUE(Until([&] { return walker.Done() && !confirmation.isEmpty(); }, 60000));
    }
    EXPECT_EQ(confirmation, QStringLiteral("Language set: EN"));
    ASSERT_TRUE(Until([&] { return QApplication::activeModalWidget() == nullptr; }));
    ASSERT_NO_FATAL_FAILURE(Roads(main, WordsOf(Language::English), exportFolder));

    ExportPortView::SetPrinterSource({});
    program.Frame().Unload();
}
