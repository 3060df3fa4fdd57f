// The reader prints the record on screen: a printer that fails is told in plain words and the
// reader stays on the record; on a terminal with no printer the wizard offers only a file.
#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <algorithm>
#include <functional>

#include "WalkHarness.h"
#include "XServerInput.h"
#include "client/output/views/ExportPortView.h"

namespace {

// Answers the print wizard's steps as the reader does: the printer when `printer`, else a file
// named `file`, typed through the X server `x` once the step gives its box the keyboard (with
// `emptyFirst`, after pressing the next button once with no name); the next step of any other
// choice; "Fine" last. The captions of every answer button shown go to `offered`.
class WizardReader final {
public:
    WizardReader(bool printer, QString file, XServerInput& x, WalkLog& log, QWidget& frame,
                 bool emptyFirst = false)
        : printer_(printer),
          file_(std::move(file)),
          x_(x),
          emptyFirst_(emptyFirst),
          log_(log),
          frame_(frame) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(100);
    }
    bool finished = false;
    QStringList offered;
    QString told;  // the box after the wizard
    // The file-name step's words after a next pressed with no name, and once the name is typed.
    QString hinted;
    QString typed;

private:
    QPushButton* Answer(QDialog& d, int i) {
        auto* b = d.findChild<QPushButton*>(QStringLiteral("Command1_%1").arg(i));
        return b != nullptr && b->isVisible() && b->isEnabled() ? b : nullptr;
    }
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        // After the wizard, a box the program shows (where the file went) is read and closed.
        if (modal != nullptr && finished && modal->objectName() != u"PrintFrm" &&
            modal->isVisible() && told.isEmpty()) {
            told = BoxText(*modal);
            log_.Shot(frame_, "print-told");
            PressBoxButton(*modal, QDialogButtonBox::AcceptRole);
            return;
        }
        auto* d = qobject_cast<QDialog*>(modal);
        if (d == nullptr || d->objectName() != u"PrintFrm" || finished)
            return;
        // The wizard as the X server shows it; a step answered is left alone until the press
        // has reached it and the next step is up.
        if (d->internalWinId() == 0 || !x_.OnScreen(d->internalWinId()))
            return;
        if (!answered_.isNull()) {
            if (StepWords(*d) == answered_)
                return;
            answered_ = QString();
        }
        for (int i = 0; i < 3; ++i)
            if (QPushButton* b = Answer(*d, i); b != nullptr && !offered.contains(b->text()))
                offered.append(b->text());
        QPushButton* first = Answer(*d, 0);
        QPushButton* next = Answer(*d, 1);
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("Text1"));
        if (first != nullptr && first->text() == u"Stampante" && next != nullptr &&
            next->text() == u"File") {
            Answer(*d, printer_ ? first : next);
        } else if (name != nullptr && name->isVisible() &&
                   (name->text().isEmpty() || (typing_ && name->text() != file_))) {
            // The reader presses Next with the mouse before typing a name, and reads what the
            // step says once the press has reached it through the X server.
            if (emptyFirst_ && !pressedEmpty_ && next != nullptr) {
                pressedEmpty_ = true;
                wordsBeforePress_ = StepWords(*d);
                x_.ClickAt(next->mapToGlobal(next->rect().center()));
                return;
            }
            if (pressedEmpty_ && hinted.isEmpty()) {
                if (StepWords(*d) == wordsBeforePress_)
                    return;
                hinted = StepWords(*d);
                log_.Shot(frame_, "print-name-missing");
            }
            // The name's letters come in turn: the step waits for all of them.
            if (!typing_ && QApplication::focusWidget() == name)
                typing_ = x_.Type(file_);
        } else if (pressedEmpty_ && name != nullptr && name->isVisible() && typed.isEmpty()) {
            typed = StepWords(*d);
            log_.Shot(frame_, "print-name-typed");
        } else if (next != nullptr && next->text() == u"Fine") {
            log_.Shot(frame_, printer_ ? "print-summary" : "print-to-file-summary");
            finished = true;
            Answer(*d, next);
        } else if (next != nullptr) {
            Answer(*d, next);
        }
    }
    // The button clicked with the X server's mouse, the step it answers noted.
    void Answer(QDialog& d, QPushButton* button) {
        answered_ = StepWords(d);
        x_.ClickAt(button->mapToGlobal(button->rect().center()));
    }
    static QString StepWords(QDialog& d) {
        const auto* words = d.findChild<QLabel*>(QStringLiteral("MsgLab"));
        return words != nullptr ? words->text().remove(QChar(0x200B)) : QString();
    }
    bool printer_;
    QString file_;
    XServerInput& x_;
    bool typing_ = false;
    bool emptyFirst_;
    bool pressedEmpty_ = false;
    QString wordsBeforePress_;
    QString answered_;  // the words of the step last answered, until the next one is up
    WalkLog& log_;
    QWidget& frame_;
    QTimer timer_;
};

