// The print wizard's step machine on a window without a screen: which steps show, what Back,
// close and end give, and what goes back into the parameters.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "output/OutputFakes.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

using F = FakePrintFrm;

// The pictures of the steps.
constexpr qint32 kStart = 32750;
constexpr qint32 kOutList = 32751;
constexpr qint32 kSupport = 32752;
constexpr qint32 kFileName = 32753;
constexpr qint32 kFormat = 32754;
constexpr qint32 kFinish = 32755;
constexpr qint32 kFileCheck = 32756;
constexpr qint32 kDevice = 32757;
constexpr qint32 kOwn = 32758;

class PrintFrmTest : public ::testing::Test {
protected:
    // Parameters that fix everything: keys only, printer only, one printer, no side buttons.
    void SetUp() override {
        parms.OutputMode = qlcPrintParms::ModeKeys;
        parms.OutputType = qlcPrintParms::TypePrinter;
        parms.OutputPrinter = QStringLiteral("Desk|lpt1|");
        parms.OutputItems = 10;
        parms.OutputSelItems = 0;
        parms.OutputPrnMaxItems = 100;
        parms.OutputPrnMaxRecs = 100;
        parms.OutputFileMaxItems = 100;
        parms.OutputFileMaxRecs = 100;
        parms.OutputFont = std::make_shared<ExportFont>();
        parms.OutputFont->Name = QStringLiteral("Row Font");
        parms.OutputFont->Size = 10.5f;
        parms.OutputFileOwn = 2;
    }
    qint32 Run(std::initializer_list<F::Answer> answers, QStringList devices = {},
               QStringList ports = {}, QString defaultPrinter = {}) {
        window.answers.assign(answers.begin(), answers.end());
        PrintFrm wizard(window, nullptr, devices, ports, defaultPrinter);
        logic = &wizard;
        const qint32 result = wizard.ShowParms(parms);
        history = wizard.History;
        logic = nullptr;
        return result;
    }

    qlcPrintParms parms;
    F window;
    PrintFrm* logic = nullptr;
    QString history;
};

}  // namespace

TEST_F(PrintFrmTest, FixedParametersShowOnlyTheSummaryWhoseBackCloses) {
    EXPECT_EQ(Run({F::Back()}), 1);
    EXPECT_EQ(window.pictures, (QList<qint32>{kFinish}));
    EXPECT_TRUE(window.unloaded);
    // Nothing went back.
    EXPECT_EQ(parms.OutputPrinter, u"Desk|lpt1|");
    EXPECT_EQ(parms.OutputFileOwn, 2);
}

// The configuration's "DEFAULT" printer is told by the name of the system's default printer;
// only with none installed does the summary say "the default printer".
TEST_F(PrintFrmTest, TheSummaryNamesTheDefaultPrinter) {
    const struct {
        const char* installed;
        const char* told;
    } cases[] = {{"Ufficio", "Stampante: Ufficio"}, {"", "Stampante: la stampante predefinita"}};
    for (const auto& c : cases) {
        parms.OutputPrinter = QStringLiteral("DEFAULT");
        QString summary;
        EXPECT_EQ(Run({[&](F& w) { summary = w.info; }, F::Click(1)}, {}, {},
                      QString::fromUtf8(c.installed)),
                  0);
        EXPECT_TRUE(summary.startsWith(QString::fromUtf8(c.told))) << summary.toStdString();
    }
}

TEST_F(PrintFrmTest, EndWritesTheChoicesCloseWritesNone) {
    EXPECT_EQ(Run({F::Click(0)}), 1);
    EXPECT_EQ(parms.OutputPrinter, u"Desk|lpt1|");
    QString summary;
    EXPECT_EQ(Run({[&](F& w) { summary = w.info; }, F::Click(1)}), 0);
    // The summary in words: the printer as the list names it, its font.
    EXPECT_EQ(summary, QStringLiteral("Stampante: Desk\nCarattere: Row Font, %1 punti")
                           .arg(QLocale::system().toString(10.5f, 'g', 7)));
    EXPECT_FALSE(window.infoShown) << "the answer hides it";
    EXPECT_EQ(parms.OutputPrinter, u"lpt1");
    EXPECT_EQ(parms.OutputType, qlcPrintParms::TypePrinter);
    EXPECT_EQ(parms.OutputMode, 0);
    // The file fields go back for printer output too: the passed-over file check's answer.
    EXPECT_EQ(parms.OutputFileMode, 2);
    EXPECT_EQ(parms.OutputFileOwn, 1) << "a keys run";
    EXPECT_EQ(parms.OutputFile, u"");
}

