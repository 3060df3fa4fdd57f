/*
 * Answers loan calls from two tab-separated text files: the loans, which are only read, and the
 * requests, which are rewritten at each change. SetSession comes before OpenDatabase, which takes
 * the language and folders from the session and loads both lists; the loan calls after it need
 * that open to have succeeded. Visnre and availabilityPage number the copies they show in
 * lastCopies_, and LoanExecute turns such a number back into an inventory. Methods return true for
 * a raised error; OpenDatabase instead returns false with a true answer and leaves the reason to
 * LastError.
 */
#include "demo/loanserver/DemoLoanServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <utility>

#include "platform/components/ParamBag.h"
#include "platform/rtx/UtilityFiles.h"

namespace {

const QString kSource = QStringLiteral("DemoLoanServer");
const QString kHandle = QStringLiteral("DEMO");
constexpr qint32 kErrFile = 53;  // the loans file cannot be read
constexpr qint32 kErrState = 5;  // a call out of order
constexpr qint32 kErrArgument = 13;

// The server's texts, Italian and English.
enum class Say {
    Available,
    OnLoan,
    OnLoanUntil,
    ReadingOnly,
    UnknownCopy,
    NotLent,
    AlreadyRequested,
    RequestedState,
    NotKept,
    Requested,
    Requests,
    LoanTitle,
    CancelRequest,
    AvailabilityTitle,
    AskForACopy,
    NoCopies,
    Copy,
    NotStarted,
    NoFile,
    LoansUnreadable,
    RequestsUnreadable,
    NotOpen,
    ExecuteArguments,
    UnknownTransaction,
    AnswerUnwritable,
    SummaryUnreadable,
    PageUnwritable,
};

// Finds the text by its enumerator, so the order of the table need not follow Say; a value without
// a row would give an empty string. The caller fills in %1 and %2.
QString Text(Say what, bool english) {
    struct Pair {
        Say what;
        const char* italian;
        const char* english;
    };
    static const Pair kTexts[] = {
        {Say::Available, "Disponibile", "Available"},
        {Say::OnLoan, "In prestito", "On loan"},
        {Say::OnLoanUntil, "In prestito fino al %1", "On loan until %1"},
        {Say::ReadingOnly, "Solo consultazione", "For reading in the library only"},
        {Say::UnknownCopy, "Copia sconosciuta.", "Unknown copy."},
        {Say::NotLent, "La copia %1 non può essere prestata.", "Copy %1 cannot be lent."},
        {Say::AlreadyRequested, "La copia %1 è già richiesta.", "Copy %1 is already requested."},
        {Say::RequestedState, "Richiesta in prestito", "Requested for loan"},
        {Say::NotKept, "La richiesta per la copia %1 non è stata registrata: %2",
         "The request for copy %1 was not recorded: %2"},
        {Say::Requested, "Richiesta di prestito registrata per la copia %1.",
         "Loan request recorded for copy %1."},
        {Say::Requests, "Prestiti: %1 richieste; %2", "Loans: %1 requests; %2"},
        {Say::LoanTitle, "Prestito", "Loan"},
        {Say::CancelRequest, "Annulla la richiesta", "Cancel the request"},
        {Say::AvailabilityTitle, "Disponibilità", "Availability"},
        {Say::AskForACopy, "Per chiedere in prestito una copia, fare clic sulla sua collocazione.",
         "To ask for a copy on loan, click its shelf mark."},
        {Say::NoCopies, "Nessuna copia.", "No copies."},
        {Say::Copy, "Coll. %1 - Inv. %2", "Shelf mark %1 - Acc. no. %2"},
        {Say::NotStarted, "I prestiti non sono avviati.", "The loans are not started."},
        {Say::NoFile, "Il percorso del server dei prestiti non indica il FILE.",
         "The loan server's path names no FILE."},
        {Say::LoansUnreadable, "Il file dei prestiti %1 non si può leggere.",
         "The loans file %1 cannot be read."},
        {Say::RequestsUnreadable, "Il file delle richieste di prestito %1 non si può leggere.",
         "The loan requests file %1 cannot be read."},
        {Say::NotOpen, "Il file dei prestiti non è aperto.", "The loans file is not open."},
        {Say::ExecuteArguments, "LoanExecute vuole un handle, un testo e un numero.",
         "LoanExecute takes a handle, a text and a number."},
        {Say::UnknownTransaction, "Operazione di prestito sconosciuta o senza copia: %1",
         "Unknown loan transaction or no copy: %1"},
        {Say::AnswerUnwritable, "La pagina della risposta non si può scrivere.",
         "The answer page cannot be written."},
        {Say::SummaryUnreadable, "La scheda del libro non si può leggere.",
         "The book summary cannot be read."},
        {Say::PageUnwritable, "La pagina della disponibilità non si può scrivere.",
         "The availability page cannot be written."},
    };
    for (const Pair& pair : kTexts) {
        if (pair.what == what)
            return QString::fromUtf8(english ? pair.english : pair.italian);
    }
    return {};
}

// The copy's state as the reader reads it.
QString StateText(const QString& state, const QString& until, bool english) {
    // The codes are compared exactly: OpenDatabase upper-cases those of the loans file, and
    // copyState supplies RICHIESTA for a requested copy.
    if (state == QLatin1String("PRESTITO"))
        return until.isEmpty() ? Text(Say::OnLoan, english)
                               : Text(Say::OnLoanUntil, english).arg(until);
    if (state == QLatin1String("CONSULTAZIONE"))
        return Text(Say::ReadingOnly, english);
    if (state == QLatin1String("RICHIESTA"))
        return Text(Say::RequestedState, english);
    return Text(Say::Available, english);
}

// The states of conservation the demo's records give their copies, in the reader's language;
// any other text as the record has it.
QString ConservationText(const QString& state, bool english) {
    static const std::pair<const char*, const char*> kStates[] = {
        {"Buono", "Good"}, {"Discreto", "Fair"}, {"Cattivo", "Poor"}};
    if (english) {
        for (const auto& [italian, inEnglish] : kStates) {
            if (state.compare(QLatin1String(italian), Qt::CaseInsensitive) == 0)
                return QLatin1String(inEnglish);
        }
    }
    return state;
}

// The copy as a line of the availability: its shelf mark and inventory.
QString CopyText(const QString& shelf, const QString& inventory, bool english) {
    return Text(Say::Copy, english).arg(shelf, inventory);
}

// The look of the server's pages, which stand in the session's temporary folder.
const char kPageStyle[] =
    "body{margin:0;padding:12px 14px;font-family:\"DejaVu Sans\",Arial,sans-serif;"
    "font-size:13px;line-height:1.45;color:#1f2933;background:#fff}"
    "a{color:#0b5cab}"
    ".library{background:#e4e9ef;color:#323f4b;font-size:12px;padding:5px 8px;margin-top:6px}"
    "ul{margin:0;padding:0}"
    "li{list-style:none;padding:7px 8px;border-bottom:1px solid #e4e9ef}"
    "li b{display:inline-block;margin-top:3px;padding:0 8px;border-radius:9px;"
    "background:#eef5fc;color:#123b63;font-weight:normal;font-size:12px}";

// Opens html and body; the caller adds the content and the closing tags. The three values go in
// with a single arg call, which does not search inserted text again, so a percent sign in a title
// stays as it is.
QString PageHead(const QString& title, bool english) {
    return QStringLiteral(
               "<html lang=\"%1\"><head><meta charset=\"utf-8\"><title>%2</title>"
               "<style>%3</style></head><body>")
        .arg(english ? QStringLiteral("en") : QStringLiteral("it"), title.toHtmlEscaped(),
             QLatin1String(kPageStyle));
}

// The answer page of a posted form: the message and, for a request, the form that takes it back.
QByteArray AnswerPage(const QString& message, const QString& inventory, bool english) {
    QString html = PageHead(Text(Say::LoanTitle, english), english) +
                   QStringLiteral("<p id=\"ANSWER\">%1</p>").arg(message.toHtmlEscaped());
    // LoanAction passes an empty inventory when the request was refused, since there is then
    // nothing to take back.
    if (!inventory.isEmpty()) {
        html +=
            QStringLiteral(
                "<div id=\"DVQLOAN\"></div><form name=\"LOANPOST\">"
                "<input type=\"hidden\" id=\"INV\" value=\"%1\"></form>"
                "<p><a href=\"DVQ:LOANACTION=CANCEL\">%2</a></p>")
                .arg(inventory.toHtmlEscaped(), Text(Say::CancelRequest, english).toHtmlEscaped());
    }
    html += QStringLiteral("</body></html>");
    return html.toUtf8();
}

// One copy of the summary's "OWN" elements.
struct Own {
    // The library's code; availabilityPage shows a name instead when the session has one.
    QString library;
    QString shelf;
    // The key under which loans_ and requests_ know the copy.
    QString inventory;
    QString conservation;
};

// The copies of an XML book summary, in order; false when the text is no summary.
bool ReadCopies(const QString& summary, QList<Own>& copies) {
    QXmlStreamReader xml(summary);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("Table"))
        return false;
    while (xml.readNextStartElement()) {
        // Other children of Table are skipped whole, so that the reader stays at the level of the
        // OWN elements.
        if (xml.name() != QLatin1String("OWN")) {
            xml.skipCurrentElement();
            continue;
        }
        Own own;
        // readElementText consumes each child through its end tag, so the end tag that stops this
        // loop is that of OWN itself. Cut or malformed XML reaches atEnd instead, and the whole
        // summary is refused.
        while (xml.readNext() != QXmlStreamReader::EndElement || xml.name() != u"OWN") {
            if (xml.atEnd())
                return false;
            if (!xml.isStartElement())
                continue;
            const QString name = xml.name().toString();
            // SkipChildElements leaves out nested markup, which would otherwise be an XML error.
            const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements);
            if (name == u"BIB")
                own.library = value;
            else if (name == u"SHF")
                own.shelf = value;
            else if (name == u"INV")
                own.inventory = value;
            else if (name == u"MNT")
                own.conservation = value;
        }
        copies.append(own);
    }
    // The outer loop also stops at an XML error, so reaching this point does not yet prove that
    // the text was well formed.
    return !xml.hasError();
}

}  // namespace

