// The export run over the demo catalogue with the wizard answered by a fake window: keys and
// records to files (new, appended, replaced), to the printer through the hidden pane, and the
// ways a run ends early; every path leaves no temporary file behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "TestFiles.h"
#include "browselist/BrowseFakes.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/output/ExportOpeners.h"
#include "client/output/MainFrmPrint.h"
#include "client/output/qlcPrintParms.h"
#include "client/query/QueryProgressDialog.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleLogon.h"
#include "mainwindow/MainFrmFakes.h"
#include "output/OutputFakes.h"
#include "platform/rtx/Constants.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/WaitScope.h"
#include "platform/session/Database.h"
#include "platform/session/Format.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace Utility = KxRtxOle::Utility;
using F = FakePrintFrm;

namespace {

const QString kCatalog = QStringLiteral(QR_DEMO_CATALOG_DIR);

// A progress dialog that notes its values and is cancelled when asked the `cancelAt`-th time.
class FakeProgress final : public QueryProgressDialog {
public:
    FakeProgress(QList<qint32>& values, qint32 cancelAt) : values_(values), cancelAt_(cancelAt) {}
    bool Show() override { return false; }
    bool Cancelled() override { return ++asked_ == cancelAt_; }
    void Close() override {}
    void SetValue(qint32 value) override { values_.append(value); }

private:
    QList<qint32>& values_;
    qint32 cancelAt_;
    qint32 asked_ = 0;
};

class ExportRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(kCatalog + QStringLiteral("/DEMOREC.DBI")))
            GTEST_SKIP() << "no demo catalogue";
        ASSERT_NO_FATAL_FAILURE(DemoReaderLogon(registry, kCatalog, globals, settings, temp));
        globals.NewMessageDialog = [this] { return std::make_unique<NotingDialog>(shown); };
        globals.NewQueryProgressDialog = [this] {
            return std::make_unique<FakeProgress>(progress, cancelAt);
        };
        qlcModule::SessionContextSet(globals);
        frm = std::make_unique<MainFrm>(globals, window);
        frm->Stack().Context = globals.Catalog;
        browse = std::make_unique<MainFrmBrowse>(*frm, view);
        openers = std::make_unique<ExportOpeners>(*frm, *browse, port);
        frm->SetOpeners(openers.get());
        ASSERT_NO_FATAL_FAILURE(HomeFramesPush(frm->Stack()));
        KxRegSvr::ClientConfig& config = registry.Config();
        config.ExportPath = QStringLiteral("Export|") + out.path() + u'|';
        config.ExportPrinters = QStringLiteral("DEFAULT");
        config.FileOwnFlags = 2;
        config.PrinterOwnFlags = 0;
        config.ExportPassword.clear();
    }
    void TearDown() override {
        if (frm)
            frm->SetOpeners(nullptr);
        Utility::ErrorClear();
    }

    MainFrmPrint& Print() { return openers->Print(); }
    qcliStack& Top() { return *qlcModule::StackTop(frm->Stack()); }
    bool Configure(qint32 action, const QString& arg, qint32 keyNo = 0) {
        ActionRecord rec;
        rec.Action = action;
        rec.ActionArg = arg;
        rec.KeyNo = keyNo;
        bool stop = false;
        return frm->Configure(rec, false, 0, stop);
    }
    // The program's temporary files but the record view's own page.
    QStringList TempFiles() {
        QStringList files = QDir(temp.path()).entryList(QDir::Files);
        if (Top().HasRecord())
            files.removeAll(QFileInfo(Top().Record().RecordFile).fileName());
        return files;
    }
    QString Err() { return Utility::LastErrorText(); }

    QTemporaryDir temp;
    QTemporaryDir out;
    KxRegSvr::Registry registry;
    KxRtxOle::IniStore settings;
    qlcGlobals globals;
    FakeWindow window;
    FakeBrowseView view;
    FakeExportPort port;
    QStringList shown;
    QList<qint32> progress;
    qint32 cancelAt = 0;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<MainFrmBrowse> browse;
    std::unique_ptr<ExportOpeners> openers;
};

}  // namespace