TEST_F(PrintFrmTest, KeysOrRecordsWithASelectionAsksBothThenRecordsGoToAFile) {
    QTemporaryDir dir;
    parms.OutputMode = qlcPrintParms::ModeKeysOrRecords | qlcPrintParms::ModeSelected;
    parms.OutputType = qlcPrintParms::TypePrinter | qlcPrintParms::TypeFile;
    parms.OutputSelItems = 2;
    parms.OutputPath = QStringLiteral("Export|") + dir.path() + u'|';
    parms.OutputFormats = QStringLiteral("Full\t1\t6\tShort\t2\t2\tLabels\t3\t4\t");
    parms.OutputFormat = 2;
    QString summary;
    // Records, selected, file, (one folder: passed over), name, (new file), two formats for a
    // file? only "Full" and "Labels": the list, then own format, then end.
    EXPECT_EQ(Run({F::Click(1), F::Click(1), F::Click(1), F::Type(QStringLiteral(" out.htm ")),
                   F::Click(1), F::Check(1), F::Click(1), F::Click(0),
                   [&](F& w) { summary = w.info; }, F::Click(1)}),
              0);
    EXPECT_EQ(window.pictures,
              (QList<qint32>{kStart, kOutList, kSupport, kFileName, kFormat, kOwn, kFinish}));
    EXPECT_EQ(parms.OutputMode, qlcPrintParms::ModeRecords | qlcPrintParms::ModeSelected);
    EXPECT_EQ(parms.OutputType, qlcPrintParms::TypeFile);
    EXPECT_EQ(parms.OutputPath, dir.path());
    EXPECT_EQ(parms.OutputFile, u"out.htm");
    EXPECT_EQ(parms.OutputFileMode, 1) << "a new file is overwritten";
    EXPECT_EQ(parms.OutputFormat, 3);
    EXPECT_EQ(parms.OutputFileOwn, 0) << "own format chosen";
    EXPECT_EQ(summary, QStringLiteral("File: ") + dir.path() + QStringLiteral("/out.htm"));
}

TEST_F(PrintFrmTest, FormatsOfferedForTheOutputOnlyAndTheOnlyOneTaken) {
    parms.OutputMode = qlcPrintParms::ModeRecords;
    parms.OutputFormats = QStringLiteral("Full\t1\t4\tShort\t2\t2\tLabels\t3\t4\t");
    parms.OutputFormat = 1;
    EXPECT_EQ(Run({F::Click(1)}), 0);
    EXPECT_EQ(parms.OutputFormat, 2) << "the one printer format, though the run began with 1";
    // A records run without the question: the file flags less 2, plus 1.
    EXPECT_EQ(parms.OutputFileOwn, 1);
}

TEST_F(PrintFrmTest, BackFromTheFourthStepShowsTheThirdAgain) {
    QTemporaryDir dir;
    parms.OutputMode = qlcPrintParms::ModeKeysOrRecords;
    parms.OutputType = qlcPrintParms::TypePrinter | qlcPrintParms::TypeFile;
    parms.OutputPath = QStringLiteral("A|") + dir.path() + QStringLiteral("|B|/nowhere|");
    EXPECT_EQ(Run({F::Click(0), F::Click(1), F::Back(), F::Back(), F::Back()}), 1);
    // List or records, (all: passed over), printer or file, the folders; Back twice: the
    // folders go, then printer or file, then the first step, whose Back closes.
    EXPECT_EQ(window.pictures, (QList<qint32>{kStart, kSupport, kDevice, kSupport, kStart}));
}