DemoLoanServer::DemoLoanServer(QObject* parent) : QObject(parent) {}

// Records an error for LastError without raising it. OpenDatabase ignores the returned true,
// because its failures are answered and not raised.
bool DemoLoanServer::fail(qint32 number, const QString& description) {
    errorNumber_ = number;
    errorText_ = description;
    return true;
}

// Records the error before raising it, so that LastError tells the same number and text. Callers
// return its result directly.
bool DemoLoanServer::raise(qint32 number, const QString& description) {
    fail(number, description);
    return Fail(number, kSource, description);
}

// Returns false when the call may go on. It needs both the open state and the handle from
// InitLoans, so a handle kept after ShutDown is refused until the loans are open again.
bool DemoLoanServer::checkHandle(const QString& handle) {
    if (open_ && handle == kHandle)
        return false;
    return raise(kErrState, Text(Say::NotStarted, english()));
}

// English needs a registry handed to OpenDatabase and the language code EN in either case;
// otherwise the texts are Italian.
bool DemoLoanServer::english() const {
    return handed_ && session_.LanguageCode.compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0;
}

// The folders are used only while OpenDatabase runs, so a session set later changes the language,
// the library names and the reader's name but not the files.
void DemoLoanServer::SetSession(const Components::LoanSession& session) {
    session_ = session;
}

