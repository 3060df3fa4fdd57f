/*
 * Drives the demo loan server directly, without the program around it. open() runs OpenDatabase
 * and then InitLoans, whose answer is the handle that later calls must present. Copies are
 * requested in two ways: by their place in the last availability answer, through LoanExecute, or
 * by inventory number in a transaction text, through LoanAction, which writes an HTML page. A call
 * that raises returns true and leaves its reason in LastError, while a refusal to lend is an
 * ordinary answer.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "demo/loanserver/DemoLoanServer.h"
#include "platform/components/ParamBag.h"
#include "platform/rtx/Err.h"
#include "platform/session/Registry.h"

namespace {

// Gives each test a fresh folder, loans file and server, so requests made in one test do not reach
// the next. In the loans file I2 is on loan and I3 is for reading only; I1 is not listed and
// therefore counts as available.
class DemoLoanServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QFile file(dir_.filePath(QStringLiteral("loans.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each row is inventory number, state and, for a loan, the date of return, separated by
        // tabs. The comment, the blank line and the lower-case state are there to be coped with.
        file.write(
            "# state of the copies\n"
            "I2\tPRESTITO\t15/01/2027\n"
            "\n"
            "I3\tconsultazione\n");
        // Closing writes out the buffered text before the server opens the file by name.
        file.close();
        // The path is a list of KEY=value parts joined by "::". Tests add parts to it or replace
        // it, which has to happen before open().
        path_ = QStringLiteral("VERSION=1::FILE=") + file.fileName();
    }

    // Opens the loans; with `session` the server is handed the session, as VERSION=2 asks.
    void open(KxRegSvr::Registry* session = nullptr) {
        DemoLoanServer::Answer answer;
        // Failure has two levels: a true return means the call itself raised, a true answer means
        // that the loans could not be opened.
        ASSERT_FALSE(server_.OpenDatabase(answer, path_, session));
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->toBool());
        ASSERT_FALSE(server_.InitLoans(answer));
        handle_ = answer->toString();
    }

    // Sends the copies table `copies` for availability, then requests copy `copy` of it: the
    // availability answer, then the request's.
    std::pair<QString, QString> AskThenRequest(const QString& copies, qint16 copy) {
        DemoLoanServer::Answer answer;
        QString identifier = QStringLiteral("ID1");
        // Visnre takes its texts by non-const reference, so it gets a local copy of the table.
        QString table = copies;
        EXPECT_FALSE(server_.Visnre(answer, handle_, identifier, table));
        const QString availability = answer ? answer->toString() : QString();
        // The copy is a 16-bit place counted from 1 in the table just sent, which is why Visnre
        // has to come before LoanExecute.
        QVariantList arguments{handle_, QStringLiteral("BID=ID1"), QVariant::fromValue(copy)};
        EXPECT_FALSE(server_.LoanExecute(answer, arguments));
        return {availability, answer ? answer->toString() : QString()};
    }

    // Declared before the server and so destroyed after it: the folder is still there for as long
    // as the server lives.
    QTemporaryDir dir_;
    QString path_;
    // Empty until open() has stored the answer of InitLoans in it; argument lists that hold the
    // handle are therefore built after open().
    QString handle_;
    DemoLoanServer server_;
};

// The fields are library, shelf mark, inventory number, an empty one, lending rule, condition and
// barcode; a tab and \r\n end each row.
const QString kCopies = QStringLiteral(
    "DEMO\t853 MAN\tI1\t\tPrestabile\tBuono\tB1\t\r\n"
    "DEMO\t853 MAN\tI2\t\tPrestabile\tDiscreto\tB2\t\r\n"
    "DEMO\t851 VER\tI3\t\tConsultazione\tBuono\tB3\t\r\n");

TEST_F(DemoLoanServerTest, AnswersEachCopyWithItsStateAndLink) {
    open();
    DemoLoanServer::Answer answer;
    QString identifier = QStringLiteral("ID1");
    QString copies = kCopies;
    ASSERT_FALSE(server_.Visnre(answer, handle_, identifier, copies));
    // Kept as a separate character because "\0" followed by the digit 1 in a literal would be read
    // as the single octal escape \01.
    const QChar nul(0);
    // An answer row has library, shelf mark with inventory number, state and condition, then a
    // link field split by NULs. For I1, which can be lent, that field begins with 1 and 1; for I2
    // and I3 it begins with 0 and the next part is empty.
    const QString expected =
        QStringLiteral("DEMO\tColl. 853 MAN - Inv. I1\tDisponibile\tBuono\t") + nul +
        QStringLiteral("1") + nul + QStringLiteral("1") + nul + nul + QStringLiteral("\t\r\n") +
        QStringLiteral(
            "DEMO\tColl. 853 MAN - Inv. I2\tIn prestito fino al 15/01/2027\tDiscreto\t") +
        nul + QStringLiteral("0") + nul + nul + nul + QStringLiteral("\t\r\n") +
        QStringLiteral("DEMO\tColl. 851 VER - Inv. I3\tSolo consultazione\tBuono\t") + nul +
        QStringLiteral("0") + nul + nul + nul + QStringLiteral("\t\r\n");
    EXPECT_EQ(answer->toString(), expected);
}

TEST_F(DemoLoanServerTest, RequestsOnlyLoanableCopiesOfTheLastAnswer) {
    open();
    DemoLoanServer::Answer answer;
    QString identifier = QStringLiteral("ID1");
    QString copies = kCopies;
    ASSERT_FALSE(server_.Visnre(answer, handle_, identifier, copies));
    QVariantList arguments{handle_, QStringLiteral("BID=ID1"), QVariant::fromValue(qint16(1))};
    ASSERT_FALSE(server_.LoanExecute(answer, arguments));
    EXPECT_EQ(answer->toString(), "Richiesta di prestito registrata per la copia I1.");
    // I2 is on loan until 15/01/2027, so the refusal comes as answer text and the call still
    // returns false.
    arguments[2] = QVariant::fromValue(qint16(2));
    ASSERT_FALSE(server_.LoanExecute(answer, arguments));
    EXPECT_EQ(answer->toString(), "La copia I2 non può essere prestata.");
    // Place 9 lies beyond the three copies. That is no error either, but nothing is recorded, as
    // the list of requests shows.
    arguments[2] = QVariant::fromValue(qint16(9));
    ASSERT_FALSE(server_.LoanExecute(answer, arguments));
    EXPECT_EQ(server_.Requests(), QStringList{"I1"});
}

// The requests are kept in the file the path names: the availability says a requested copy is
// requested and offers no request for it, a second request is answered that the copy is already
// requested, a server started again knows the requests, and a cancel takes it out of the file.
TEST_F(DemoLoanServerTest, RequestsAreKeptAndASecondRequestIsAnswered) {
    const QString kept = dir_.filePath(QStringLiteral("requests.txt"));
    // Without a REQUESTS part the path names no file for requests. It is added before open(),
    // which hands the path to the server.
    path_ += QStringLiteral("::REQUESTS=") + kept;
    open();
    EXPECT_EQ(AskThenRequest(kCopies, 1).second,
              "Richiesta di prestito registrata per la copia I1.");
    // The helper asks for availability before it requests again, so the first value already shows
    // the effect of the first request.
    const auto [availability, second] = AskThenRequest(kCopies, 1);
    EXPECT_EQ(second, "La copia I1 è già richiesta.");
    // The repeated request has not added I1 a second time.
    EXPECT_EQ(server_.Requests(), QStringList{"I1"});
    const QChar nul(0);
    EXPECT_TRUE(availability.startsWith(
        QStringLiteral("DEMO\tColl. 853 MAN - Inv. I1\tRichiesta in prestito\tBuono\t") + nul +
        QStringLiteral("0") + nul + nul + nul))
        << availability.toStdString();
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The line break before I1 and the tab after it show that the request is a row of its own,
    // below at least one earlier line.
    EXPECT_TRUE(file.readAll().contains("\nI1\t"));
    // Closed here so that the same object can be opened again after the cancel and read the file
    // from its start.
    file.close();

    // A second server on the same path plays the restart: it can know of I1 through the file
    // alone. It goes from OpenDatabase straight to LoanAction, which needs no handle and here no
    // InitLoans.
    DemoLoanServer again;
    DemoLoanServer::Answer answer;
    QString path = path_;
    ASSERT_FALSE(again.OpenDatabase(answer, path, nullptr));
    EXPECT_FALSE(answer->toBool());
    EXPECT_EQ(again.Requests(), QStringList{"I1"});
    const QString page = dir_.filePath(QStringLiteral("answer.htm"));
    Components::ParamBag bag;
    bag.Set(QStringLiteral("HTMLFILE"), page);
    QString transaction = QStringLiteral("RESERVE::INV=I1");
    ASSERT_FALSE(again.LoanAction(answer, transaction, bag));
    QFile shown(page);
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    EXPECT_TRUE(shown.readAll().contains("La copia I1 è già richiesta."));
    transaction = QStringLiteral("CANCEL::INV=I1");
    ASSERT_FALSE(again.LoanAction(answer, transaction, bag));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // After the cancel no trace of the inventory number is left, not even as a row marked as
    // cancelled.
    EXPECT_FALSE(file.readAll().contains("I1"));
}

// Posted loan forms: a request writes its answer page (its text escaped) with the form that
// takes it back, a copy that cannot be lent gets a page without one, a cancel answers 1, and a
// transaction the server does not know, or no copy, is an error.
TEST_F(DemoLoanServerTest, PostedFormsRequestAndCancelACopy) {
    // The name given as MENU comes back in the bag with the answer to a posted form.
    path_ += QStringLiteral("::MENU=HOME");
    open();
    const QString page = dir_.filePath(QStringLiteral("answer.htm"));
    // Posts one transaction and gives back whether it raised and the MENU the server left in the
    // bag, with "-" if it left none. Every post names the same page file, so pageText() has to be
    // called before the next one.
    const auto post = [&](const QString& text, DemoLoanServer::Answer& answer) {
        Components::ParamBag bag;
        bag.Set(QStringLiteral("HTMLFILE"), page);
        QString transaction = text;
        const bool failed = server_.LoanAction(answer, transaction, bag);
        // The server receives the text by reference but must not change it while taking it apart.
        EXPECT_EQ(transaction, text) << "the text is the caller's";
        return std::make_pair(failed, bag.Get(QStringLiteral("MENU"), QStringLiteral("-")));
    };
    // A page that cannot be opened gives an empty text, which fails the checks for content.
    const auto pageText = [&] {
        QFile file(page);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    DemoLoanServer::Answer answer;
    // I1<b> is not in the loans file and so can be lent; its markup shows whether the page escapes
    // what was posted.
    auto [failed, menu] = post(QStringLiteral("RESERVE::USER=u1::INV=I1<b>"), answer);
    ASSERT_FALSE(failed);
    EXPECT_EQ(answer->toInt(), 0);
    EXPECT_EQ(menu.toString(), u"HOME");
    // The list keeps the number as posted. Escaping belongs to the page, and the cancel below has
    // to match the raw form.
    EXPECT_EQ(server_.Requests(), QStringList{"I1<b>"});
    EXPECT_TRUE(pageText().contains(
        "<p id=\"ANSWER\">Richiesta di prestito registrata per la copia I1&lt;b&gt;.</p>"));
    EXPECT_TRUE(pageText().contains(
        "<form name=\"LOANPOST\"><input type=\"hidden\" id=\"INV\" value=\"I1&lt;b&gt;\">"));
    EXPECT_TRUE(pageText().contains("href=\"DVQ:LOANACTION=CANCEL\""));

    // The transaction name is accepted in lower case too. I2 is on loan: the answer is 0 as for a
    // recorded request, and the text of the page tells the difference.
    std::tie(failed, menu) = post(QStringLiteral("reserve::INV=I2"), answer);
    ASSERT_FALSE(failed);
    EXPECT_EQ(answer->toInt(), 0);
    EXPECT_TRUE(pageText().contains("La copia I2 non può essere prestata."));
    EXPECT_FALSE(pageText().contains("LOANPOST"));

    std::tie(failed, menu) = post(QStringLiteral("CANCEL::INV=I1<b>"), answer);
    ASSERT_FALSE(failed);
    EXPECT_EQ(answer->toInt(), 1);
    EXPECT_TRUE(server_.Requests().isEmpty());

    // An unknown transaction, a missing copy and an empty copy number all raise with the same
    // error number.
    for (const char* wrong : {"LEND::INV=I1", "RESERVE", "RESERVE::INV="}) {
        SCOPED_TRACE(wrong);
        EXPECT_TRUE(post(QLatin1String(wrong), answer).first);
        QVariant number, description, source;
        ASSERT_FALSE(server_.LastError(number, description, source));
        EXPECT_EQ(number.toInt(), 13);
    }
    // The error state is not part of the fixture, so it is cleared for the tests that follow.
    Err::Clear();
}

// The server's refusals are shown in the program's box: they come in the reader's language,
// Italian when the server was handed no session.
TEST_F(DemoLoanServerTest, RefusalsComeInTheReadersLanguage) {
    const struct {
        const char* language;  // null: no session handed
        const char* text;
    } cases[] = {{nullptr, "Operazione di prestito sconosciuta o senza copia: LEND"},
                 {"IT", "Operazione di prestito sconosciuta o senza copia: LEND"},
                 {"EN", "Unknown loan transaction or no copy: LEND"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language == nullptr ? "no session" : c.language);
        KxRegSvr::Registry session;
        Components::LoanSession values;
        // A null pointer gives an empty QLatin1String, so the first case hands over an empty
        // language code.
        values.LanguageCode = QLatin1String(c.language);
        server_.SetSession(values);
        // The same server is opened again for each case, after the new values are set. The first
        // case passes no session at all, which selects Italian.
        open(c.language == nullptr ? nullptr : &session);
        DemoLoanServer::Answer answer;
        Components::ParamBag bag;
        QString transaction = QStringLiteral("LEND::INV=I1");
        EXPECT_TRUE(server_.LoanAction(answer, transaction, bag));
        QVariant number, description, source;
        ASSERT_FALSE(server_.LastError(number, description, source));
        EXPECT_EQ(number.toInt(), 13);
        EXPECT_EQ(description.toString(), QString::fromUtf8(c.text));
    }
    Err::Clear();
}

TEST_F(DemoLoanServerTest, MissingFileFailsOpenWithItsReason) {
    QString path = QStringLiteral("FILE=") + dir_.filePath(QStringLiteral("none.txt"));
    DemoLoanServer::Answer answer;
    // The missing file does not make the call raise: the answer is true and LastError holds the
    // reason, with the file's name in it.
    ASSERT_FALSE(server_.OpenDatabase(answer, path, nullptr));
    EXPECT_TRUE(answer->toBool());
    QVariant number, description, source;
    ASSERT_FALSE(server_.LastError(number, description, source));
    EXPECT_EQ(number.toInt(), 53);
    EXPECT_TRUE(description.toString().contains("none.txt"));
    // After a failed opening there are no loans to start, so here the call itself raises.
    EXPECT_TRUE(server_.InitLoans(answer));
    Err::Clear();
}

TEST_F(DemoLoanServerTest, CallsBeforeTheStartOrWithAWrongHandleRaise) {
    DemoLoanServer::Answer answer;
    QString a, b;
    // No open() has run yet, so any handle is refused.
    EXPECT_TRUE(server_.Visnre(answer, QStringLiteral("DEMO"), a, b));
    open();
    EXPECT_TRUE(server_.Visnre(answer, QStringLiteral("OTHER"), a, b));
    // The place of the copy is left out: LoanExecute needs three arguments and raises with two,
    // though the handle is right.
    QVariantList two{handle_, a};
    EXPECT_TRUE(server_.LoanExecute(answer, two));
    server_.ShutDown();
    // The handle was valid a moment ago, but ShutDown ends its use.
    EXPECT_TRUE(server_.LoanShow(answer, handle_, a));
    Err::Clear();
}

// The book summary of three copies as the program sends it with CHKAVA.
const QString kSummary = QStringLiteral(
    "<?xml version=\"1.0\"?><Table><BID>ID1</BID><TIT>Titolo</TIT>"
    "<OWN>1<BIB>DEMO</BIB><SHF>853 MAN</SHF><INV>I1</INV><NOT/><RUL>Prestabile</RUL>"
    "<MNT>Buono</MNT><BAR>B1</BAR></OWN>"
    "<OWN>2<BIB>DEMO</BIB><SHF>853 MAN</SHF><INV>I2</INV><NOT/><RUL>Prestabile</RUL>"
    "<MNT>Discreto</MNT><BAR>B2</BAR></OWN>"
    "<OWN>3<BIB>ALTRA</BIB><SHF>851 &lt;VER&gt;</SHF><INV>I3</INV><NOT/><RUL>Consultazione</RUL>"
    "<MNT>Buono</MNT><BAR>B3</BAR></OWN></Table>");

// Handed the session, the server is of version 2: it writes the availability page itself, in
// the reader's language, with a request link on each copy that can be lent; a request names
// the copy by its place in that page.
TEST_F(DemoLoanServerTest, HandedTheSessionItWritesTheAvailabilityInTheReadersLanguage) {
    // The session object only marks the second version: the server reads the session from the
    // plain values the program hands it before each call.
    KxRegSvr::Registry session;
    Components::LoanSession values;
    values.LanguageCode = QStringLiteral("EN");
    server_.SetSession(values);
    open(&session);
    DemoLoanServer::Answer answer;
    QString command = QStringLiteral("Version");
    qint32 version = 0;
    ASSERT_FALSE(server_.GetCapabilities(answer, command, version));
    // The fixture's path still says VERSION=1; it is the session handed over in open() that makes
    // the server answer 2.
    EXPECT_EQ(version, 2);

    const QString page = dir_.filePath(QStringLiteral("loan.htm"));
    // Sends the three-copy summary for an availability page and returns the HTML. The page goes to
    // the file named in the bag, and that name must still be there afterwards.
    const auto check = [&](bool noLinks) {
        Components::ParamBag bag;
        bag.Set(QStringLiteral("BOOKINFO"), kSummary);
        bag.Set(QStringLiteral("HTMLFILE"), page);
        bag.Set(QStringLiteral("NOLINKS"), noLinks);
        QString transaction = QStringLiteral("CHKAVA");
        DemoLoanServer::Answer checked;
        EXPECT_FALSE(server_.LoanAction(checked, transaction, bag));
        EXPECT_FALSE(checked->toBool());
        EXPECT_EQ(bag.Get(QStringLiteral("HTMLFILE"), QString()).toString(), page);
        QFile file(page);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString html = check(false);
    // The words for state and condition are translated as well as the labels: Buono becomes Good
    // and Discreto becomes Fair. The shelf mark <VER>, escaped in the summary, must be escaped
    // again in the page. ALTRA is shown by its code as long as the session has no name for it.
    for (const char* shown :
         {"<a href=\"DVQ:LOANIC=1\">Shelf mark 853 MAN - Acc. no. I1</a><br><b>Available</b> Good",
          "Shelf mark 853 MAN - Acc. no. I2<br><b>On loan until 15/01/2027</b> Fair",
          "Shelf mark 851 &lt;VER&gt; - Acc. no. I3<br><b>For reading in the library only</b> "
          "Good",
          "<div class=\"library\">ALTRA</div>", "<html lang=\"en\">"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(shown))) << shown << "\n" << html.toStdString();
    // Of the three copies only I1 can be lent, so there is a single request link.
    EXPECT_EQ(html.count(QStringLiteral("DVQ:LOANIC=")), 1) << html.toStdString();
    for (const char* italian : {"Disponibile", "Buono", "Discreto", "prestito", "Coll.", "Inv."})
        EXPECT_FALSE(html.contains(QLatin1String(italian))) << italian;

    QVariantList arguments{handle_, QStringLiteral("#BID#ID1"), QVariant::fromValue(qint16(1))};
    ASSERT_FALSE(server_.LoanExecute(answer, arguments));
    EXPECT_EQ(answer->toString(), "Loan request recorded for copy I1.");
    // Place 3 is I3, which is for reading only. Places refer to the page written last, so Visnre
    // is not needed here.
    arguments[2] = QVariant::fromValue(qint16(3));
    ASSERT_FALSE(server_.LoanExecute(answer, arguments));
    EXPECT_EQ(answer->toString(), "Copy I3 cannot be lent.");
    EXPECT_EQ(server_.Requests(), QStringList{"I1"});

    EXPECT_FALSE(check(true).contains(QStringLiteral("DVQ:")));
    values.LanguageCode = QStringLiteral("IT");
    // The key is in lower case while the summary says ALTRA: the name is found whatever the case
    // of the code.
    values.LibraryNames.insert(QStringLiteral("altra"), QStringLiteral("Biblioteca Altra"));
    // New session values take effect at the next call; the loans are not opened again.
    server_.SetSession(values);
    const QString italian = check(false);
    // I1 was requested above: it is shown requested, in Italian now.
    EXPECT_TRUE(italian.contains(QStringLiteral("<b>Richiesta in prestito</b> Buono")))
        << italian.toStdString();
    EXPECT_TRUE(italian.contains(QStringLiteral("<div class=\"library\">Biblioteca Altra</div>")));
}

// Handed the session, the server reads the loans beside the registry file and writes the
// requests, named relative too, into the program's own folder: never beside the registry, which
// may be read-only or the source tree.
TEST_F(DemoLoanServerTest, RelativeRequestsGoToTheProgramsOwnFolder) {
    QDir root(dir_.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("registry/loans")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("run")));
    // The loans file from SetUp is put below the registry folder, where the relative name in the
    // path must lead.
    ASSERT_TRUE(QFile::copy(root.filePath(QStringLiteral("loans.txt")),
                            root.filePath(QStringLiteral("registry/loans/demo-loans.txt"))));
    KxRegSvr::Registry session;
    Components::LoanSession values;
    // No such file is written. Its path alone tells the server which folder the loans file is
    // relative to.
    values.RegistryFile = root.filePath(QStringLiteral("registry/registry.json"));
    values.DataFolder = root.filePath(QStringLiteral("run"));
    server_.SetSession(values);
    // Replaces the fixture's path, so both the loans file and the requests file are named
    // relative, each to a different folder.
    path_ = QStringLiteral("FILE=loans/demo-loans.txt::REQUESTS=demo-requests.txt::VERSION=2");
    open(&session);
    QVariantList arguments{handle_, QStringLiteral("#BID#ID1"), QVariant::fromValue(qint16(1))};
    DemoLoanServer::Answer answer;
    QString identifier = QStringLiteral("ID1");
    QString table = kCopies;
    ASSERT_FALSE(server_.Visnre(answer, handle_, identifier, table));
    ASSERT_FALSE(server_.LoanExecute(answer, arguments));
    QFile kept(root.filePath(QStringLiteral("run/demo-requests.txt")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << kept.fileName().toStdString();
    const QByteArray requests = kept.readAll();
    EXPECT_TRUE(requests.contains("\nI1\t")) << requests.toStdString();
    // Both wrong places are checked: beside the registry file and beside the loans file.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("registry/demo-requests.txt"))));
    EXPECT_FALSE(
        QFileInfo::exists(root.filePath(QStringLiteral("registry/loans/demo-requests.txt"))));
}

// The server is asked before any opening, without a session: the version is then 1, and the false
// answer reports no failure.
TEST_F(DemoLoanServerTest, ReportsInterfaceVersionOne) {
    DemoLoanServer::Answer answer;
    QString command = QStringLiteral("Version");
    qint32 version = 0;
    ASSERT_FALSE(server_.GetCapabilities(answer, command, version));
    EXPECT_FALSE(answer->toBool());
    EXPECT_EQ(version, 1);
}

}  // namespace
