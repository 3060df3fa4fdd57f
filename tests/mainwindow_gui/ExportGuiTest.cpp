// Printing and export on the demo: from a list of titles with two keys checked, EXPORT opens the
// print wizard, whose steps lead to an HTML file holding those titles; then to a printer that
// writes a PDF file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cstdio>
#include <deque>
#include <functional>

#include "TestFiles.h"
#include "client/app/MainWindowParts.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/RowPicView.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/mainwindow/views/QueryProgressView.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/output/views/ExportPortView.h"
#include "client/startup/qlcModuleIdle.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/PrinterQueue.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// Plays the reader's moves in the print wizard while it is up: each move waits until its step is
// on screen (`ready`), then acts on the dialog.
class WizardPlayer final {
public:
    struct Move {
        std::function<bool(QDialog&)> ready;
        std::function<void(QDialog&)> act;
    };
    explicit WizardPlayer(std::deque<Move> moves) : moves_(std::move(moves)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(100);
    }
    bool Done() const { return moves_.empty(); }

    static QPushButton* Button(QDialog& d, const char* name) {
        return d.findChild<QPushButton*>(QLatin1String(name));
    }
    // The step whose answer button 1 reads `caption`.
    static std::function<bool(QDialog&)> Shows(const QString& caption) {
        return [caption](QDialog& d) {
            QPushButton* b = Button(d, "Command1_1");
            return b != nullptr && b->isVisible() && b->text() == caption;
        };
    }
    static std::function<void(QDialog&)> Press(const char* name) {
        return [name](QDialog& d) { Button(d, name)->click(); };
    }

private:
    void Tick() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() != u"PrintFrm" || moves_.empty())
            return;
        if (!moves_.front().ready(*dialog))
            return;
        Move move = moves_.front();
        moves_.pop_front();
        move.act(*dialog);
    }

    std::deque<Move> moves_;
    QTimer timer_;
};

class ExportGuiTest : public DemoCatalogTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoCatalogTest::SetUp());
        if (IsSkipped())
            return;
        globals.NewMessageDialog = [this] { return std::make_unique<NotedBox>(shown_); };
        pdf = out.filePath(QStringLiteral("stampa.pdf"));
        // The demo's single export folder, and a printer that writes a PDF file.
        registry.Config().ExportPath = out.path();
        registry.Config().ExportPrinters = QStringLiteral("PDF|FILE:") + pdf + u'|';
        ExportPortView::SetPrinterSource([this] {
            return QList<ExportPort::Printer>{
                {QStringLiteral("PDF"), QStringLiteral("pdf"), QStringLiteral("FILE:") + pdf}};
        });
        view = std::make_unique<MainFrmView>(globals, MainWindowParts::Maker());
        // The program's own progress box, as QRove makes it.
        globals.NewQueryProgressDialog = [this]() -> std::unique_ptr<QueryProgressDialog> {
            return std::make_unique<QueryProgressView>(view.get());
        };
        ASSERT_NO_FATAL_FAILURE(ShowAndStart(*view, QSize(800, 600)));
    }
    void TearDown() override {
        view.reset();
        ExportPortView::SetPrinterSource({});
        KxRtxOle::Utility::SetMessageBoxHandler({});
    }
    // The boxes this test's program showed: each test starts with none.
    QStringList& boxes() { return shown_; }

    MainFrm& Frm() { return view->Logic(); }
    // The list of titles on screen.
    void TitlesShown() {
        ActionRecord rec;
        rec.Action = ActionNo::Browse;
        rec.ActionArg = QStringLiteral("TITLES");
        bool stop = false;
        ASSERT_FALSE(Frm().Configure(rec, false, 0, stop))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(
            WaitFor([&] { return MainWindowParts::Of(*view).BrowseList().Rows().isVisible(); }));
    }
    qlcBrowse& List() { return qlcModule::StackTop(Frm().Stack())->Browse(); }
    QString KeyText(qint32 keyNo) {
        QString text;
        qint32 occs = 0;
        EXPECT_EQ(qlcModule::BrowseKeyLoad(Frm().CatalogContext(), List(), keyNo, 0, text, occs),
                  0);
        return text.section(u'\t', 0, 0);
    }

    // The text of a PDF file as poppler reads it, white space made single.
    static QString PdfText(const QString& file) {
        QProcess run;
        run.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
        EXPECT_TRUE(run.waitForFinished(20000)) << "pdftotext (poppler-utils, scripts/setup)";
        return QString::fromUtf8(run.readAllStandardOutput()).simplified();
    }
    // The records of a MARC file (`format` "marc" or "marcxml") in YAZ's line form.
    static QString MarcDump(const QString& file, const QString& format) {
        QProcess run;
        run.start(QStringLiteral("yaz-marcdump"), {QStringLiteral("-i"), format, file});
        EXPECT_TRUE(run.waitForFinished(20000)) << "yaz-marcdump (yaz, scripts/setup)";
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        return QString::fromUtf8(run.readAllStandardOutput());
    }
    // The first page of a PDF file as a picture in the demo's run folder, for a person to look at.
    static void SavePdfPicture(const QString& file, const QString& name) {
        const QString folder = QStringLiteral(QR_DEMO_RUN_DIR "/export");
        ASSERT_TRUE(QDir().mkpath(folder));
        QProcess run;
        run.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                   QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                   QStringLiteral("-l"), QStringLiteral("1"), file, folder + u'/' + name});
        EXPECT_TRUE(run.waitForFinished(20000));
        EXPECT_TRUE(QFileInfo::exists(folder + u'/' + name + QStringLiteral(".png")));
    }

    QStringList shown_;
    QTemporaryDir out;
    QString pdf;
    std::unique_ptr<MainFrmView> view;
};

}  // namespace