TEST(qlcPrintParmsTest, TheQueueGivesNamesBackInOrder) {
    qlcPrintParms p;
    ASSERT_EQ(p.FileListAdd(QStringLiteral("A")), 0);
    ASSERT_EQ(p.FileListAdd(QStringLiteral("B")), 0);
    EXPECT_EQ(p.FileList, QStringLiteral("A") + QChar(0) + u'B' + QChar(0));
    // A name put in front by hand comes first; an empty name is a lone NUL.
    p.FileList = QStringLiteral("C") + QChar(0) + p.FileList;
    ASSERT_EQ(p.FileListAdd(QString()), 0);
    QStringList taken;
    while (!p.FileList.isEmpty())
        taken.append(p.FileListStrip());
    EXPECT_EQ(taken, (QStringList{"C", "A", "B", ""}));
}

TEST(KeyBlockTest, MarkersTabsAndTheBlankLineAtTheEnd) {
    const QString m(QChar(1));
    const struct {
        QString text;
        const char* block;
    } cases[] = {
        {QStringLiteral("A\tB"), "A<br>B<br><br>"},
        {QStringLiteral("A\t[12 notizie]"), "A<br>[12 notizie]<br><br>"},
        {m + QChar(2) + u'W' + m + QChar(2), "<b>W</b><br><br>"},
        {m + QChar(1) + u'W' + m + QChar(1) + u' ' + m + QChar(8) + u'U', "<i>W</i> <u>U<br><br>"},
        {m + QChar(16) + u'W' + m + QChar(16), "W<br><br>"},
        {m + QChar(4) + u'S' + m + QChar(4), "<s>S</s><br><br>"},
        {QStringLiteral("\tA\t\t"), "A<br><br>"},
        {QStringLiteral("A\t"), "A<br><br>"},
        {QStringLiteral("R&D <x>"), "R&amp;D &lt;x&gt;<br><br>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainFrmPrint::KeyBlock(c.text), QLatin1String(c.block)) << c.block;
}

// What the set-up offers the wizard: each limit the smaller of the configuration's and the
// database's, a negative one meaning none; the export font 10 when the configuration leaves its
// size 0, which the configuration then holds; of the formats marked default the last one with
// a caption proposed.
TEST_F(ExportRunTest, TheSetUpsLimitsFontAndDefaultFormat) {
    ASSERT_FALSE(Configure(ActionNo::Record, QStringLiteral("RECORDS"), 1)) << Err().toStdString();
    // The record view's own record set, lent to the run.
    const std::shared_ptr<qlcRecord> record(&Top().Record(), [](qlcRecord*) {});
    KxRegSvr::Database& database = *registry.CurrentDatabase();
    KxRegSvr::ClientConfig& config = registry.Config();
    // The reader closes the wizard at once: the offers are read from the parameters it got.
    const auto offered = [&] {
        std::unique_ptr<qlcPrintParms> parms;
        qint32 result = 0;
        port.answers.clear();
        Print().ExportParms(parms, nullptr, record, result);
        Print().PrintShown = false;
        EXPECT_NE(result, 0);
        return parms;
    };
    const qint32 none = KxRtxOle::Constants::NoLimit;
    const struct {
        qint32 configured, database, limit;
    } limits[] = {{-1, 500, 500},  {-1, -1, none}, {300, 200, 200},
                  {200, 300, 200}, {0, 500, 0},    {700, -5, 700}};
    for (const auto& c : limits) {
        config.PrinterMaxItems = c.configured;
        config.PrinterMaxRecs = c.configured;
        config.FileMaxItems = c.configured;
        config.FileMaxRecs = c.configured;
        database.PrinterMaxItems = c.database;
        database.PrinterMaxRecs = c.database;
        database.FileMaxItems = c.database;
        database.FileMaxRecs = c.database;
        const std::unique_ptr<qlcPrintParms> parms = offered();
        ASSERT_NE(parms, nullptr);
        for (const qint32 limit : {parms->OutputPrnMaxItems, parms->OutputPrnMaxRecs,
                                   parms->OutputFileMaxItems, parms->OutputFileMaxRecs})
            EXPECT_EQ(limit, c.limit) << c.configured << " " << c.database;
    }

    config.ExportFontSize = 0;
    std::unique_ptr<qlcPrintParms> parms = offered();
    ASSERT_NE(parms, nullptr);
    ASSERT_TRUE(parms->OutputFont);
    EXPECT_EQ(parms->OutputFont->Size, 10);
    EXPECT_EQ(config.ExportFontSize, 10);
    EXPECT_EQ(parms->OutputFont->Name, QStringLiteral("Row Font"));
    config.ExportFontSize = 14;
    EXPECT_EQ(offered()->OutputFont->Size, 14);

    // Two formats marked default, then a third without a caption: the second is proposed.
    ASSERT_FALSE(parms->RecName.isEmpty());
    KxRegSvr::TableDef& table = **database.Tables.Item(parms->RecName);
    ASSERT_GE(table.Formats.Count(), 2);
    for (const auto& format : table.Formats)
        format->Default = false;
    (*table.Formats.Item(1))->Default = true;
    (*table.Formats.Item(2))->Default = true;
    auto untitled = std::make_shared<KxRegSvr::Format>();
    untitled->OutputType = 7;
    untitled->Default = true;
    ASSERT_FALSE(table.Formats.Add(untitled));
    parms = offered();
    EXPECT_EQ(parms->OutputFormat, 2);
    const QStringList entries = parms->OutputFormats.split(u'\t');
    for (qsizetype i = 1; i < entries.size(); i += 3)
        EXPECT_NE(entries.at(i).toInt(), table.Formats.Count())
            << parms->OutputFormats.toStdString();
}

TEST_F(ExportRunTest, TwoCheckedTitlesToAFile) {
    ASSERT_FALSE(Configure(ActionNo::Browse, QStringLiteral("TITLES"))) << Err().toStdString();
    qlcBrowse& list = Top().Browse();
    const qint32 first = list.NextItem(0);
    const qint32 third = list.NextItem(list.NextItem(first));
    list.SetChecked(first, true);
    list.SetChecked(third, true);
    ASSERT_EQ(list.SelectedItems, 2);
    // Selected, file, the name, end.
    port.answers = {F::Click(1), F::Click(1), F::Type(QStringLiteral("titles.htm")), F::Click(1),
                    F::Click(1)};
    ASSERT_EQ(Print().BrowseExport({}), 0) << Err().toStdString();
    EXPECT_EQ(port.lastPictures, (QList<qint32>{32751, 32752, 32753, 32755}));
    EXPECT_EQ(progress, (QList<qint32>{1, 2, 2}));
    // UTF-8, declared: the file leaves the program.
    QByteArray expected = "<html><head><meta charset=\"utf-8\"></head><body>\r\n";
    for (qint32 key : {first, third}) {
        QString text;
        qint32 occs = 0;
        ASSERT_EQ(qlcModule::BrowseKeyLoad(frm->CatalogContext(), list, key, 0, text, occs), 0);
        // The count agrees in number with the key's records.
        const QString block = MainFrmPrint::KeyBlock(
            text + QStringLiteral("\t[%1 %2]")
                       .arg(occs)
                       .arg(occs == 1 ? QStringLiteral("notizia") : QStringLiteral("notizie")));
        expected += block.toUtf8() + "\r\n";
    }
    expected += "</body></html>\r\n";
    EXPECT_EQ(TestFiles::ReadAll(out.filePath(QStringLiteral("titles.htm"))), expected);
    // The reader is told where the file went.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().endsWith(u'\n' + out.filePath(QStringLiteral("titles.htm"))))
        << shown.last().toStdString();
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
    EXPECT_EQ(list.SelectedItems, 2) << "the list keeps its selection";
    EXPECT_FALSE(Print().PrintShown);
    EXPECT_TRUE(port.enabled);
}

TEST_F(ExportRunTest, ARecordToAFileThenAppendedThenReplaced) {
    ASSERT_FALSE(Configure(ActionNo::Record, QStringLiteral("RECORDS"), 1)) << Err().toStdString();
    const QString target = out.filePath(QStringLiteral("rec.htm"));
    // File, the name, the format list (the default checked), not in their own format, end.
    port.answers = {F::Click(1), F::Type(QStringLiteral("rec.htm")),
                    F::Click(1), F::Click(1),
                    F::Click(1), F::Click(1)};
    ASSERT_FALSE(openers->RecordViewExport({})) << Err().toStdString();
    EXPECT_EQ(port.lastPictures, (QList<qint32>{32752, 32753, 32754, 32758, 32755}));
    const QByteArray once = TestFiles::ReadAll(target);
    EXPECT_TRUE(once.contains("I promessi sposi"));
    EXPECT_EQ(once.count("<hr>"), 1) << "the separator after the record";
    EXPECT_TRUE(QFile::exists(Top().Record().RecordFile)) << "the view's page written again";
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();

    // The file exists: append (the default answer) puts the old text first.
    port.answers = {F::Click(1), F::Type(QStringLiteral("rec.htm")),
                    F::Click(1), F::Click(0),
                    F::Click(1), F::Click(1),
                    F::Click(1)};
    ASSERT_FALSE(openers->RecordViewExport({})) << Err().toStdString();
    const QByteArray twice = TestFiles::ReadAll(target);
    EXPECT_EQ(twice.count("I promessi sposi"), 2 * once.count("I promessi sposi"));
    EXPECT_EQ(twice.count("<html"), 1);
    EXPECT_TRUE(TempFiles().isEmpty());

    port.answers = {F::Click(1), F::Type(QStringLiteral("rec.htm")),
                    F::Click(1), F::Click(1),
                    F::Click(1), F::Click(1),
                    F::Click(1)};
    ASSERT_FALSE(openers->RecordViewExport({})) << Err().toStdString();
    EXPECT_EQ(TestFiles::ReadAll(target), once);
}

// A link someone put at the export's name, leading out of the export folder: appending never
// reads the file it leads to into the export, and replacing replaces the link, not that file.
TEST_F(ExportRunTest, ALinkAtTheTargetIsNeitherReadNorWrittenThrough) {
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.htm"));
    ASSERT_TRUE(TestFiles::WriteAll(victim, "<html>secret</html>"));
    const QString target = out.filePath(QStringLiteral("rec.htm"));
    ASSERT_TRUE(QFile::link(victim, target));
    ASSERT_FALSE(Configure(ActionNo::Record, QStringLiteral("RECORDS"), 1)) << Err().toStdString();
    port.answers = {F::Click(1), F::Type(QStringLiteral("rec.htm")),
                    F::Click(1), F::Click(0),
                    F::Click(1), F::Click(1),
                    F::Click(1)};
    (void)openers->RecordViewExport({});
    EXPECT_EQ(TestFiles::ReadAll(victim), "<html>secret</html>");
    EXPECT_FALSE(TestFiles::ReadAll(target).contains("I promessi sposi") &&
                 TestFiles::ReadAll(target).contains("secret"))
        << "the outside file's text never joins the export";

    QFile::remove(target);
    ASSERT_TRUE(QFile::link(victim, target));
    port.answers = {F::Click(1), F::Type(QStringLiteral("rec.htm")),
                    F::Click(1), F::Click(1),
                    F::Click(1), F::Click(1),
                    F::Click(1)};
    ASSERT_FALSE(openers->RecordViewExport({})) << Err().toStdString();
    EXPECT_EQ(TestFiles::ReadAll(victim), "<html>secret</html>");
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_TRUE(TestFiles::ReadAll(target).contains("I promessi sposi"));
}

TEST_F(ExportRunTest, RecordsPrintedThroughTheHiddenPane) {
    ASSERT_FALSE(Configure(ActionNo::Record, QStringLiteral("RECORDS"), 2)) << Err().toStdString();
    // Printer, the format list, end.
    port.answers = {F::Click(0), F::Click(1), F::Click(1)};
    ASSERT_FALSE(openers->RecordViewExport({})) << Err().toStdString();
    EXPECT_EQ(port.pane.prints, (QList<bool>{false}));
    ASSERT_EQ(port.pane.navigated.size(), 1);
    EXPECT_EQ(port.panesCreated, 1);
    EXPECT_EQ(port.panesRemoved, 1);
    EXPECT_TRUE(TempFiles().isEmpty()) << "the printed page is gone";
    EXPECT_TRUE(port.follows.isEmpty()) << "the default printer stays";
}

TEST_F(ExportRunTest, ANamedPrinterIsChosenByPortAndPutBack) {
    registry.Config().ExportPrinters = QStringLiteral("Office|lpt2|");
    registry.Config().ExportPath.clear();
    port.printers = {{QStringLiteral("Laser"), QStringLiteral("d"), QStringLiteral("LPT2")}};
    ASSERT_FALSE(Configure(ActionNo::Record, QStringLiteral("RECORDS"), 2));
    port.answers = {F::Click(1), F::Click(1)};
    ASSERT_FALSE(openers->RecordViewExport({})) << Err().toStdString();
    EXPECT_EQ(port.follows, (QStringList{"Laser", "Desk"}));
    EXPECT_EQ(port.pane.prints.size(), 1);

    // A printer that is not installed: told, nothing printed.
    port.printers.clear();
    port.follows.clear();
    port.answers = {F::Click(1), F::Click(1)};
    ASSERT_FALSE(openers->RecordViewExport({}));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(port.pane.prints.size(), 1);
    EXPECT_TRUE(port.follows.isEmpty());
}

TEST_F(ExportRunTest, EarlyEndsAndFailures) {
    ASSERT_FALSE(Configure(ActionNo::Record, QStringLiteral("RECORDS"), 1));
    // A wrong export password: told, no wizard, done.
    registry.Config().ExportPassword = QStringLiteral("not a hash");
    EXPECT_EQ(Print().Export(nullptr, nullptr, {}), 0);
    EXPECT_EQ(shown.size(), 2) << "the prompt, then the refusal";
    EXPECT_EQ(port.wizards, 0);
    registry.Config().ExportPassword.clear();

    // No device allowed.
    shown.clear();
    registry.Config().ExportPath.clear();
    registry.Config().ExportPrinters.clear();
    EXPECT_FALSE(openers->RecordViewExport({}));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(port.wizards, 0);

    // An export spec that names nothing known: the run fails with its reason, which the reader
    // is told in plain words; the command is done and the reader stays on the record.
    Utility::ErrorClear();
    EXPECT_TRUE(Print().RecordViewExport(QStringLiteral("HTMLASK")));
    EXPECT_EQ(Utility::LastErrorNumber(), 20024);
    const QString reason = Utility::LastErrorDescription();
    QStringList told;
    Utility::SetMessageBoxHandler([&told](const QString& text, qint32, const QString&) {
        told.append(text);
        return 1;
    });
    EXPECT_FALSE(openers->RecordViewExport(QStringLiteral("HTMLASK")));
    Utility::SetMessageBoxHandler({});
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(reason)) << told.first().toStdString();
    EXPECT_FALSE(told.first().contains(QStringLiteral("S="))) << told.first().toStdString();
    EXPECT_EQ(Utility::LastErrorNumber(), 0);

    // The wizard closed: done, nothing written.
    registry.Config().ExportPrinters = QStringLiteral("DEFAULT");
    port.answers = {F::Click(1), F::Click(0)};
    EXPECT_FALSE(openers->RecordViewExport(QStringLiteral("html")));
    EXPECT_TRUE(port.pane.prints.isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(ExportRunTest, ACancelInTheProgressDialogWritesNothing) {
    ASSERT_FALSE(Configure(ActionNo::Browse, QStringLiteral("TITLES"))) << Err().toStdString();
    cancelAt = 2;
    port.answers = {F::Click(1), F::Type(QStringLiteral("cut.htm")), F::Click(1), F::Click(1)};
    // A cancel is no failure: nothing is recorded and the command is done.
    KxRtxOle::Utility::ErrorClear();
    EXPECT_EQ(Print().BrowseExport({}), 0);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 0);
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("cut.htm"))));
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
    EXPECT_FALSE(Print().Exporting);
}