TEST_F(PrintFrmTest, DeviceListChecksTheEarlierChoiceAndBeepsWithoutOne) {
    parms.OutputPrinter = QStringLiteral("ANY");
    parms.OutputPrnOwn = 12;
    QString sides;
    EXPECT_EQ(Run({[&](F& w) { sides = w.side[0] + u'+' + w.side[1]; }, F::Click(1), F::Check(1),
                   F::Click(1), F::Click(1)},
                  {QStringLiteral("One"), QStringLiteral("Two")},
                  {QStringLiteral("p1"), QStringLiteral("p2")}),
              0);
    EXPECT_EQ(window.beeps, 1);
    EXPECT_EQ(window.pictures, (QList<qint32>{kDevice, kFinish}));
    EXPECT_EQ(parms.OutputPrinter, u"p2");
    EXPECT_EQ(sides, u"PRINTER+FONT");
}

TEST_F(PrintFrmTest, SideButtonsByTheirFlags) {
    const struct {
        qint16 own;
        const char* upper;
        const char* lower;
    } cases[] = {{8, "PRINTER", ""}, {12, "PRINTER", "FONT"}, {4, "FONT", ""}};
    for (const auto& c : cases) {
        parms.OutputPrinter = QStringLiteral("Desk|lpt1|");
        parms.OutputPrnOwn = c.own;
        window = F();
        // One printer: shown for its side buttons.
        EXPECT_EQ(
            Run({[](F& w) { w.logic->Command2_Click(0); }, F::Click(1), F::Back(), F::Back()}), 1);
        EXPECT_EQ(window.pictures.first(), kDevice);
        EXPECT_EQ(window.side[0], QLatin1String(c.upper)) << c.own;
        EXPECT_EQ(window.side[1], QLatin1String(c.lower)) << c.own;
        EXPECT_EQ(parms.OutputFont->Name, c.own == 4 ? u"Chosen" : u"Row Font") << c.own;
        parms.OutputFont->Name = QStringLiteral("Row Font");
    }
}

TEST_F(PrintFrmTest, LimitStepAtOneAboveTheMaximumAndItsCloseFails) {
    parms.OutputMode = qlcPrintParms::ModeKeys | qlcPrintParms::ModeSelected;
    parms.OutputSelItems = 100;
    // Selected only, then the summary.
    EXPECT_EQ(Run({F::Click(1), F::Click(1)}), 0) << "as many as the maximum pass";
    parms.OutputSelItems = 101;
    parms.OutputPrinter = QStringLiteral("Desk|lpt1|");
    parms.OutputMode = qlcPrintParms::ModeKeys | qlcPrintParms::ModeSelected;
    window = F();
    EXPECT_EQ(Run({F::Click(1), F::Click(1)}), -1);
    EXPECT_EQ(window.pictures, (QList<qint32>{kOutList, 0}));
    EXPECT_EQ(window.defaultButton, PrintFrmPort::DefaultButton::Back);
    EXPECT_FALSE(window.answerShown[0]);
}

TEST_F(PrintFrmTest, ForcedExtensionAndAFixedFileAndTheExistingFileQuestion) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.htm"));
    ASSERT_TRUE(TestFiles::WriteAll(existing, "x"));
    parms.OutputType = qlcPrintParms::TypeFile;
    parms.OutputPath = QStringLiteral("Html|") + dir.path() + QStringLiteral("/*.htm|");
    // A typed name with its own extension and a folder keeps only its name before the dot.
    EXPECT_EQ(Run({F::Type(QStringLiteral(" ../sub/list.txt ")), F::Click(1), F::Click(1)}), 0);
    EXPECT_TRUE(window.side[0].isEmpty()) << "no browse button";
    EXPECT_EQ(parms.OutputFile, u"list.htm");
    EXPECT_EQ(parms.OutputPath, dir.path() + u'/');

    window = F();
    parms.OutputPath = QStringLiteral("Fixed|") + existing + u'|';
    parms.OutputFile.clear();
    parms.OutputFileMode = 0;
    EXPECT_EQ(Run({F::Click(0), F::Click(1)}), 0);
    EXPECT_EQ(window.pictures, (QList<qint32>{kFileCheck, kFinish}));
    EXPECT_EQ(parms.OutputFileMode, 2) << "append";
    EXPECT_EQ(parms.OutputFile, u"old.htm");
}