TEST_F(ExportGuiTest, TwoCheckedTitlesToAnHtmlFileAndToAPdfPrinter) {
    ASSERT_NO_FATAL_FAILURE(TitlesShown());
    const qint32 first = List().NextItem(0);
    const qint32 second = List().NextItem(List().NextItem(first));
    List().SetChecked(first, true);
    List().SetChecked(second, true);

    const QString shots = qEnvironmentVariable("QR_SCREENSHOT_DIR");
    const auto shoot = [&](const char* name) {
        return [shots, name](QDialog& d) {
            if (!shots.isEmpty()) {
                EXPECT_TRUE(d.grab().save(QDir(shots).filePath(QLatin1String(name))));
            }
        };
    };
    using W = WizardPlayer;
    {
        // The selected titles, to a file, named, and the summary ended.
        W player({
            {W::Shows(QStringLiteral("Selezionate")), W::Press("Command1_1")},
            {W::Shows(QStringLiteral("File")),
             [&](QDialog& d) {
                 shoot("export-wizard.png")(d);
                 W::Button(d, "Command1_1")->click();
             }},
            {[](QDialog& d) {
                 return d.findChild<QLineEdit*>(QStringLiteral("Text1"))->isVisible();
             },
             [](QDialog& d) {
                 d.findChild<QLineEdit*>(QStringLiteral("Text1"))
                     ->setText(QStringLiteral("titoli.htm"));
                 W::Button(d, "Command1_1")->click();
             }},
            {W::Shows(QStringLiteral("Fine")),
             [&](QDialog& d) {
                 // The summary names the file that "Fine" writes, in words (a long path may
                 // break after its separators).
                 EXPECT_EQ(
                     d.findChild<QLabel*>(QStringLiteral("lblInfo"))->text().remove(QChar(0x200B)),
                     QStringLiteral("File: ") + out.filePath(QStringLiteral("titoli.htm")));
                 shoot("export-wizard-summary.png")(d);
                 W::Button(d, "Command1_1")->click();
             }},
        });
        // The toolbar's PRINT button runs EXPORT.
        Frm().tlbrMain_ButtonClick(QStringLiteral("EXPORT"));
        EXPECT_TRUE(player.Done());
    }
    // The reader is told where the file went.
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("L'esportazione è stata scritta in:\n") +
                                   out.filePath(QStringLiteral("titoli.htm"))});
    boxes().clear();
    const QByteArray html = TestFiles::ReadAll(out.filePath(QStringLiteral("titoli.htm")));
    EXPECT_TRUE(html.startsWith("<html><head><meta charset=\"utf-8\"></head><body>"))
        << html.left(60).toStdString();
    EXPECT_TRUE(html.contains(KeyText(first).toHtmlEscaped().toUtf8()));
    EXPECT_TRUE(html.contains(KeyText(second).toHtmlEscaped().toUtf8()));
    EXPECT_EQ(html.count("<br><br>"), 2);
    EXPECT_EQ(List().SelectedItems, 2);

    const QStringList titles{KeyText(first), KeyText(second)};
    {
        // The same titles to the printer.
        W player({
            {W::Shows(QStringLiteral("Selezionate")), W::Press("Command1_1")},
            {W::Shows(QStringLiteral("File")), W::Press("Command1_0")},
            {W::Shows(QStringLiteral("Fine")), W::Press("Command1_1")},
        });
        Frm().tlbrMain_ButtonClick(QStringLiteral("EXPORT"));
        EXPECT_TRUE(player.Done());
    }
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(pdf).size() > 0; }, 20000));
    EXPECT_TRUE(TestFiles::ReadAll(pdf).startsWith("%PDF"));
    {
        // What reached paper: the two titles as text, not the page's source.
        const QString printed = PdfText(pdf);
        EXPECT_TRUE(printed.contains(KeyText(first).simplified().left(20)))
            << printed.toStdString();
        EXPECT_TRUE(printed.contains(KeyText(second).simplified().left(20)));
        EXPECT_FALSE(printed.contains(u'<')) << "no tag printed: " << printed.toStdString();
        SavePdfPicture(pdf, QStringLiteral("printed-titles"));
    }

    // OR of the two titles: their records, as records, to a file in their own pages.
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("OR"), {}, false), 0);
    ASSERT_EQ(List().Name, u"RECORDLIST");
    ASSERT_TRUE(
        WaitFor([&] { return MainWindowParts::Of(*view).BrowseList().Rows().isVisible(); }));
    const qint32 records = List().Keys;
    ASSERT_GE(records, 2);
    {
        W player({
            {W::Shows(QStringLiteral("Notizie")), W::Press("Command1_1")},
            {W::Shows(QStringLiteral("File")), W::Press("Command1_1")},
            {[](QDialog& d) {
                 return d.findChild<QLineEdit*>(QStringLiteral("Text1"))->isVisible();
             },
             [](QDialog& d) {
                 d.findChild<QLineEdit*>(QStringLiteral("Text1"))
                     ->setText(QStringLiteral("notizie"));
                 W::Button(d, "Command1_1")->click();
             }},
            // The default format is checked already.
            {W::Shows(QStringLiteral("Avanti >")), W::Press("Command1_1")},
            {W::Shows(QStringLiteral("No")), W::Press("Command1_1")},
            {W::Shows(QStringLiteral("Fine")), W::Press("Command1_1")},
        });
        Frm().tlbrMain_ButtonClick(QStringLiteral("EXPORT"));
        EXPECT_TRUE(player.Done());
    }
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("L'esportazione è stata scritta in:\n") +
                                   out.filePath(QStringLiteral("notizie.htm"))});
    boxes().clear();
    // The typed name gets the page's extension; the file is UTF-8 and keeps no program links.
    const QByteArray pages = TestFiles::ReadAll(out.filePath(QStringLiteral("notizie.htm")));
    EXPECT_EQ(pages.count("<hr>"), records);
    EXPECT_EQ(pages.count("<html"), 1);
    EXPECT_FALSE(pages.contains("windows-1252"));
    EXPECT_TRUE(pages.contains("charset=utf-8"));
    EXPECT_FALSE(pages.toLower().contains("dvq:"));

    // The record list's pop-up entry "Esporta in MARC": the export server plug-in writes the
    // same records as ISO 2709 and MARCXML, which YAZ reads back with their titles.
    QString marc;
    for (const MainFrm::PopupEntry& entry : Frm().O_POPUP) {
        if (entry.Caption == u"Esporta in MARC")
            marc = entry.Tag;
    }
    ASSERT_FALSE(marc.isEmpty()) << "the demo's record list offers the MARC export";
    Frm().tlbrMain_ButtonClick(marc);
    const QString iso = out.filePath(QStringLiteral("notizie.mrc"));
    const QString xml = out.filePath(QStringLiteral("notizie.xml"));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(xml); }))
        << boxes().join(u'|').toStdString();
    for (const auto& [file, format] : {std::pair{iso, "marc"}, std::pair{xml, "marcxml"}}) {
        const QString dump = MarcDump(file, QLatin1String(format));
        EXPECT_EQ(dump.count(QRegularExpression(QStringLiteral("^200 "),
                                                QRegularExpression::MultilineOption)),
                  records)
            << format;
        for (const QString& title : titles)
            EXPECT_TRUE(dump.contains(title.simplified().left(20)))
                << format << ": " << title.toStdString();
    }
    // Both files are named to the reader.
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("L'esportazione è stata scritta in:\n") + iso +
                                   u'\n' + xml});
    boxes().clear();
    EXPECT_TRUE(view->isEnabled());

    // A second export keeps the first: the new pair takes the next number, and says so.
    const QByteArray firstIso = TestFiles::ReadAll(iso);
    Frm().tlbrMain_ButtonClick(marc);
    const QString iso2 = out.filePath(QStringLiteral("notizie-2.mrc"));
    const QString xml2 = out.filePath(QStringLiteral("notizie-2.xml"));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(xml2); }))
        << boxes().join(u'|').toStdString();
    EXPECT_EQ(TestFiles::ReadAll(iso), firstIso);
    EXPECT_EQ(TestFiles::ReadAll(iso2), firstIso);
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("L'esportazione è stata scritta in:\n") + iso2 +
                                   u'\n' + xml2});
    boxes().clear();
}