TEST_F(ExportRunTest, APagePrintsInItsOwnPaneUntouched) {
    PrintingPane pane;
    EXPECT_FALSE(openers->ExportHtml(&pane));
    EXPECT_EQ(pane.prints, (QList<bool>{false}));
    EXPECT_TRUE(pane.navigated.isEmpty());
    EXPECT_EQ(port.panesCreated, 0);
    EXPECT_TRUE(openers->ExportHtml(nullptr));
}

TEST_F(ExportRunTest, AFileThatLoadsAfterTheRunEndedIsNotPrinted) {
    port.pane.stalls = true;
    Print().Exporting = false;
    EXPECT_EQ(Print().ExportHtml(nullptr, temp.filePath(QStringLiteral("x.htm")), false, 12), 0);
    EXPECT_TRUE(port.pane.prints.isEmpty());
    EXPECT_EQ(port.panesRemoved, 1);
}

// The page printer waits in the event loop with the record view's pane and frame in hand: a BACK
// that comes meanwhile goes back once the printing has returned, not under it.
TEST_F(ExportRunTest, BackWhileThePagePrinterWaitsComesAfterIt) {
    ASSERT_FALSE(Configure(ActionNo::Record, QStringLiteral("RECORDS"), 1)) << Err().toStdString();
    const qint32 level = qlcModule::StackLevel(frm->Stack());
    port.pane.stalls = true;
    Print().Exporting = true;
    bool held = false;
    qint32 during = 0;
    port.onPump = [&] {
        if (during != 0)
            return;
        held = KxRtxOle::WaitScope::Held();
        EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("BACK"), {}, true), 0);
        during = qlcModule::StackLevel(frm->Stack());
        Print().Exporting = false;
    };
    EXPECT_EQ(Print().ExportHtml(nullptr, temp.filePath(QStringLiteral("x.htm")), false, 0), 0);
    EXPECT_TRUE(held);
    EXPECT_EQ(during, level);
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), level - 1);
}

