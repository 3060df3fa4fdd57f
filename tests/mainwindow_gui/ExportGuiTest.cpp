// Printing and export on the demo: from a list of titles with two keys checked, EXPORT opens the
// print wizard, whose steps lead to an HTML file holding those titles; then to a printer that
// writes a PDF file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>

#include "TestFiles.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/RowPicView.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/output/views/ExportPortView.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/rtx/UtilityCodec.h"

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
        globals.NewMessageDialog = [] { return std::make_unique<NotedBox>(boxes()); };
        pdf = out.filePath(QStringLiteral("stampa.pdf"));
        // The demo's single export folder, and a printer that writes a PDF file.
        registry.Config().ExportPath = out.path();
        registry.Config().ExportPrinters = QStringLiteral("PDF|FILE:") + pdf + u'|';
        ExportPortView::SetPrinterSource([this] {
            return QList<ExportPort::Printer>{
                {QStringLiteral("PDF"), QStringLiteral("pdf"), QStringLiteral("FILE:") + pdf}};
        });
        view = std::make_unique<MainFrmView>(globals);
        ASSERT_NO_FATAL_FAILURE(ShowAndStart(*view, QSize(800, 600)));
    }
    void TearDown() override {
        view.reset();
        ExportPortView::SetPrinterSource({});
        KxRtxOle::Utility::SetMessageBoxHandler({});
    }
    static QStringList& boxes() {
        static QStringList shown;
        return shown;
    }

    MainFrm& Frm() { return view->Logic(); }
    qlcBrowse& List() { return qlcModule::StackTop(Frm().Stack())->Browse(); }
    QString KeyText(qint32 keyNo) {
        QString text;
        qint32 occs = 0;
        EXPECT_EQ(qlcModule::BrowseKeyLoad(Frm().CatalogContext(), List(), keyNo, 0, text, occs),
                  0);
        return text.section(u'\t', 0, 0);
    }

    QTemporaryDir out;
    QString pdf;
    std::unique_ptr<MainFrmView> view;
};

}  // namespace

TEST_F(ExportGuiTest, TwoCheckedTitlesToAnHtmlFileAndToAPdfPrinter) {
    ActionRecord rec;
    rec.Action = ActionNo::Browse;
    rec.ActionArg = QStringLiteral("TITLES");
    bool stop = false;
    ASSERT_FALSE(Frm().Configure(rec, false, 0, stop))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return view->BrowseList().Rows().isVisible(); }));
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
                 EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblInfo"))->text(),
                           QStringLiteral("FILE=") + out.path());
                 shoot("export-wizard-summary.png")(d);
                 W::Button(d, "Command1_1")->click();
             }},
        });
        // The toolbar's PRINT button runs EXPORT.
        Frm().tlbrMain_ButtonClick(QStringLiteral("EXPORT"));
        EXPECT_TRUE(player.Done());
    }
    const QByteArray html = TestFiles::ReadAll(out.filePath(QStringLiteral("titoli.htm")));
    EXPECT_TRUE(html.startsWith("<html><body>")) << html.left(40).toStdString();
    EXPECT_TRUE(html.contains(KxRtxOle::Utility::ToCp1252(KeyText(first).toHtmlEscaped())));
    EXPECT_TRUE(html.contains(KxRtxOle::Utility::ToCp1252(KeyText(second).toHtmlEscaped())));
    EXPECT_EQ(html.count("<br><br>"), 2);
    EXPECT_EQ(List().SelectedItems, 2);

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

    // OR of the two titles: their records, as records, to a file in their own pages.
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("OR"), {}, false), 0);
    ASSERT_EQ(List().Name, u"RECORDLIST");
    ASSERT_TRUE(WaitFor([&] { return view->BrowseList().Rows().isVisible(); }));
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
    const QByteArray pages = TestFiles::ReadAll(out.filePath(QStringLiteral("notizie")));
    EXPECT_EQ(pages.count("<hr>"), records);
    EXPECT_EQ(pages.count("<html"), 1);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'|').toStdString();
    EXPECT_TRUE(view->isEnabled());
}
