#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/components/LoanServer.h"

// The loan server of the demo: it knows the state of the demo's copies from a small text file
// (docs/formats.md, "Demo loans file") and keeps the loan requests it receives in memory. The
// program loads it as a plug-in of its plug-in folder (qr_demoloans), as it would a library's own
// server; it links nothing of the program's session.
//
// Its path text is a list of "::"-separated items: FILE= names the loans file, relative to the
// registry file's folder when the session is handed over (VERSION=2, SetSession), else to the
// working folder; MENU= names the menu whose buttons the view of its answer pages takes. Handed the
// session, it reports interface version 2 and writes the availability page itself (the
// transaction "CHKAVA"), and its texts follow the reader's language (Italian or English);
// without the session it reports version 1, the program writes the page from its VisNre answer,
// and it speaks Italian.
//
// Posted loan forms (LoanAction): "RESERVE" with the field INV requests that copy and writes the
// answer page, with a form that takes the request back; "CANCEL" with INV takes it back and
// sends the reader back to the view below.
class DemoLoanServer final : public QObject, public Components::LoanServer {
    Q_OBJECT
    Q_INTERFACES(Components::LoanServer)

public:
    static constexpr char kProgId[] = "QROVE.DemoLoans";

    explicit DemoLoanServer(QObject* parent = nullptr);

    bool SetQObj(QObject* queryServer) override;
    void SetSession(const Components::LoanSession& session) override;
    bool OpenDatabase(Answer& answer, QString& path, KxRegSvr::Registry* registry) override;
    bool InitLoans(Answer& answer) override;
    void ShutDown() override;
    bool LastError(QVariant& number, QVariant& description, QVariant& source) override;
    bool GetCapabilities(Answer& answer, QString& command, qint32& version) override;
    bool LoanExecute(Answer& answer, QVariantList& arguments) override;
    bool LoanShow(Answer& answer, const QString& handle, QString& text) override;
    bool Visnre(Answer& answer, const QString& handle, QString& identifier,
                QString& copies) override;
    bool LoanAction(Answer& answer, QString& transaction, Components::ParamBag& bag) override;

    // The requests kept: "inventory" of each, in order.
    const QStringList& Requests() const { return requests_; }

private:
    struct Loan {
        QString state;  // "PRESTITO" on loan, "CONSULTAZIONE" not for loan, "RICHIESTA" requested
        QString until;  // due date of a loan, as written
    };
    // Keeps the failure for LastError; raise also leaves it for the program (Fail).
    bool fail(qint32 number, const QString& description);
    bool raise(qint32 number, const QString& description);
    bool checkHandle(const QString& handle);
    // Whether the reader reads English.
    bool english() const;
    // The copy's state with the requests: a copy on the shelf that is requested is "RICHIESTA".
    Loan copyState(const QString& inventory) const;
    // Requests the copy for the reader; the answer for the reader, `taken` when it was recorded.
    QString request(const QString& inventory, bool& taken);
    void cancel(const QString& inventory);
    // Writes the requests into their file (REQUESTS=), when one is named; true on failure, with
    // the file in `why`.
    bool keepRequests(QString& why);
    // Reads the requests file; a missing one holds none. True when it cannot be read.
    bool readRequests();
    // CHKAVA: the availability page of the copies in the bag's BOOKINFO, into its HTMLFILE.
    bool availabilityPage(Answer& answer, Components::ParamBag& bag);

    QHash<QString, Loan> loans_;  // by inventory number
    QStringList lastCopies_;      // the inventory numbers of the last availability answer
    QStringList requests_;        // the requested copies' inventory numbers, in order
    QStringList readers_;         // who asked for each
    QString requestsFile_;
    QString menu_;
    Components::LoanSession session_;  // as the program last handed it
    bool handed_ = false;              // the session was handed over at the start (VERSION=2)
    bool open_ = false;
    qint32 errorNumber_ = 0;
    QString errorText_;
};