// The first page of the PDF file `pdf` as paper shows it: its text holds `text`, and its picture
// (left in `folder` to be looked at) is black on white: white nearly everywhere, no band of
// colour or of dark fill across the top, no coloured ink.
void ExpectPaperPage(const QString& pdf, const QString& text, const QString& folder) {
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"),
                 {QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-enc"),
                  QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(reader.waitForFinished(20000)) << "pdftotext (poppler-utils, scripts/setup)";
    const QString words = QString::fromUtf8(reader.readAllStandardOutput()).simplified();
    EXPECT_TRUE(words.contains(text)) << words.toStdString();
    const QString picture = folder + QStringLiteral("/printed-record");
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
                  QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                  QStringLiteral("-l"), QStringLiteral("1"), pdf, picture});
    ASSERT_TRUE(render.waitForFinished(20000));
    const QImage page(picture + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    qint64 white = 0;
    qint64 coloured = 0;
    qint64 dark = 0;
    qint64 top = 0;
    const int band = page.height() / 8;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            const int spread =
                std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            white += c.red() >= 250 && c.green() >= 250 && c.blue() >= 250 ? 1 : 0;
            coloured += spread > 48 ? 1 : 0;
            if (y < band) {
                ++top;
                dark += c.lightness() < 128 ? 1 : 0;
            }
        }
    }
    const qint64 all = qint64(page.width()) * page.height();
    EXPECT_GT(white * 100, all * 85) << "white " << white << " of " << all;
    EXPECT_LT(coloured * 1000, all) << "coloured " << coloured << " of " << all;
    EXPECT_LT(dark * 100, top * 8) << "dark at the top " << dark << " of " << top;
}

}  // namespace