bool DemoLoanServer::SetQObj(QObject*) {
    return false;
}

// Reads path as "name=value" items separated by "::", such as
// "FILE=loans.txt::REQUESTS=requests.txt". Names may be in either case, a repeated name takes its
// last value, and other items are ignored. FILE is required; MENU and REQUESTS may be left out.
bool DemoLoanServer::OpenDatabase(Answer& answer, QString& path, KxRegSvr::Registry* registry) {
    // The old state goes first and open_ is set again only at the end, so a failed open leaves the
    // server closed and not half loaded.
    loans_.clear();
    open_ = false;
    menu_.clear();
    requestsFile_.clear();
    // Set before the first text is made, because english() depends on it, as do the relative file
    // names below.
    handed_ = registry != nullptr;
    QString file;
    for (const QString& item : path.split(QStringLiteral("::"))) {
        const qsizetype equals = item.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString name = item.left(equals).trimmed();
        if (name.compare(QLatin1String("FILE"), Qt::CaseInsensitive) == 0)
            file = item.mid(equals + 1).trimmed();
        else if (name.compare(QLatin1String("MENU"), Qt::CaseInsensitive) == 0)
            menu_ = item.mid(equals + 1).trimmed();
        else if (name.compare(QLatin1String("REQUESTS"), Qt::CaseInsensitive) == 0)
            requestsFile_ = item.mid(equals + 1).trimmed();
    }
    if (file.isEmpty()) {
        // An answered failure: the program asks LastError for the reason.
        answer = true;
        fail(kErrFile, Text(Say::NoFile, english()));
        return false;
    }
    // With the session handed over, the loans file is named relative to the registry's folder,
    // which may be read-only (an installed configuration, the source tree); the requests, which
    // the server writes, relative to the program's own folder for what it writes.
    const auto resolved = [this](QString name, const QString& folder) {
        // Turned first, so that a name written with backslashes also splits into folders where
        // only the slash separates them.
        name.replace(u'\\', u'/');
        if (!name.isEmpty() && QFileInfo(name).isRelative() && handed_)
            name = QDir(folder).filePath(name);
        return name;
    };
    const QString registryFolder = QFileInfo(session_.RegistryFile).path();
    file = resolved(file, registryFolder);
    // An empty REQUESTS stays empty, which keepRequests and readRequests take to mean that there
    // is no file.
    requestsFile_ = resolved(requestsFile_,
                             session_.DataFolder.isEmpty() ? registryFolder : session_.DataFolder);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        answer = true;
        fail(kErrFile, Text(Say::LoansUnreadable, english()).arg(QDir::toNativeSeparators(file)));
        return false;
    }
    // A line holds inventory, state and end date, separated by tabs; blank lines and those
    // starting with # are skipped. Missing columns read as empty, so a line with just an inventory
    // leaves that copy free.
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList columns = line.split(u'\t');
        loans_.insert(columns.value(0).trimmed(),
                      Loan{columns.value(1).trimmed().toUpper(), columns.value(2).trimmed()});
    }
    if (readRequests()) {
        answer = true;
        fail(kErrFile,
             Text(Say::RequestsUnreadable, english()).arg(QDir::toNativeSeparators(requestsFile_)));
        return false;
    }
    open_ = true;
    answer = false;
    return false;
}