// A link that someone put at the export's name, leading out of the export folder: the export
// goes beside it, and the file it leads to stays as it was.
TEST_F(ExportGuiTest, ALinkAtTheMarcExportsNameIsNeverWrittenThrough) {
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.mrc"));
    ASSERT_TRUE(TestFiles::WriteAll(victim, "victim"));
    ASSERT_TRUE(QFile::link(victim, out.filePath(QStringLiteral("notizie.mrc"))));
    ASSERT_NO_FATAL_FAILURE(TitlesShown());
    // Two titles, so that their records come as a list.
    const qint32 first = List().NextItem(0);
    List().SetChecked(first, true);
    List().SetChecked(List().NextItem(List().NextItem(first)), true);
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("OR"), {}, false), 0);
    ASSERT_EQ(List().Name, u"RECORDLIST");
    ASSERT_TRUE(
        WaitFor([&] { return MainWindowParts::Of(*view).BrowseList().Rows().isVisible(); }));
    QString marc;
    for (const MainFrm::PopupEntry& entry : Frm().O_POPUP) {
        if (entry.Caption == u"Esporta in MARC")
            marc = entry.Tag;
    }
    ASSERT_FALSE(marc.isEmpty());
    Frm().tlbrMain_ButtonClick(marc);
    ASSERT_TRUE(WaitFor([&] { return !boxes().isEmpty(); }));
    EXPECT_EQ(TestFiles::ReadAll(victim), "victim");
    EXPECT_TRUE(QFileInfo(out.filePath(QStringLiteral("notizie.mrc"))).isSymLink());
    EXPECT_GT(QFileInfo(out.filePath(QStringLiteral("notizie-2.mrc"))).size(), 0);
    EXPECT_TRUE(boxes().first().contains(out.filePath(QStringLiteral("notizie-2.mrc"))))
        << boxes().join(u'|').toStdString();
    boxes().clear();
    EXPECT_TRUE(view->isEnabled());
}