TEST_F(PrintFrmTest, ATypedNameGetsThePagesExtensionAndTheStepsCountOneByOne) {
    QTemporaryDir dir;
    parms.OutputMode = qlcPrintParms::ModeKeysOrRecords | qlcPrintParms::ModeSelected;
    parms.OutputType = qlcPrintParms::TypePrinter | qlcPrintParms::TypeFile;
    parms.OutputSelItems = 2;
    parms.OutputPath = QStringLiteral("Export|") + dir.path() + u'|';
    QString summary;
    // Keys, selected, file, the name typed without an extension, end.
    EXPECT_EQ(Run({F::Click(0), F::Click(1), F::Click(1), F::Type(QStringLiteral("titoli due")),
                   F::Click(1), [&](F& w) { summary = w.info; }, F::Click(1)}),
              0);
    EXPECT_EQ(parms.OutputFile, u"titoli due.htm");
    EXPECT_EQ(summary, QStringLiteral("File: ") + dir.filePath(QStringLiteral("titoli due.htm")));
    // Each step's picture tells its place among the steps shown, whichever steps were passed.
    EXPECT_EQ(window.numbers, (QList<qint32>{1, 2, 3, 4, 5}));
}

TEST_F(PrintFrmTest, ABadFileNameSendsTheReaderBackWithItsTextOnce) {
    QTemporaryDir dir;
    parms.OutputType = qlcPrintParms::TypeFile;
    parms.OutputPath = QStringLiteral("ANY");
    EXPECT_EQ(Run({F::Type(dir.path() + QStringLiteral("/bad*name")), F::Click(1),
                   [](F& w) {
                       w.texts.append(w.message);
                       w.text.clear();
                   },
                   F::Type(dir.filePath(QStringLiteral("good.htm"))), F::Click(1),
                   [](F& w) { w.texts.append(w.message); }, F::Click(1)}),
              0);
    EXPECT_EQ(window.side[0], u"") << "the summary hides the side buttons";
    EXPECT_EQ(window.pictures, (QList<qint32>{kFileName, kFileName, kFinish}));
    EXPECT_EQ(parms.OutputPath, dir.path() + u'/');
    EXPECT_EQ(parms.OutputFile, u"good.htm");
}

// Only a plain file name names an output file: "..", "." and a folder's name send the reader
// back to the name step, as a bad name does (and get no page extension on the way).
TEST_F(PrintFrmTest, NamesThatAreNoPlainFileNamesAreRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub.htm")));
    for (const QString& typed : {QStringLiteral(".."), QStringLiteral(" .. "), QStringLiteral("."),
                                 QStringLiteral("sub.htm")}) {
        window = F();
        parms.OutputType = qlcPrintParms::TypeFile;
        parms.OutputPath = QStringLiteral("Export|") + dir.path() + u'|';
        parms.OutputFile.clear();
        parms.OutputFileMode = 0;
        EXPECT_EQ(Run({F::Type(typed), F::Click(1), [](F& w) { w.text.clear(); },
                       F::Type(QStringLiteral("good.htm")), F::Click(1), F::Click(1)}),
                  0)
            << typed.toStdString();
        EXPECT_EQ(window.pictures, (QList<qint32>{kFileName, kFileName, kFinish}))
            << typed.toStdString();
        EXPECT_EQ(parms.OutputFile, u"good.htm") << typed.toStdString();
    }
}