TEST(WalkPrintGuiTest, APrintThatFailsLeavesTheReaderOnTheRecord) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    const QString exportFolder = run.dir.filePath(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(exportFolder));
    // A printer whose output cannot be made: the engine ends the print as failed.
    const QString port =
        QStringLiteral("FILE:") + run.dir.filePath(QStringLiteral("no/stampa.pdf"));
    ASSERT_TRUE(ReaderProfile(run, exportFolder, QStringLiteral("PDF|") + port + u'|'));
    ExportPortView::SetPrinterSource([port] {
        return QList<ExportPort::Printer>{{QStringLiteral("PDF"), QStringLiteral("pdf"), port}};
    });
    WalkLog log(WalkFolder() + QStringLiteral("-print"));
    QRoveProgram program(run.CommandLine());
    // The program's boxes, read as the reader reads them (after the program installs its own),
    // each answered by the wizard's reader.
    ShownBoxes boxes(false);
    QStringList& told = boxes.texts;
    ASSERT_NO_FATAL_FAILURE(LogOnByKeyboard(program));
    MDIFrmView& frame = program.Frame();
    MainFrmView* mainWindow = program.MainWindow();
    MainFrmView& main = *mainWindow;
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));

    // A record found by a search, on screen.
    ASSERT_NO_FATAL_FAILURE(SearchAuthor(main, QStringLiteral("Calvino")));
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main));
    const QString where = Panel(main, 2);
    const qint32 level = qlcModule::StackLevel(main.Logic().Stack());
    log.Shot(frame, "record");

    // The print button, the printer, "Fine": the printer fails.
    {
        WizardReader reader(true, {}, x, log, frame);
        ASSERT_NO_FATAL_FAILURE(Press(main, "EXPORT"));
        ASSERT_TRUE(Until([&] { return !told.isEmpty() && ShownBoxes::Answered(); }));
        EXPECT_TRUE(reader.finished);
    }
    ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("La stampante non ha stampato la pagina.")))
        << told.first().toStdString();
    EXPECT_FALSE(told.first().contains(QStringLiteral("S="))) << told.first().toStdString();
    // Still on the same record: the record view on top, at the same place in the list.
    ASSERT_TRUE(Until([&] {
        return Top(main) != nullptr && Top(main)->Action == ActionNo::Record && !main.Pane().Busy();
    }));
    EXPECT_EQ(qlcModule::StackLevel(main.Logic().Stack()), level);
    EXPECT_EQ(Panel(main, 2), where);
    EXPECT_TRUE(PageText(main).contains(QStringLiteral("Calvino")));
    log.Shot(frame, "record-after-failed-print");

    // The printer's output can be made now: the record reaches paper black on white, without
    // the screen's masthead, fills and coloured links, and reads as the record.
    told.clear();
    const QString printed = run.dir.filePath(QStringLiteral("no/stampa.pdf"));
    ASSERT_TRUE(QDir(run.dir.path()).mkpath(QStringLiteral("no")));
    {
        WizardReader reader(true, {}, x, log, frame);
        ASSERT_NO_FATAL_FAILURE(Press(main, "EXPORT"));
        ASSERT_TRUE(Until([&] {
            return reader.finished && QFileInfo(printed).size() > 0 && !main.Pane().Busy();
        }));
    }
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectPaperPage(printed, QStringLiteral("Calvino"),
                                            WalkFolder() + QStringLiteral("-print")));
    EXPECT_EQ(Panel(main, 2), where);

    // A terminal with no printer: the wizard offers a file only, and the page is written there.
    // Next with no name tells the reader to type one; once a name is typed, that is no more said.
    told.clear();
    ExportPortView::SetPrinterSource([] { return QList<ExportPort::Printer>{}; });
    {
        WizardReader reader(false, QStringLiteral("scheda"), x, log, frame, true);
        ASSERT_NO_FATAL_FAILURE(Press(main, "EXPORT"));
        const QString file = QDir(exportFolder).filePath(QStringLiteral("scheda.htm"));
        ASSERT_TRUE(Until([&] { return !reader.told.isEmpty() && QFile::exists(file); }));
        EXPECT_FALSE(reader.offered.contains(QStringLiteral("Stampante")))
            << reader.offered.join(u'|').toStdString();
        // The reader is told where the page went.
        EXPECT_TRUE(reader.told.contains(file)) << reader.told.toStdString();
        const QString missing = QStringLiteral("Manca il nome del file: scriverne uno.");
        EXPECT_TRUE(reader.hinted.startsWith(missing)) << reader.hinted.toStdString();
        EXPECT_FALSE(reader.typed.isEmpty());
        EXPECT_FALSE(reader.typed.contains(missing)) << reader.typed.toStdString();
        EXPECT_TRUE(reader.hinted.endsWith(reader.typed)) << reader.typed.toStdString();
    }
    EXPECT_EQ(Top(main)->Action, ActionNo::Record);
    EXPECT_EQ(Panel(main, 2), where);
    log.Shot(frame, "record-after-print-to-file");

    ExportPortView::SetPrinterSource({});
    KxRtxOle::Utility::SetMessageBoxHandler({});
    program.Frame().Unload();
}