TEST_F(ExportRunTest, AFileNotNamedAsAPageIsPrintedFromACopyThatIs) {
    // The engine reads a ".TMP" file as plain text: the printer would get the page's source.
    const QString file = Utility::TempFileName(temp.path(), {}, QStringLiteral(".TMP"));
    ASSERT_TRUE(TestFiles::WriteAll(file, "<html><body>Titolo</body></html>"));
    Print().Exporting = true;
    EXPECT_EQ(Print().ExportHtml(nullptr, file, false, 0), 0) << Err().toStdString();
    Print().Exporting = false;
    ASSERT_EQ(port.pane.navigated.size(), 1);
    const QString loaded = port.pane.navigated.first().toLocalFile();
    EXPECT_EQ(QFileInfo(loaded).suffix().toLower(), QStringLiteral("htm"));
    EXPECT_EQ(port.pane.printedPages, (QList<QByteArray>{"<html><body>Titolo</body></html>"}));
    EXPECT_FALSE(QFile::exists(loaded));
    EXPECT_TRUE(QFile::exists(file)) << "the caller's file is the caller's";
}

// A view's page on a system without any printer: the reader is told so in plain words before
// anything is sent, and no printer failure follows.
TEST_F(ExportRunTest, APageWithNoPrinterInstalledIsToldSoAndNothingIsSent) {
    port.printers.clear();
    port.current = {};
    PrintingPane pane;
    pane.printerFails = true;
    Utility::ErrorClear();
    EXPECT_FALSE(openers->ExportHtml(&pane));
    EXPECT_TRUE(pane.prints.isEmpty());
    EXPECT_EQ(shown, QStringList{QStringLiteral(
                         "Nessuna stampante è installata: la pagina non può essere stampata.")});
    EXPECT_EQ(Utility::LastErrorNumber(), 0) << Err().toStdString();
}