// The export folder gone under the program: the MARC export says so in one plain box, and the
// reader stays on the list.
TEST_F(ExportGuiTest, AMarcExportWithoutItsFolderIsOneBox) {
    const QString gone = out.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(gone));
    registry.Config().ExportPath = gone;
    QStringList errors;
    KxRtxOle::Utility::SetMessageBoxHandler([&errors](const QString& text, qint32, const QString&) {
        errors.append(text);
        return 1;
    });
    ASSERT_NO_FATAL_FAILURE(TitlesShown());
    const qint32 first = List().NextItem(0);
    List().SetChecked(first, true);
    List().SetChecked(List().NextItem(List().NextItem(first)), true);
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("OR"), {}, false), 0);
    ASSERT_EQ(List().Name, u"RECORDLIST");
    ASSERT_TRUE(
        WaitFor([&] { return MainWindowParts::Of(*view).BrowseList().Rows().isVisible(); }));
    const qint32 level = qlcModule::StackLevel(Frm().Stack());
    QString marc;
    for (const MainFrm::PopupEntry& entry : Frm().O_POPUP) {
        if (entry.Caption == u"Esporta in MARC")
            marc = entry.Tag;
    }
    ASSERT_FALSE(marc.isEmpty());
    ASSERT_TRUE(QDir(gone).removeRecursively());
    Frm().tlbrMain_ButtonClick(marc);
    ASSERT_TRUE(WaitFor([&] { return !errors.isEmpty() || !boxes().isEmpty(); }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Nessuna cartella di esportazione.")})
        << boxes().join(u'|').toStdString();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'|').toStdString();
    EXPECT_EQ(qlcModule::StackLevel(Frm().Stack()), level);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_TRUE(view->isEnabled());
    boxes().clear();
}

