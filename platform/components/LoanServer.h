#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtPlugin>
#include <optional>
#include <utility>

class QObject;

namespace KxRegSvr {
class Registry;
}

namespace Components {

class ParamBag;

// What a loan server may know of the session it serves, as plain values: a plug-in links
// nothing of the program, so it cannot ask the session object itself.
struct LoanSession {
    QString RegistryFile;                  // the session's registry file
    QString DataFolder;                    // the program's folder for what it writes
    QString LanguageCode;                  // the reader's language now ("IT", "EN")
    QString UserName;                      // who is logged on
    QHash<QString, QString> LibraryNames;  // the libraries' names by code
};

// A loan server: the outside component that carries a library's loans, created by ProgID and
// kept per database by the loans code. Objects implement it beside QObject (Q_INTERFACES). The
// interface is this header alone: a plug-in that implements it links nothing of the program.
//
// Every member with an answer writes it into `answer`, where an empty optional is null. A member
// that fails returns true, its reason left with Fail (which the program raises as the error being
// handled) or, by a server built into the program, raised itself (Err::Raise). The defaults here
// fail so (error 438) and stand for a member the server lacks. Arguments taken by non-const
// reference may be changed by the server and are read back where the caller's protocol says so.
class LoanServer {
public:
    using Answer = std::optional<QVariant>;
    // A failure as Fail left it.
    struct Failure {
        qint32 Number = 0;
        QString Source;
        QString Description;
    };

    virtual ~LoanServer() = default;

    // The program's query server, or null to let it go. It implements QueryServer
    // (qobject_cast<Components::QueryServer*>), through which the server reads records.
    virtual bool SetQObj(QObject* queryServer) {
        (void)queryServer;
        return Unsupported("QObj");
    }
    // Opens the server on its path text; `registry` is given from interface version 2 on, null
    // before. Answer false or null: opened; true: failed (the reason through LastError).
    virtual bool OpenDatabase(Answer& answer, QString& path, KxRegSvr::Registry* registry) {
        (void)answer, (void)path, (void)registry;
        return Unsupported("OpenDatabase");
    }
    // The session, handed from interface version 2 on before OpenDatabase and again before
    // every call, as the reader may change language meanwhile. Members may run on a thread of
    // their own, one at a time, and each is given a limited time to answer.
    virtual void SetSession(const LoanSession& session) { (void)session; }
    // Starts the loans; the answer is the handle text passed back to the calls below.
    virtual bool InitLoans(Answer& answer) {
        (void)answer;
        return Unsupported("InitLoans");
    }
    // Stops the server; the caller ignores what happens.
    virtual void ShutDown() {}
    // The server's last failure: number, description, source.
    virtual bool LastError(QVariant& number, QVariant& description, QVariant& source) {
        (void)number, (void)description, (void)source;
        return Unsupported("LastError");
    }
    // Answer false: answered, `version` holds the interface version; true: version 1.
    virtual bool GetCapabilities(Answer& answer, QString& command, qint32& version) {
        (void)answer, (void)command, (void)version;
        return Unsupported("GetCapabilities");
    }
    // Three arguments (handle, text, 16-bit number) or four of the caller's own.
    virtual bool LoanExecute(Answer& answer, QVariantList& arguments) {
        (void)answer, (void)arguments;
        return Unsupported("LoanExecute");
    }
    virtual bool LoanShow(Answer& answer, const QString& handle, QString& text) {
        (void)answer, (void)handle, (void)text;
        return Unsupported("LoanShow");
    }
    virtual bool Visnre(Answer& answer, const QString& handle, QString& first, QString& second) {
        (void)answer, (void)handle, (void)first, (void)second;
        return Unsupported("Visnre");
    }
    // Three or four arguments of the caller's own.
    virtual bool UserLoanGet(Answer& answer, QVariantList& arguments) {
        (void)answer, (void)arguments;
        return Unsupported("UserLoanGet");
    }
    virtual bool UserCodeTest(Answer& answer, QVariant& first, QVariant& second) {
        (void)answer, (void)first, (void)second;
        return Unsupported("UserCodeTest");
    }
    // A loan transaction: 0 show the answer, 1 go back, else failure. The bag's members are
    // inline: a plug-in reads and writes it without the program's code.
    virtual bool LoanAction(Answer& answer, QString& transaction, ParamBag& bag) {
        (void)answer, (void)transaction, (void)bag;
        return Unsupported("LoanAction");
    }

    // The failure the last failing member left with Fail, taken: the next call starts clean.
    std::optional<Failure> TakeFailure() { return std::exchange(failure_, std::nullopt); }

protected:
    // Leaves a failure for the program to raise; a failing member returns what this returns.
    bool Fail(qint32 number, const QString& source, const QString& description) {
        failure_ = Failure{number, source, description};
        return true;
    }
    // What the defaults do: fail with 438 ("Object doesn't support this property or method", as
    // the language runtime numbered it) for `member`.
    bool Unsupported(const char* member) {
        return Fail(
            438, QStringLiteral("LoanServer.") + QLatin1String(member),
            QCoreApplication::translate("LoanServer", "Il server del prestito non ha il membro %1.")
                .arg(QLatin1String(member)));
    }

private:
    std::optional<Failure> failure_;
};

}  // namespace Components

#define Components_LoanServer_iid "org.qrove.Components.LoanServer/1"
Q_DECLARE_INTERFACE(Components::LoanServer, Components_LoanServer_iid)