// Hands out the one fixed handle that checkHandle expects from Visnre, LoanExecute and LoanShow.
bool DemoLoanServer::InitLoans(Answer& answer) {
    if (!open_)
        return raise(kErrState, Text(Say::NotOpen, english()));
    answer = kHandle;
    return false;
}

// Drops the numbering of the last answer, so old numbers name no copy. The loans and requests stay
// in memory until the next OpenDatabase; nothing is saved here, since request and cancel write the
// file at each change.
void DemoLoanServer::ShutDown() {
    open_ = false;
    lastCopies_.clear();
}

// Gives the last failure recorded by fail or raise. A later success does not clear it, so it is
// meaningful just after a call that failed.
bool DemoLoanServer::LastError(QVariant& number, QVariant& description, QVariant& source) {
    number = errorNumber_;
    description = errorText_;
    source = kSource;
    return false;
}

// The version follows the last OpenDatabase: 2 when it was given a registry, else 1.
bool DemoLoanServer::GetCapabilities(Answer& answer, QString&, qint32& version) {
    version = handed_ ? 2 : 1;
    answer = false;
    return false;
}

// Turns the program's copy lines into lines for display. Of the tab-separated columns it uses 0
// (library), 1 (shelf mark), 2 (inventory) and 5 (conservation), counted from 0; a missing column
// reads as empty.
bool DemoLoanServer::Visnre(Answer& answer, const QString& handle, QString&, QString& copies) {
    if (checkHandle(handle))
        return true;
    lastCopies_.clear();
    QString text;
    for (const QString& line : copies.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList columns = line.split(u'\t');
        const QString library = columns.value(0);
        const QString shelf = columns.value(1);
        const QString inventory = columns.value(2);
        const Loan loan = copyState(inventory);
        // Copies that cannot be lent are numbered too, so numbers match lines: if the first of
        // three is on loan, the second still has number 2.
        lastCopies_.append(inventory);
        const bool loanable = loan.state.isEmpty();
        // The request link carries the copy's place in this answer, whatever order the page
        // shows the lines in; a copy that cannot be lent gets no link.
        const QString extra = loanable
                                  ? QStringLiteral("1") + QChar(0) +
                                        QString::number(lastCopies_.size()) + QChar(0) + QChar(0)
                                  : QStringLiteral("0") + QChar(0) + QChar(0) + QChar(0);
        // The part after the conservation is separated by NULs and has four of them in both cases,
        // so its pieces keep their places. A second copy that can be lent gives NUL, 1, NUL, 2,
        // NUL, NUL; one that cannot gives NUL, 0, NUL, NUL, NUL.
        text += library + u'\t' + CopyText(shelf, inventory, english()) + u'\t' +
                StateText(loan.state, loan.until, english()) + u'\t' +
                ConservationText(columns.value(5), english()) + u'\t' + QChar(0) + extra + u'\t' +
                QStringLiteral("\r\n");
    }
    answer = text;
    return false;
}