// The reader hears of it in plain words and stays on the list, the key still checked: the
// program is as sound as before the print.
TEST_F(ExportGuiTest, APrintThePrinterRefusesIsAnErrorTheReaderSees) {
    // A PDF printer whose file cannot be made: the engine ends the print as failed.
    pdf = out.filePath(QStringLiteral("no-such-folder/stampa.pdf"));
    registry.Config().ExportPath.clear();
    registry.Config().ExportPrinters = QStringLiteral("PDF|FILE:") + pdf + u'|';
    QStringList errors;
    KxRtxOle::Utility::SetMessageBoxHandler([&errors](const QString& text, qint32, const QString&) {
        errors.append(text);
        return 1;
    });
    ASSERT_NO_FATAL_FAILURE(TitlesShown());
    const qint32 level = qlcModule::StackLevel(Frm().Stack());
    const qint32 checked = List().NextItem(0);
    List().SetChecked(checked, true);
    using W = WizardPlayer;
    W player({
        {W::Shows(QStringLiteral("Selezionate")), W::Press("Command1_1")},
        {W::Shows(QStringLiteral("Fine")), W::Press("Command1_1")},
    });
    Frm().tlbrMain_ButtonClick(QStringLiteral("EXPORT"));
    EXPECT_TRUE(player.Done());
    ASSERT_TRUE(WaitFor([&] { return !errors.isEmpty(); }));
    ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
    const QString told = errors.first();
    EXPECT_TRUE(told.contains(QStringLiteral("La stampa o l'esportazione non è riuscita.")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("La stampante non ha stampato la pagina.")))
        << told.toStdString();
    // Plain words: no error number, no procedure names.
    for (const char* code : {"Errore 482", "S=", "MainFrm", "ExportHtml"})
        EXPECT_FALSE(told.contains(QLatin1String(code))) << code << ": " << told.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(view->isEnabled());
    // Still on the list, its key still checked, and the error forgotten.
    EXPECT_EQ(qlcModule::StackLevel(Frm().Stack()), level);
    EXPECT_TRUE(MainWindowParts::Of(*view).BrowseList().Rows().isVisible());
    EXPECT_EQ(List().SelectedItems, 1);
    EXPECT_TRUE(List().Checked(checked));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 0);
}