TEST_F(ExportRunTest, APrintThePrinterRefusesFailsTheRunAndIsShown) {
    port.pane.printerFails = true;
    Print().Exporting = true;
    EXPECT_EQ(Print().ExportHtml(nullptr, temp.filePath(QStringLiteral("x.htm")), false, 0), -1);
    Print().Exporting = false;
    EXPECT_EQ(Utility::LastErrorNumber(), 482) << Err().toStdString();
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("MainFrm.ExportHtml"));

    // Records to the printer: the run fails with the printer's error, which the reader is told;
    // the command itself is done.
    ASSERT_FALSE(Configure(ActionNo::Record, QStringLiteral("RECORDS"), 1));
    QStringList boxes;
    Utility::SetMessageBoxHandler([&boxes](const QString& text, qint32, const QString&) {
        boxes.append(text);
        return 1;
    });
    port.answers = {F::Click(0), F::Click(1), F::Click(1)};
    Utility::ErrorClear();
    EXPECT_FALSE(openers->RecordViewExport({}));
    EXPECT_EQ(Utility::LastErrorNumber(), 0) << Err().toStdString();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("La stampante non ha stampato la pagina.")))
        << boxes.first().toStdString();

    // A view's page: the answer comes after the command, and the reader sees it then.
    boxes.clear();
    PrintingPane pane;
    pane.printerFails = true;
    Utility::ErrorClear();
    EXPECT_FALSE(openers->ExportHtml(&pane));
    Utility::SetMessageBoxHandler({});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("La stampante non ha stampato la pagina.")))
        << boxes.first().toStdString();
    EXPECT_FALSE(boxes.first().contains(QStringLiteral("MainFrm"))) << boxes.first().toStdString();
}