// A name step left empty is told as such, on a line of its own above the question: not as a
// file that cannot be written.
TEST_F(PrintFrmTest, AnEmptyNameIsToldAsMissing) {
    QTemporaryDir dir;
    parms.OutputType = qlcPrintParms::TypeFile;
    parms.OutputPath = QStringLiteral("Export|") + dir.path() + u'|';
    parms.OutputFile.clear();
    parms.OutputFileMode = 0;
    EXPECT_EQ(Run({F::Type(QStringLiteral("  ")), F::Click(1),
                   [](F& w) {
                       w.texts.append(w.message);
                       w.text.clear();
                   },
                   F::Type(QStringLiteral("good.htm")), F::Click(1), F::Click(1)}),
              0);
    EXPECT_EQ(window.pictures, (QList<qint32>{kFileName, kFileName, kFinish}));
    ASSERT_EQ(window.texts.size(), 1);
    EXPECT_TRUE(
        window.texts.at(0).startsWith(QStringLiteral("Manca il nome del file: scriverne uno.\r\n")))
        << window.texts.at(0).toStdString();
    EXPECT_EQ(parms.OutputFile, u"good.htm");
}

// The hint about a name missing or refused tells of the name in the box: once the reader types
// another, it goes (blanks are no name), the question staying.
TEST_F(PrintFrmTest, ANameHintGoesOnceAnotherNameIsTyped) {
    QTemporaryDir dir;
    const struct {
        const char* refused;
        const char* hint;
    } cases[] = {{"  ", "Manca il nome del file: scriverne uno.\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        window = F();
        parms.OutputType = qlcPrintParms::TypeFile;
        parms.OutputPath = QStringLiteral("Export|") + dir.path() + u'|';
        parms.OutputFile.clear();
        parms.OutputFileMode = 0;
        const auto look = [](F& w) { w.texts.append(w.message); };
        EXPECT_EQ(Run({F::Type(QString::fromUtf8(c.refused)), F::Click(1), look,
                       F::Type(QString::fromUtf8(c.refused) + u' '), look,
                       F::Type(QStringLiteral("buono")), look, F::Click(1), F::Click(1)}),
                  0);
        ASSERT_EQ(window.texts.size(), 3);
        const QString question = window.texts.at(2);
        EXPECT_TRUE(window.texts.at(0).startsWith(QString::fromUtf8(c.hint)))
            << window.texts.at(0).toStdString();
        EXPECT_EQ(window.texts.at(1), window.texts.at(0)) << "still the same name";
        EXPECT_NE(window.texts.at(0), question);
        EXPECT_TRUE(window.texts.at(0).endsWith(question));
        EXPECT_EQ(parms.OutputFile, u"buono.htm");
    }
}

TEST_F(PrintFrmTest, AShutDownWhileWaitingReturnsFailureAndWritesNothing) {
    parms.OutputType = qlcPrintParms::TypeFile;
    parms.OutputPath = QStringLiteral("ANY");
    EXPECT_EQ(Run({[](F& w) { w.logic->ShutDown(); }}), -1);
    EXPECT_EQ(parms.OutputType, qlcPrintParms::TypeFile);
    EXPECT_EQ(parms.OutputPath, u"") << "the \"ANY\" rewrite stays";
}

// "ANY" counts only as written: in another case it is a printer list of its own, and a folder.
TEST_F(PrintFrmTest, AnyInAnotherCaseIsNoAny) {
    for (const char* any : {"any", "Any", "ANy"}) {
        SCOPED_TRACE(any);
        parms.OutputPrinter = QLatin1String(any);
        parms.OutputPath = QLatin1String(any);
        (void)Run({[](F& w) { w.logic->ShutDown(); }}, {QStringLiteral("One")},
                  {QStringLiteral("p1")});
        EXPECT_EQ(parms.OutputPrinter, QLatin1String(any));
        EXPECT_EQ(parms.OutputPath, QLatin1String(any));
    }
}

TEST_F(PrintFrmTest, AnyPrinterListIsEmpty) {
    parms.OutputPrinter = QStringLiteral("ANY");
    EXPECT_EQ(Run({F::Click(1)}), 0);
    EXPECT_EQ(parms.OutputPrinter, u"") << "no printers: an empty list";
}
