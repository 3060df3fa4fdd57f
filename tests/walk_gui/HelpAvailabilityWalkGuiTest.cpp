// The road of a reader at the keyboard who asks for help while a record shows the availability of
// its copies: F1 typed on the X server's keyboard, the help page, then CLOSE;
// the record comes back with its copies, and "Disponibilità" hides them at the next press
// and brings them back at the one after.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "WalkHarness.h"

namespace {

// The text of the copies' frame of the page the main pane shows; "" without one.
QString CopiesText(MainFrmView& main) {
    return PageValue(main, QStringLiteral("(function(){var f=window.frames['LOAN'];"
                                          "return f&&f.document&&f.document.body?"
                                          "f.document.body.innerText:'';})()"))
        .toString();
}

// The record view on top, its availability shown beside it with the copies.
bool CopiesShown(MainFrmView& main) {
    return Until([&] {
        qcliStack* top = Top(main);
        return top != nullptr && top->Action == ActionNo::Record && top->Record().LoanVisible &&
               !main.Pane().Busy() && main.Pane().url().toLocalFile() == top->Record().FrameFile &&
               CopiesText(main).contains(QStringLiteral("Inv."));
    });
}

// The help view on top, its page shown.
bool HelpShown(MainFrmView& main) {
    return Until([&] {
        qcliStack* top = Top(main);
        return top != nullptr && top->Action == ActionNo::Help && !main.Pane().Busy() &&
               main.Pane().url().toLocalFile().contains(QStringLiteral("/pages/it/"));
    });
}

}  // namespace

TEST(HelpAvailabilityWalkGuiTest, HelpFromTheAvailabilityGivesTheCopiesBack) {
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "keys through the display server need one";
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    WalkLog log(WalkFolder() + QStringLiteral("/help-availability"));
    QRoveProgram program(run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(StartAtHome(program));
    MDIFrmView& frame = program.Frame();
    MainFrmView& main = *program.MainWindow();
    ASSERT_NO_FATAL_FAILURE(SearchAuthor(main, QStringLiteral("Calvino")));
    ClickRow(main, RowText(main, 1));
    ASSERT_TRUE(RecordShown(main));
    const qint32 level = qlcModule::StackLevel(main.Logic().Stack());
    ASSERT_NO_FATAL_FAILURE(Press(main, "OWNED"));
    ASSERT_TRUE(CopiesShown(main)) << CopiesText(main).toStdString();
    log.Shot(frame, "availability");

    // Help, then CLOSE.
    // F1 on the X server's keyboard, to wherever the program has put it: the frame.
    XServerInput x;
    ASSERT_TRUE(x.Key("F1"));
    ASSERT_TRUE(HelpShown(main)) << main.Pane().url().toString().toStdString() << " "
                                 << KxRtxOle::Utility::LastErrorText().toStdString();
    log.Shot(frame, "help");
    ASSERT_NO_FATAL_FAILURE(Press(main, "CLOSE"));
    ASSERT_TRUE(Until([&] { return qlcModule::StackLevel(main.Logic().Stack()) == level; }));
    // The record as it was left: with its copies.
    EXPECT_TRUE(CopiesShown(main))
        << main.Pane().url().toString().toStdString() << " " << CopiesText(main).toStdString();
    log.Shot(frame, "closed");

    // "Disponibilità" goes on from what the reader sees: the copies go, then come again.
    ASSERT_NO_FATAL_FAILURE(Press(main, "OWNED"));
    ASSERT_TRUE(RecordShown(main));
    EXPECT_FALSE(Top(main)->Record().LoanVisible);
    EXPECT_EQ(CopiesText(main), QString());
    log.Shot(frame, "copies-hidden");
    ASSERT_NO_FATAL_FAILURE(Press(main, "OWNED"));
    EXPECT_TRUE(CopiesShown(main)) << CopiesText(main).toStdString();
    log.Shot(frame, "copies-again");
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