TEST_F(ExportRunTest, AnIdleShutDownOfTheWizardRunsNoExport) {
    ASSERT_FALSE(Configure(ActionNo::Record, QStringLiteral("RECORDS"), 1));
    port.answers = {[this](F&) {
        EXPECT_TRUE(Print().PrintShown);
        Print().ShutDown();
    }};
    // The reader has gone: no failure, so no error box waits on the idle kiosk.
    EXPECT_FALSE(openers->RecordViewExport({})) << Err().toStdString();
    EXPECT_TRUE(port.pane.prints.isEmpty());
    EXPECT_TRUE(QDir(out.path()).isEmpty());
    EXPECT_FALSE(Print().PrintShown);
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(ExportRunTest, AFilePrintsAtTheZoomOfItsFontAndTheMainPaneKeepsItsOwn) {
    qint32 before = 0;
    qint32 low = 0;
    qint32 high = 0;
    ASSERT_FALSE(window.pane.ZoomRange(before, low, high));
    Print().Exporting = true;
    EXPECT_EQ(Print().ExportHtml(nullptr, temp.filePath(QStringLiteral("x.htm")), true, 14), 0);
    Print().Exporting = false;
    EXPECT_EQ(port.pane.prints, (QList<bool>{true}));
    qint32 printed = 0;
    ASSERT_FALSE(port.pane.ZoomRange(printed, low, high));
    EXPECT_EQ(printed, high) << "14 points is the largest level";
    qint32 after = 0;
    ASSERT_FALSE(window.pane.ZoomRange(after, low, high));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(port.pane.silent);
    EXPECT_EQ(port.panesRemoved, 1);
}
