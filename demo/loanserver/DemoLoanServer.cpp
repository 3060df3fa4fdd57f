#include "demo/loanserver/DemoLoanServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/components/ParamBag.h"
#include "platform/rtx/Err.h"
#include "platform/session/Registry.h"

namespace {

const QString kSource = QStringLiteral("DemoLoanServer");
const QString kHandle = QStringLiteral("DEMO");
constexpr qint32 kErrFile = 53;  // the loans file cannot be read
constexpr qint32 kErrState = 5;  // a call out of order
constexpr qint32 kErrArgument = 13;

// The line's columns: library, copy text with its inventory, state, conservation.
QString StateText(const QString& state, const QString& until) {
    if (state == QLatin1String("PRESTITO"))
        return until.isEmpty() ? QStringLiteral("In prestito")
                               : QStringLiteral("In prestito fino al %1").arg(until);
    if (state == QLatin1String("CONSULTAZIONE"))
        return QStringLiteral("Solo consultazione");
    return QStringLiteral("Disponibile");
}

// The answer page of a posted form: the message and, for a request, the form that takes it back.
QByteArray AnswerPage(const QString& message, const QString& inventory) {
    QString html = QStringLiteral(
                       "<html><head><meta charset=\"utf-8\"><title>Prestito</title></head><body>"
                       "<p id=\"ANSWER\">%1</p>")
                       .arg(message.toHtmlEscaped());
    if (!inventory.isEmpty()) {
        html += QStringLiteral(
                    "<div id=\"DVQLOAN\"></div><form name=\"LOANPOST\">"
                    "<input type=\"hidden\" id=\"INV\" value=\"%1\"></form>"
                    "<p><a href=\"DVQ:LOANACTION=CANCEL\">Annulla la richiesta</a></p>")
                    .arg(inventory.toHtmlEscaped());
    }
    html += QStringLiteral("</body></html>");
    return html.toUtf8();
}

}  // namespace

DemoLoanServer::DemoLoanServer(QObject* parent) : QObject(parent) {}

bool DemoLoanServer::fail(qint32 number, const QString& description) {
    errorNumber_ = number;
    errorText_ = description;
    return true;
}

bool DemoLoanServer::checkHandle(const QString& handle) {
    if (open_ && handle == kHandle)
        return false;
    fail(kErrState, QStringLiteral("The loans are not started."));
    Err::Raise(errorNumber_, kSource, errorText_);
    return true;
}

bool DemoLoanServer::SetQObj(QObject*) {
    return false;
}

bool DemoLoanServer::OpenDatabase(Answer& answer, QString& path, KxRegSvr::Registry* registry) {
    loans_.clear();
    open_ = false;
    menu_.clear();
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
    }
    if (file.isEmpty()) {
        // An answered failure: the program asks LastError for the reason.
        answer = true;
        fail(kErrFile, QStringLiteral("The loan server's path names no FILE."));
        return false;
    }
    file.replace(u'\\', u'/');
    if (QFileInfo(file).isRelative() && registry != nullptr)
        file = QFileInfo(registry->RegistryFile()).dir().filePath(file);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        answer = true;
        fail(kErrFile, QStringLiteral("The loans file %1 cannot be read.")
                           .arg(QDir::toNativeSeparators(file)));
        return false;
    }
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList columns = line.split(u'\t');
        loans_.insert(columns.value(0).trimmed(),
                      Loan{columns.value(1).trimmed().toUpper(), columns.value(2).trimmed()});
    }
    open_ = true;
    answer = false;
    return false;
}

bool DemoLoanServer::InitLoans(Answer& answer) {
    if (!open_) {
        fail(kErrState, QStringLiteral("The loans file is not open."));
        Err::Raise(errorNumber_, kSource, errorText_);
        return true;
    }
    answer = kHandle;
    return false;
}

void DemoLoanServer::ShutDown() {
    open_ = false;
    lastCopies_.clear();
}

bool DemoLoanServer::LastError(QVariant& number, QVariant& description, QVariant& source) {
    number = errorNumber_;
    description = errorText_;
    source = kSource;
    return false;
}