// "Chiudi" in the progress box is the reader's own choice, as a cancelled wizard is: nothing is
// written, no box follows, and the reader stays on the list with its keys still checked.
TEST_F(ExportGuiTest, ACancelInTheProgressBoxKeepsTheReaderOnTheList) {
    QStringList errors;
    KxRtxOle::Utility::SetMessageBoxHandler([&errors](const QString& text, qint32, const QString&) {
        errors.append(text);
        return 1;
    });
    ASSERT_NO_FATAL_FAILURE(TitlesShown());
    const qint32 level = qlcModule::StackLevel(Frm().Stack());
    const qint32 first = List().NextItem(0);
    const qint32 second = List().NextItem(first);
    List().SetChecked(first, true);
    List().SetChecked(second, true);
    // The reader's click on the progress box's button as soon as the box is up: the run asks for
    // it before its first item.
    bool clicked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (clicked || !top->isVisible())
                continue;
            // The wizard has a "Chiudi" of its own; the progress box is the other window.
            for (QPushButton* button : top->findChildren<QPushButton*>()) {
                if (button->isVisible() && button->text() == u"Chiudi" &&
                    button->window()->objectName() != u"PrintFrm") {
                    clicked = true;
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
            }
        }
    });
    watch.start(0);
    using W = WizardPlayer;
    W player({
        {W::Shows(QStringLiteral("Selezionate")), W::Press("Command1_1")},
        {W::Shows(QStringLiteral("File")), W::Press("Command1_1")},
        {[](QDialog& d) { return d.findChild<QLineEdit*>(QStringLiteral("Text1"))->isVisible(); },
         [](QDialog& d) {
             d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("no.htm"));
             W::Button(d, "Command1_1")->click();
         }},
        {W::Shows(QStringLiteral("Fine")), W::Press("Command1_1")},
    });
    Frm().tlbrMain_ButtonClick(QStringLiteral("EXPORT"));
    watch.stop();
    EXPECT_TRUE(player.Done());
    EXPECT_TRUE(clicked);
    QTest::qWait(200);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'|').toStdString();
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("no.htm"))));
    EXPECT_EQ(qlcModule::StackLevel(Frm().Stack()), level);
    EXPECT_TRUE(MainWindowParts::Of(*view).BrowseList().Rows().isVisible());
    EXPECT_EQ(List().SelectedItems, 2);
    EXPECT_TRUE(List().Checked(first));
    EXPECT_TRUE(List().Checked(second));
    EXPECT_TRUE(view->isEnabled());
}

// A printer of the system: the page goes to its queue as a PDF document of text, handed over
// while the progress box is still up; what the queue got reads as the titles printed.
TEST_F(ExportGuiTest, APrintGoesToThePrintersQueueAsText) {
    registry.Config().ExportPrinters = QStringLiteral("Sala|Sala|");
    ExportPortView::SetPrinterSource([] {
        return QList<ExportPort::Printer>{
            {QStringLiteral("Sala"), QStringLiteral("Generic PostScript"), QStringLiteral("Sala")}};
    });
    QList<PrinterQueue::Job> queued;
    bool progressUp = false;
    PrinterQueue::SetSubmitter([&](const PrinterQueue::Job& job) {
        queued.append(job);
        return QString();
    });
    ASSERT_NO_FATAL_FAILURE(TitlesShown());
    const qint32 first = List().NextItem(0);
    List().SetChecked(first, true);
    QElapsedTimer clock;
    using W = WizardPlayer;
    W player({
        {W::Shows(QStringLiteral("Selezionate")), W::Press("Command1_1")},
        {W::Shows(QStringLiteral("File")), W::Press("Command1_0")},
        {W::Shows(QStringLiteral("Fine")),
         [&](QDialog& d) {
             clock.start();
             W::Button(d, "Command1_1")->click();
         }},
    });
    // The progress box is there until the queue has the job.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->objectName() != u"PrintFrm" &&
                qobject_cast<QDialog*>(top) != nullptr && queued.isEmpty())
                progressUp = true;
        }
    });
    watch.start(5);
    Frm().tlbrMain_ButtonClick(QStringLiteral("EXPORT"));
    watch.stop();
    const qint64 handedOver = clock.elapsed();
    EXPECT_TRUE(player.Done());
    PrinterQueue::SetSubmitter({});
    ASSERT_EQ(queued.size(), 1) << boxes().join(u'|').toStdString();
    EXPECT_EQ(queued.first().Printer, QStringLiteral("Sala"));
    EXPECT_TRUE(queued.first().Pdf.startsWith("%PDF"));
    EXPECT_TRUE(progressUp);
    const QString pdfFile = out.filePath(QStringLiteral("queued.pdf"));
    {
        QFile file(pdfFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(queued.first().Pdf);
    }
    const QString printed = PdfText(pdfFile);
    EXPECT_TRUE(printed.contains(KeyText(first).simplified().left(20))) << printed.toStdString();
    std::printf("One page from Fine to the print queue: %lld ms\n",
                static_cast<long long>(handedOver));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'|').toStdString();
    EXPECT_TRUE(view->isEnabled());
}