bool DemoLoanServer::LoanExecute(Answer& answer, QVariantList& arguments) {
    if (arguments.size() != 3)
        return raise(kErrArgument, Text(Say::ExecuteArguments, english()));
    if (checkHandle(arguments[0].toString()))
        return true;
    // The 1-based place in the last answer of Visnre or availabilityPage, so a newer answer
    // changes what a number means. A value that is no number converts to 0 and is answered as an
    // unknown copy.
    const qint32 number = arguments[2].toInt();
    if (number < 1 || number > lastCopies_.size()) {
        answer = Text(Say::UnknownCopy, english());
        return false;
    }
    // Only the message goes back to the caller, so its wording alone tells whether the request was
    // taken.
    bool taken = false;
    answer = request(lastCopies_[number - 1], taken);
    return false;
}

// An inventory the loans file does not name gives an empty state, which means free. A state from
// the file wins over a request, so a requested copy that has since been lent shows as lent.
DemoLoanServer::Loan DemoLoanServer::copyState(const QString& inventory) const {
    Loan loan = loans_.value(inventory);
    if (loan.state.isEmpty() && requests_.contains(inventory))
        loan.state = QStringLiteral("RICHIESTA");
    return loan;
}

// Refuses a copy that has a state in the loans file, then one already requested, so an inventory
// stands in requests_ at most once. Each outcome, refusals included, is a message for the reader;
// taken tells them apart.
QString DemoLoanServer::request(const QString& inventory, bool& taken) {
    taken = false;
    if (!loans_.value(inventory).state.isEmpty())
        return Text(Say::NotLent, english()).arg(inventory);
    if (requests_.contains(inventory))
        return Text(Say::AlreadyRequested, english()).arg(inventory);
    // requests_ and readers_ run in parallel: entry i of one belongs to entry i of the other, so
    // both must grow and shrink together.
    requests_.append(inventory);
    readers_.append(session_.UserName);
    // Saved before the reader is told of success. When that fails both entries are taken off
    // again, so that memory holds no request the next start would not know.
    if (QString why; keepRequests(why)) {
        requests_.removeLast();
        readers_.removeLast();
        return Text(Say::NotKept, english()).arg(inventory, why);
    }
    taken = true;
    return Text(Say::Requested, english()).arg(inventory);
}

// An inventory without a request is passed over, and LoanAction gives the same answer as for a
// real cancel.
void DemoLoanServer::cancel(const QString& inventory) {
    const qsizetype at = requests_.indexOf(inventory);
    if (at < 0)
        return;
    requests_.removeAt(at);
    readers_.removeAt(at);
    // A cancel that cannot be kept comes back at the next start; the reader has nothing to do.
    QString why;
    (void)keepRequests(why);
}