bool DemoLoanServer::GetCapabilities(Answer& answer, QString&, qint32& version) {
    version = 1;
    answer = false;
    return false;
}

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
        const Loan loan = loans_.value(inventory);
        lastCopies_.append(inventory);
        const bool loanable = loan.state.isEmpty();
        // The request link carries the copy's place in this answer, whatever order the page
        // shows the lines in; a copy that cannot be lent gets no link.
        const QString extra = loanable
                                  ? QStringLiteral("1") + QChar(0) +
                                        QString::number(lastCopies_.size()) + QChar(0) + QChar(0)
                                  : QStringLiteral("0") + QChar(0) + QChar(0) + QChar(0);
        text += library + u'\t' + QStringLiteral("Coll. %1 - Inv. %2").arg(shelf, inventory) +
                u'\t' + StateText(loan.state, loan.until) + u'\t' + columns.value(5) + u'\t' +
                QChar(0) + extra + u'\t' + QStringLiteral("\r\n");
    }
    answer = text;
    return false;
}

bool DemoLoanServer::LoanExecute(Answer& answer, QVariantList& arguments) {
    if (arguments.size() != 3) {
        fail(kErrArgument, QStringLiteral("LoanExecute takes a handle, a text and a number."));
        Err::Raise(errorNumber_, kSource, errorText_);
        return true;
    }
    if (checkHandle(arguments[0].toString()))
        return true;
    const qint32 number = arguments[2].toInt();
    if (number < 1 || number > lastCopies_.size()) {
        answer = QStringLiteral("Copia sconosciuta.");
        return false;
    }
    const QString inventory = lastCopies_[number - 1];
    if (!loans_.value(inventory).state.isEmpty()) {
        answer = QStringLiteral("La copia %1 non può essere prestata.").arg(inventory);
        return false;
    }
    requests_.append(inventory);
    answer = QStringLiteral("Richiesta di prestito registrata per la copia %1.").arg(inventory);
    return false;
}

bool DemoLoanServer::LoanShow(Answer& answer, const QString& handle, QString& text) {
    if (checkHandle(handle))
        return true;
    answer = QStringLiteral("Prestiti: %1 richieste; %2").arg(requests_.size()).arg(text);
    return false;
}

bool DemoLoanServer::LoanAction(Answer& answer, QString& transaction, Components::ParamBag& bag) {
    if (!open_) {
        fail(kErrState, QStringLiteral("The loans are not started."));
        Err::Raise(errorNumber_, kSource, errorText_);
        return true;
    }
    // The transaction: its name, then "::"-separated fields "id=value".
    const QStringList items = transaction.split(QStringLiteral("::"));
    const QString name = items.value(0).trimmed().toUpper();
    QString inventory;
    for (qsizetype i = 1; i < items.size(); ++i) {
        const qsizetype equals = items[i].indexOf(u'=');
        if (equals > 0 &&
            items[i].left(equals).compare(QLatin1String("INV"), Qt::CaseInsensitive) == 0)
            inventory = items[i].mid(equals + 1).trimmed();
    }
    if ((name != QLatin1String("RESERVE") && name != QLatin1String("CANCEL")) ||
        inventory.isEmpty()) {
        fail(kErrArgument, QStringLiteral("Unknown loan transaction or no copy: %1").arg(name));
        Err::Raise(errorNumber_, kSource, errorText_);
        return true;
    }
    if (name == QLatin1String("CANCEL")) {
        requests_.removeOne(inventory);
        answer = 1;
        return false;
    }
    const QString page = bag.Get(QStringLiteral("HTMLFILE"), QString()).toString();
    QString message;
    QString taken;
    if (!loans_.value(inventory).state.isEmpty()) {
        message = QStringLiteral("La copia %1 non può essere prestata.").arg(inventory);
    } else {
        requests_.append(inventory);
        message =
            QStringLiteral("Richiesta di prestito registrata per la copia %1.").arg(inventory);
        taken = inventory;
    }
    QFile out(page);
    const QByteArray html = AnswerPage(message, taken);
    if (page.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(html) != html.size()) {
        fail(kErrFile, QStringLiteral("The answer page cannot be written."));
        Err::Raise(errorNumber_, kSource, errorText_);
        return true;
    }
    bag.Set(QStringLiteral("MENU"), menu_);
    answer = 0;
    return false;
}
