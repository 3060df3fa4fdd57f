#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtPlugin>
#include <optional>

class QObject;

namespace KxRegSvr {
class Registry;
}

namespace Components {

class ParamBag;

// A loan server: the outside component that carries a library's loans, created by ProgID and
// kept per database by the loans code. Objects implement it beside QObject (Q_INTERFACES).
//
// Every member with an answer writes it into `answer`, where an empty optional is null. A member
// that fails returns true with the reason as the error being handled (Err::Raise), as a raised
// error; the defaults here fail so (error 438) and stand for a member the server lacks.
// Arguments taken by non-const reference may be changed by the server and are read back where
// the caller's protocol says so.
class LoanServer {
public:
    using Answer = std::optional<QVariant>;

    virtual ~LoanServer() = default;

    // The program's query server, or null to let it go. It implements QueryServer
    // (qobject_cast<Components::QueryServer*>), through which the server reads records.
    virtual bool SetQObj(QObject* queryServer);
    // Opens the server on its path text; `registry` is given from interface version 2 on, null
    // before. Answer false or null: opened; true: failed (the reason through LastError).
    virtual bool OpenDatabase(Answer& answer, QString& path, KxRegSvr::Registry* registry);
    // Starts the loans; the answer is the handle text passed back to the calls below.
    virtual bool InitLoans(Answer& answer);
    // Stops the server; the caller ignores what happens.
    virtual void ShutDown();
    // The server's last failure: number, description, source.
    virtual bool LastError(QVariant& number, QVariant& description, QVariant& source);
    // Answer false: answered, `version` holds the interface version; true: version 1.
    virtual bool GetCapabilities(Answer& answer, QString& command, qint32& version);
    // Three arguments (handle, text, 16-bit number) or four of the caller's own.
    virtual bool LoanExecute(Answer& answer, QVariantList& arguments);
    virtual bool LoanShow(Answer& answer, const QString& handle, QString& text);
    virtual bool Visnre(Answer& answer, const QString& handle, QString& first, QString& second);
    // Three or four arguments of the caller's own.
    virtual bool UserLoanGet(Answer& answer, QVariantList& arguments);
    virtual bool UserCodeTest(Answer& answer, QVariant& first, QVariant& second);
    // A loan transaction: 0 show the answer, 1 go back, else failure.
    virtual bool LoanAction(Answer& answer, QString& transaction, ParamBag& bag);

protected:
    // What the defaults do: raise 438 for `member`.
    static bool Unsupported(const char* member);
};

}  // namespace Components

#define Components_LoanServer_iid "org.qrove.Components.LoanServer/1"
Q_DECLARE_INTERFACE(Components::LoanServer, Components_LoanServer_iid)