// Returns true on failure, with the file's path in why for the message of request. Without a
// requests file it reports success, and the requests last only until the next OpenDatabase.
bool DemoLoanServer::keepRequests(QString& why) {
    if (requestsFile_.isEmpty())
        return false;
    const bool failed =
        KxRtxOle::Utility::FileWriteReplacing(requestsFile_, [this](QIODevice& out) {
            // The whole list is written each time. The heading starts with # so that readRequests
            // skips it.
            QByteArray text = "# The demo loan server's loan requests: inventory, reader.\n";
            for (qsizetype i = 0; i < requests_.size(); ++i)
                text += (requests_[i] + u'\t' + readers_.value(i) + u'\n').toUtf8();
            // A short write and the -1 of a failed one both differ from the size and count as
            // failure.
            return out.write(text) != text.size();
        });
    if (failed)
        why = QDir::toNativeSeparators(requestsFile_);
    return failed;
}

// Returns true just when the file is there but cannot be opened. No file yet is the normal first
// start and gives empty lists.
bool DemoLoanServer::readRequests() {
    requests_.clear();
    readers_.clear();
    QFile in(requestsFile_);
    if (requestsFile_.isEmpty() || !in.exists())
        return false;
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList columns = line.split(u'\t');
        const QString inventory = columns.value(0).trimmed();
        // The first line of an inventory wins; this keeps entries unique, so that the single
        // removal in cancel is enough.
        if (inventory.isEmpty() || requests_.contains(inventory))
            continue;
        requests_.append(inventory);
        // For an empty reader, trimming the line has cut the tab as well; value(1) then gives an
        // empty string, and the lists stay equally long.
        readers_.append(columns.value(1).trimmed());
    }
    return false;
}

bool DemoLoanServer::LoanShow(Answer& answer, const QString& handle, QString& text) {
    if (checkHandle(handle))
        return true;
    // The count goes in first; it holds no percent sign, so the second arg finds only the %2 of
    // the text.
    answer = Text(Say::Requests, english()).arg(requests_.size()).arg(text);
    return false;
}

// Runs one of three transactions: CHKAVA writes the availability page, "RESERVE::INV=1234"
// requests a copy and writes the answer page, "CANCEL::INV=1234" takes a request back. It is given
// no handle, so it checks open_ alone.
bool DemoLoanServer::LoanAction(Answer& answer, QString& transaction, Components::ParamBag& bag) {
    if (!open_)
        return raise(kErrState, Text(Say::NotStarted, english()));
    // The transaction: its name, then "::"-separated fields "id=value".
    const QStringList items = transaction.split(QStringLiteral("::"));
    const QString name = items.value(0).trimmed().toUpper();
    if (name == QLatin1String("CHKAVA"))
        return availabilityPage(answer, bag);
    QString inventory;
    for (qsizetype i = 1; i < items.size(); ++i) {
        const qsizetype equals = items[i].indexOf(u'=');
        if (equals > 0 &&
            items[i].left(equals).compare(QLatin1String("INV"), Qt::CaseInsensitive) == 0)
            inventory = items[i].mid(equals + 1).trimmed();
    }
    if ((name != QLatin1String("RESERVE") && name != QLatin1String("CANCEL")) ||
        inventory.isEmpty())
        return raise(kErrArgument, Text(Say::UnknownTransaction, english()).arg(name));
    // A cancel answers 1, writes no page and leaves the bag alone; a reserve answers 0 after
    // writing its page and setting MENU.
    if (name == QLatin1String("CANCEL")) {
        cancel(inventory);
        answer = 1;
        return false;
    }
    const QString page = bag.Get(QStringLiteral("HTMLFILE"), QString()).toString();
    bool taken = false;
    // Runs before the page is made because the page carries its message. A refusal is therefore an
    // ordinary answer page and not a raised error.
    const QString message = request(inventory, taken);
    const QByteArray html = AnswerPage(message, taken ? inventory : QString(), english());
    // The page goes where the program said, through the one writer (never through a link).
    if (page.isEmpty() || KxRtxOle::Utility::FileWriteReplacing(page, [&html](QIODevice& out) {
            return out.write(html) != html.size();
        }))
        return raise(kErrFile, Text(Say::AnswerUnwritable, english()));
    bag.Set(QStringLiteral("MENU"), menu_);
    answer = 0;
    return false;
}