// A printer added and made the default while the program runs, after a first export made with
// none: the next print goes to its queue, not to the (empty) default of the first.
TEST_F(ExportGuiTest, APrinterAddedWhileTheProgramRunsIsPrintedTo) {
    registry.Config().ExportPrinters = QStringLiteral("DEFAULT");
    QList<ExportPort::Printer> installed;
    ExportPortView::SetPrinterSource([&installed] { return installed; });
    QList<PrinterQueue::Job> queued;
    PrinterQueue::SetSubmitter([&](const PrinterQueue::Job& job) {
        queued.append(job);
        return QString();
    });
    ASSERT_NO_FATAL_FAILURE(TitlesShown());
    const qint32 first = List().NextItem(0);
    List().SetChecked(first, true);
    using W = WizardPlayer;
    {
        W player({
            {W::Shows(QStringLiteral("Selezionate")), W::Press("Command1_1")},
            {[](QDialog& d) {
                 return d.findChild<QLineEdit*>(QStringLiteral("Text1"))->isVisible();
             },
             [](QDialog& d) {
                 d.findChild<QLineEdit*>(QStringLiteral("Text1"))
                     ->setText(QStringLiteral("prima.htm"));
                 W::Button(d, "Command1_1")->click();
             }},
            {W::Shows(QStringLiteral("Fine")), W::Press("Command1_1")},
        });
        Frm().tlbrMain_ButtonClick(QStringLiteral("EXPORT"));
        ASSERT_TRUE(player.Done());
    }
    ASSERT_TRUE(QFile::exists(out.filePath(QStringLiteral("prima.htm"))));
    boxes().clear();

    // The queue the administrator adds now, as the default.
    installed = {{QStringLiteral("q"), QStringLiteral("raw"), QStringLiteral("q")}};
    QStringList steps;
    W player({
        {W::Shows(QStringLiteral("Selezionate")), W::Press("Command1_1")},
        {W::Shows(QStringLiteral("File")), W::Press("Command1_0")},
        {[&](QDialog& d) {
             QPushButton* next = W::Button(d, "Command1_1");
             if (next == nullptr || !next->isVisible())
                 return false;
             steps.append(next->text());
             return next->text() == u"Fine";
         },
         W::Press("Command1_1")},
    });
    // Between the printer and the end the wizard may ask more (the font, the reader's own
    // keys): each such step goes on with its second answer.
    QTimer onwards;
    QObject::connect(&onwards, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() != u"PrintFrm" || player.Done())
            return;
        QPushButton* next = W::Button(*dialog, "Command1_1");
        const QString caption = next != nullptr && next->isVisible() ? next->text() : QString();
        if (caption == u"Avanti" || caption == u"No")
            next->click();
    });
    onwards.start(150);
    Frm().tlbrMain_ButtonClick(QStringLiteral("EXPORT"));
    onwards.stop();
    ASSERT_TRUE(WaitFor([&] { return !queued.isEmpty() || !boxes().isEmpty(); }));
    PrinterQueue::SetSubmitter({});
    EXPECT_TRUE(player.Done()) << steps.join(u'|').toStdString();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'|').toStdString();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued.first().Printer, QStringLiteral("q"));
    EXPECT_TRUE(queued.first().Pdf.startsWith("%PDF"));
    EXPECT_TRUE(view->isEnabled());
}

// No printer on the machine: the wizard does not offer one, and goes from the choice of keys
// straight to the file's name.
TEST_F(ExportGuiTest, WithoutAPrinterTheWizardOffersOnlyAFile) {
    registry.Config().ExportPrinters = QStringLiteral("DEFAULT");
    ExportPortView::SetPrinterSource([] { return QList<ExportPort::Printer>{}; });
    ASSERT_NO_FATAL_FAILURE(TitlesShown());
    List().SetChecked(List().NextItem(0), true);
    QStringList captions;
    using W = WizardPlayer;
    W player({
        {W::Shows(QStringLiteral("Selezionate")), W::Press("Command1_1")},
        {[](QDialog& d) { return d.findChild<QLineEdit*>(QStringLiteral("Text1"))->isVisible(); },
         [&](QDialog& d) {
             for (QPushButton* button : d.findChildren<QPushButton*>())
                 if (button->isVisible())
                     captions.append(button->text());
             d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("solo.htm"));
             W::Button(d, "Command1_1")->click();
         }},
        {W::Shows(QStringLiteral("Fine")), W::Press("Command1_1")},
    });
    Frm().tlbrMain_ButtonClick(QStringLiteral("EXPORT"));
    EXPECT_TRUE(player.Done());
    EXPECT_FALSE(captions.contains(QStringLiteral("Stampante")))
        << captions.join(u'|').toStdString();
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("solo.htm"))));
    // The one box: where the page went.
    ASSERT_EQ(boxes().size(), 1) << boxes().join(u'|').toStdString();
    EXPECT_TRUE(boxes().first().contains(out.filePath(QStringLiteral("solo.htm"))))
        << boxes().first().toStdString();
}

TEST_F(ExportGuiTest, TheIdleEndClosesTheWizardAndBringsTheFirstPageBack) {
    // A kiosk reader walks away from the wizard.
    registry.Config().IdleLimit = 300;
    registry.Config().IdleActions = 2;  // back to the first page
    registry.Config().ClosingTime = 0;
    const qint32 homeLevel = qlcModule::StackLevel(Frm().Stack());
    ASSERT_NO_FATAL_FAILURE(TitlesShown());
    List().SetChecked(List().NextItem(0), true);
    ASSERT_GT(qlcModule::StackLevel(Frm().Stack()), homeLevel);
    bool shown = false;
    using W = WizardPlayer;
    W player({{W::Shows(QStringLiteral("Selezionate")), [&](QDialog&) {
                   shown = true;
                   qlcModule::IdleTimerReset(Frm().Idle());
               }}});
    // The idle check ticks as it does every minute, only sooner.
    view->IdleTimer().start(100);
    Frm().tlbrMain_ButtonClick(QStringLiteral("EXPORT"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the wizard is closed";
    const auto firstPage = [&] {
        qcliStack* top = qlcModule::StackTop(Frm().Stack());
        return qlcModule::StackLevel(Frm().Stack()) == homeLevel && top != nullptr &&
               top->Action == registry.Config().FirstAction &&
               top->ActionArg == registry.Config().FirstActionArg;
    };
    // The idle end waits for the wizard's procedure to return, then builds the first page anew:
    // a whole first step, page set up in the pane included, which a loaded machine slows as any
    // other page load, so it has the bound every page load has here.
    EXPECT_TRUE(WaitFor(firstPage)) << qlcModule::StackLevel(Frm().Stack());
    view->IdleTimer().stop();
    EXPECT_TRUE(QDir(out.path()).isEmpty()) << "nothing written";
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'|').toStdString();
    EXPECT_TRUE(view->isEnabled());
}