// Builds the page from the summary in BOOKINFO and writes it to the file named by HTMLFILE.
// NOLINKS still shows the copies and their states, but without links.
bool DemoLoanServer::availabilityPage(Answer& answer, Components::ParamBag& bag) {
    QList<Own> copies;
    // Read before lastCopies_ is cleared, so an unreadable summary leaves the numbers of the
    // previous answer in force.
    if (!ReadCopies(bag.Get(QStringLiteral("BOOKINFO"), QString()).toString(), copies))
        return raise(kErrArgument, Text(Say::SummaryUnreadable, english()));
    const bool noLinks = bag.Get(QStringLiteral("NOLINKS"), false).toBool();
    const bool en = english();
    // A request names the copy by its place in this page, as the links of the page do.
    lastCopies_.clear();
    QString list;
    QString library;
    bool linked = false;
    for (const Own& copy : copies) {
        // A heading starts wherever the library differs from that of the copy before: A, A, B, A
        // gives three headings, as the copies are not sorted. The isEmpty test opens the first
        // list even when the first library is an empty text.
        if (lastCopies_.isEmpty() || copy.library != library) {
            if (!lastCopies_.isEmpty())
                list += QStringLiteral("</ul>");
            library = copy.library;
            QString name = library;
            for (auto it = session_.LibraryNames.cbegin(); it != session_.LibraryNames.cend();
                 ++it) {
                // The names are walked through because the codes must match in either case.
                // Without a match, or with an empty name, the code itself is the heading.
                if (it.key().compare(library, Qt::CaseInsensitive) == 0 && !it.value().isEmpty())
                    name = it.value();
            }
            list += QStringLiteral("<div class=\"library\">%1</div><ul>").arg(name.toHtmlEscaped());
        }
        // Appended before the link is built, so the list's size is this copy's number, 1 for the
        // first. Copies without a link count too.
        lastCopies_.append(copy.inventory);
        const Loan loan = copyState(copy.inventory);
        const QString text = CopyText(copy.shelf, copy.inventory, english()).toHtmlEscaped();
        const bool loanable = loan.state.isEmpty() && !noLinks;
        // Stays true after the first link; the hint to click a shelf mark is shown only on a page
        // that has one.
        linked = linked || loanable;
        // The escaped parts go in with one arg call, so a percent sign in a shelf mark is not
        // taken for a place marker.
        list += QStringLiteral("<li>%1<br><b>%2</b> %3</li>")
                    .arg(loanable ? QStringLiteral("<a href=\"DVQ:LOANIC=%1\">%2</a>")
                                        .arg(lastCopies_.size())
                                        .arg(text)
                                  : text,
                         StateText(loan.state, loan.until, en).toHtmlEscaped(),
                         ConservationText(copy.conservation, en).toHtmlEscaped());
    }
    // Closes the last library's list; without copies none was opened.
    if (!lastCopies_.isEmpty())
        list += QStringLiteral("</ul>");
    QString html = PageHead(Text(Say::AvailabilityTitle, en), en);
    if (copies.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(Text(Say::NoCopies, en).toHtmlEscaped());
    else if (linked)
        html += QStringLiteral("<p>%1</p>").arg(Text(Say::AskForACopy, en).toHtmlEscaped());
    html += list + QStringLiteral("</body></html>");

    const QString page = bag.Get(QStringLiteral("HTMLFILE"), QString()).toString();
    const QByteArray bytes = html.toUtf8();
    // A bag without HTMLFILE raises the same error as a failed write, since the page has nowhere
    // to go.
    if (page.isEmpty() || KxRtxOle::Utility::FileWriteReplacing(page, [&bytes](QIODevice& out) {
            return out.write(bytes) != bytes.size();
        }))
        return raise(kErrFile, Text(Say::PageUnwritable, english()));
    answer = false;
    return false;
}
