/*
 * Ties loan servers to databases and sends the program's commands to them. LoanServerAdd works out
 * a database's flags and server entry, shares an attached server with the same entry or creates,
 * opens and initialises a new one, and puts it in the registry's collection under the database's
 * name. LoanServerCall finds it there again, packs the values into a Call and runs the member
 * through LoanMemberRun, which works on a copy. The shared state is that collection and the
 * pending error. A server must have passed OpenDatabase and InitLoans before LoanIsActive lets
 * commands through.
 */
#include "client/loans/qlcModuleLoans.h"

#include <QCoreApplication>
#include <limits>
#include <memory>

#include "client/database/qlcContext.h"
#include "client/loans/LoanCallRunner.h"
#include "client/loans/LoanContext.h"
#include "client/loans/qlcLoan.h"
#include "client/query/qSrv.h"
#include "common/DvRtxExtra.h"
#include "platform/components/Factory.h"
#include "platform/components/LoanServer.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/LibraryDef.h"
#include "platform/session/Registry.h"
#include "platform/session/User.h"

namespace qlcModule {

namespace {

// Raised when a created component cannot be cast to Components::LoanServer.
constexpr qint32 kErrNoInterface = 13;

const QString kCrLf = QStringLiteral("\r\n");

// A given name wins; without a session an empty name stays empty.
QString CurrentName(const LoanContext& context, const QString& dbName) {
    if (!dbName.isEmpty() || context.Registry == nullptr)
        return dbName;
    return context.Registry->CurrentDatabaseName();
}

// Null without a session, without an entry for the name, or when the entry is no qlcLoan. The
// shared pointer keeps the loan alive for the caller even if its entry is removed meanwhile.
std::shared_ptr<qlcLoan> LoanOf(const LoanContext& context, const QString& dbName) {
    if (context.Registry == nullptr)
        return nullptr;
    KxRegSvr::LoanServerItems& servers = context.Registry->LoanServers();
    if (!servers.Exists(dbName))
        return nullptr;
    const auto* item = servers.Item(dbName);
    return item != nullptr ? std::dynamic_pointer_cast<qlcLoan>(*item) : nullptr;
}

// A factory set in the context takes precedence over the common instance.
Components::Factory& FactoryOf(const LoanContext& context) {
    return context.Factory != nullptr ? *context.Factory : Components::Factory::Instance();
}

}  // namespace

// Without a registry the session comes back with its default values.
Components::LoanSession LoanSessionOf(const LoanContext& context) {
    Components::LoanSession session;
    if (context.Registry == nullptr)
        return session;
    KxRegSvr::Registry& registry = *context.Registry;
    session.RegistryFile = registry.RegistryFile();
    session.DataFolder = context.DataFolder;
    session.LanguageCode = registry.User().LanguageCode;
    session.UserName = registry.User().UserName;
    for (const std::shared_ptr<KxRegSvr::LibraryDef>& library : registry.Libraries()) {
        if (library) {
            // A library without a text in the reader's language appears under its plain name.
            const QString name = registry.LocalizedText(library->Names, session.LanguageCode);
            session.LibraryNames.insert(library->Code, name.isEmpty() ? library->Name : name);
        }
    }
    return session;
}

bool LoanMemberRunShared(const LoanContext& context, qlcLoan& loan,
                         std::function<bool(Components::LoanServer&)> member, bool& answered) {
    // Set before the first return: a loan without an interface is a failure, but not a server that
    // kept silent.
    answered = true;
    Components::LoanServer* server = loan.Interface;
    if (server == nullptr) {
        Err::Raise(20000, QStringLiteral("qlcModule.LoanMemberRun"),
                   context.MessageText(QStringLiteral("28652=LOA NOTENABLED MSG")));
        return true;
    }
    // Servers handed the session learn it again: the reader may have changed language.
    const bool handed = context.Registry != nullptr && LoanPathVersion(loan.Path) > 1;
    // Read here, before the runner starts, so that the member gets finished values and the closure
    // need not read the registry.
    const Components::LoanSession session =
        handed ? LoanSessionOf(context) : Components::LoanSession{};
    // The closure copies session and member, so a call that outlasts the wait holds no reference
    // to this frame. SetSession comes first because the member may depend on the language it sets.
    return LoanCallRunner::Run(
        context, loan,
        [server, handed, session, member] {
            if (handed)
                server->SetSession(session);
            return member(*server);
        },
        answered);
}

// Only the first semicolon splits: "A.B;x;y" gives "A.B" and "x;y", while "x" alone gives the
// default ProgID and path "x".
void LoanSpecSplit(const QString& spec, QString& progId, QString& path) {
    const qsizetype semicolon = spec.indexOf(u';');
    if (semicolon < 0) {
        progId = QLatin1String(kDefaultLoanServer);
        path = spec;
        return;
    }
    progId = spec.left(semicolon);
    path = spec.mid(semicolon + 1);
}

// The first VERSION item decides, even if its value is unreadable. "DB=x::Version = 2b" gives the
// name "Version", the value "2b", one digit and so 2; "VERSION" without "=" gives 0, and a path
// without the item gives 1.
qint32 LoanPathVersion(const QString& path) {
    for (const QString& item : path.split(QStringLiteral("::"))) {
        const qsizetype equals = item.indexOf(u'=');
        const QString name = (equals < 0 ? item : item.left(equals)).trimmed();
        if (name.compare(QLatin1String("VERSION"), Qt::CaseInsensitive) != 0)
            continue;
        // The number at the front of the value, as a whole number; none reads 0.
        const QString value = equals < 0 ? QString() : item.mid(equals + 1).trimmed();
        qsizetype digits = 0;
        // One leading sign belongs to the number, so "-1" reads -1.
        if (digits < value.size() && (value[0] == u'-' || value[0] == u'+'))
            ++digits;
        while (digits < value.size() && value[digits].isDigit())
            ++digits;
        bool ok = false;
        // toInt fails on an empty text, a lone sign or a number beyond 32 bits; these read 0,
        // which counts as an old server that gets no session.
        const qint32 version = value.left(digits).toInt(&ok);
        return ok ? version : 0;
    }
    return 1;
}

// The checks run from cheap to costly: flags, entry, existing attachment, sharing, and only then a
// new component. A return of false before `attach` is a decision, not an error, and leaves its
// code in `LoadLog`.
bool LoanServerAdd(const LoanContext& context, const QString& DbName, bool AtLogon,
                   QString& LoadLog, qint32 MultiOverride) {
    const QString source = QStringLiteral("qlcModule.LoanServerAdd");
    if (context.Registry == nullptr) {
        Err::Raise(20000, source,
                   QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    KxRegSvr::Registry& registry = *context.Registry;
    QString name = DbName;
    if (!name.isEmpty()) {
        LoadLog += QStringLiteral("DBN=") + name + u';';
    } else {
        name = registry.CurrentDatabaseName();
        LoadLog += QStringLiteral("CDB=") + name + u';';
    }
    const KxRegSvr::Database* database = DatabaseOf(registry, name, source);
    if (database == nullptr)
        return true;

    // The flags come whole from one side, never mixed: 0x21 has the own-flags bit and is used as
    // it stands, while 0x03 lacks it and gives way to the profile's flags.
    qint32 flags = database->LoanFlags;
    if ((flags & LoanOwnFlags) == 0)
        flags = registry.Config().LoanFlags;
    // Applied after the choice above, so it changes bit 0x10 whichever side the flags came from.
    // Values other than -1 and 1 leave the bit alone.
    if (MultiOverride == -1)
        flags &= ~LoanMultiServer;
    else if (MultiOverride == 1)
        flags |= LoanMultiServer;

    if ((flags & LoanOn) == 0) {
        LoadLog += QStringLiteral("ENB=NO;");
        return false;
    }
    const QString spec = database->LoanServer;
    if (spec.isEmpty()) {
        LoadLog += QStringLiteral("NLP=1;");
        return false;
    }
    KxRegSvr::LoanServerItems& servers = registry.LoanServers();
    // An attached database keeps its server and the flags stored with it; changed settings take
    // effect only after a removal or a reload.
    if (servers.Exists(name)) {
        LoadLog += QStringLiteral("LEX=") + name + u';';
        return false;
    }
    QString progId;
    QString path;
    LoanSpecSplit(spec, progId, path);

    // Last step for shared and new servers alike. Add returns true on failure, and the code is
    // logged only once the entry is in the collection.
    auto attach = [&](const std::shared_ptr<qlcLoan>& loan) {
        if (servers.Add(loan, name)) {
            DvRtxExtra::ErrorRecord(source, 4);
            return true;
        }
        LoadLog += QStringLiteral("ADD=") + loan->Name + u':' + name + u';';
        return false;
    };

    // Databases with the same ProgID and path, compared without case, share one qlcLoan, which
    // keeps flags for each of them. This precedes the logon and single-server rules, so a shared
    // server is neither refused nor cleared by them. `attach` changes the collection being walked,
    // hence the immediate return.
    for (const auto& item : servers) {
        const auto loan = std::dynamic_pointer_cast<qlcLoan>(item);
        if (loan == nullptr || loan->Name.compare(progId, Qt::CaseInsensitive) != 0 ||
            loan->Path.compare(path, Qt::CaseInsensitive) != 0)
            continue;
        loan->DbAdd(name, flags);
        LoadLog += QStringLiteral("SMS=") + progId + u';';
        return attach(loan);
    }

    if (AtLogon) {
        if ((flags & LoanStartAtLogon) == 0) {
            LoadLog += QStringLiteral("STP=0;");
            return false;
        }
        // At logon the first server stays: without bit 0x10, a database with a different entry is
        // passed over while any server is attached.
        if ((flags & LoanMultiServer) == 0 && servers.Count() > 0) {
            LoadLog += QStringLiteral("MLS=1;");
            return false;
        }
    }
    // Outside the logon a single server replaces what is attached. At logon the check above lets
    // this point be reached only with an empty collection. Clearing comes before creation, so a
    // failure further down leaves no server attached.
    if ((flags & LoanMultiServer) == 0) {
        LoadLog += QStringLiteral("MLS=0;");
        servers.Clear();
    }

    // Until `attach` the loan is held only here, so each early return releases it.
    auto loan = std::make_shared<qlcLoan>();
    loan->Name = progId;
    loan->Path = path;
    loan->DbAdd(name, flags);
    loan->Server = FactoryOf(context).Create(progId);
    if (!loan->Server) {
        DvRtxExtra::ErrorRecord(source, 4);
        return true;
    }
    // Interface is a view of the object that Server owns and is valid only as long as Server holds
    // it.
    loan->Interface = qobject_cast<Components::LoanServer*>(loan->Server.get());
    if (loan->Interface == nullptr) {
        Err::Raise(kErrNoInterface, source,
                   QCoreApplication::translate("qlcModule",
                                               "Il componente \"%1\" non è un server del prestito.")
                       .arg(progId));
        DvRtxExtra::ErrorRecord(source);
        return true;  // released with `loan`
    }
    {
        // A server without a query-server property still loads.
        const KxRtxOle::Utility::ExitBlock ignored;
        (void)LoanServerFailed(*loan->Interface,
                               loan->Interface->SetQObj(context.QueryServer != nullptr
                                                            ? context.QueryServer->Component()
                                                            : nullptr));
        // Drops what SetQObj may have left pending, so that it is not recorded as the error of a
        // later step.
        Err::Clear();
    }

    // LoanMemberRun copies a single data object, so the answer and the path travel together.
    struct Open {
        Components::LoanServer::Answer opened;
        QString path;
    } open{{}, path};
    // The same limit as for the session: a path with "VERSION=2" gets the registry, one without a
    // VERSION item gets null.
    KxRegSvr::Registry* handed = LoanPathVersion(path) <= 1 ? nullptr : &registry;
    const bool raised =
        LoanMemberRun(context, *loan, open, [handed](Components::LoanServer& server, Open& o) {
            return LoanServerFailed(server, server.OpenDatabase(o.opened, o.path, handed));
        });
    const Components::LoanServer::Answer& opened = open.opened;
    // Failure comes in two ways. `raised` means that the member failed or did not answer, with the
    // reason pending; an answer of true, tested next, means that the server itself reports
    // failure.
    if (raised) {
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    if (opened && opened->toBool()) {
        // The server is asked for its error before ShutDown, while it can still tell.
        LoanServerLastError(*loan);
        loan->ShutDown(false);
        DvRtxExtra::ErrorRecord(source, 4);
        return true;
    }
    Components::LoanServer::Answer handle;
    // The answer of InitLoans is the handle that LOANEXECUTE, LOANSHOW and VISNRE pass back to the
    // server; no answer leaves it empty.
    if (LoanMemberRun(context, *loan, handle,
                      [](Components::LoanServer& server, Components::LoanServer::Answer& h) {
                          return LoanServerFailed(server, server.InitLoans(h));
                      })) {
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    loan->Handle = handle ? handle->toString() : QString();
    // Set only after both calls succeeded, because LoanIsActive relies on it.
    loan->Started = true;
    return attach(loan);
}

// `Errors` is cleared at the start, while `Added` and `LoadLog` are appended to, so the caller
// provides them empty if it wants this run alone.
bool LoanServerLoadAll(const LoanContext& context, QString& Errors, QString& Added,
                       QString& LoadLog, qint32 MultiOverride) {
    const QString source = QStringLiteral("qlcModule.LoanServerLoadAll");
    Errors.clear();
    if (context.Registry == nullptr) {
        Err::Raise(20000, source,
                   QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(source);
        Errors = KxRtxOle::Utility::LastErrorText();
        return true;
    }
    KxRegSvr::LoanServerItems& servers = context.Registry->LoanServers();
    // Cleared first, since LoanServerAdd would otherwise skip databases that still have an entry.
    servers.Clear();
    bool failed = false;
    for (const QString& name : context.Registry->LoanDatabases()) {
        if (LoanServerAdd(context, name, true, LoadLog, MultiOverride)) {
            // Read at once, before the next database can replace the last error.
            Errors += KxRtxOle::Utility::LastErrorText() + kCrLf;
            failed = true;
            continue;
        }
        const qint32 count = servers.Count();
        const std::optional<QString> key =
            count > 0 ? servers.KeyOf(count) : std::optional<QString>();
        Added += QStringLiteral("Loan Svr added ") + QString::number(count) + QStringLiteral(": ") +
                 name + u'\\' + key.value_or(QStringLiteral("????")) + kCrLf;
    }
    return failed;
}

bool LoanServerRemove(const LoanContext& context, const QString& DbName) {
    const QString source = QStringLiteral("qlcModule.LoanServerRemove");
    if (context.Registry == nullptr) {
        Err::Raise(20000, source,
                   QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    const QString name = CurrentName(context, DbName);
    KxRegSvr::LoanServerItems& servers = context.Registry->LoanServers();
    // A database without a server counts as done, so removing twice is no failure.
    if (servers.Exists(name) && servers.Remove(name)) {
        DvRtxExtra::ErrorRecord(source, 4);
        return true;
    }
    return false;
}

// `Flags` is also written when the result is false because loans are off or the server is not
// started.
bool LoanIsActive(const LoanContext& context, const QString& DbName, qint32& Flags) {
    const std::shared_ptr<qlcLoan> loan = LoanOf(context, CurrentName(context, DbName));
    if (loan == nullptr)
        return false;
    const QString name = CurrentName(context, DbName);
    // Asked by name, because a shared server may have loans on for one database and off for
    // another.
    Flags = loan->Enabled(name);
    return (Flags & LoanOn) != 0 && loan->Started;
}

// The failure is taken even when `failed` is false, so that it cannot be mistaken for that of a
// later call. A member that failed without leaving one keeps the pending error as it is.
bool LoanServerFailed(Components::LoanServer& server, bool failed) {
    const std::optional<Components::LoanServer::Failure> failure = server.TakeFailure();
    if (failed && failure)
        Err::Raise(failure->Number, failure->Source, failure->Description);
    return failed;
}

// Without an interface the record gets number 0 and empty texts.
void LoanServerLastError(qlcLoan& Loan) {
    QVariant number;
    QVariant description;
    QVariant source;
    if (Loan.Interface != nullptr) {
        const KxRtxOle::Utility::ExitBlock ignored;
        (void)LoanServerFailed(*Loan.Interface,
                               Loan.Interface->LastError(number, description, source));
    }
    // Removes whatever the query itself raised, leaving only the server's own values to be
    // recorded.
    Err::Clear();
    DvRtxExtra::RecordArgs args;
    args.number = number.toInt();
    args.source = source.toString();
    args.description = description.toString();
    DvRtxExtra::ErrorRecord(args);
}

// Records nothing when the database has no server.
void LoanLastError(const LoanContext& context, const QString& DbName) {
    if (const std::shared_ptr<qlcLoan> loan = LoanOf(context, CurrentName(context, DbName)))
        LoanServerLastError(*loan);
}

std::optional<QVariant> LoanServerCall(const LoanContext& context, const QString& DbName,
                                       const QString& Command, QVariantList& Values) {
    const QString source = QStringLiteral("qlcModule.LoanServerCall");
    const QString name = CurrentName(context, DbName);
    std::optional<QVariant> answer;
    using Answer = Components::LoanServer::Answer;
    using Server = Components::LoanServer;

    // The body raises (Err::Raise) and returns true on failure; the trap below records it.
    auto body = [&]() -> bool {
        qint32 flags = 0;
        if (!LoanIsActive(context, name, flags)) {
            Err::Raise(20000, source,
                       context.MessageText(QStringLiteral("28652=LOA NOTENABLED MSG")));
            return true;
        }
        // Held for the whole command, so the loan outlives a removal of its entry during the call.
        const std::shared_ptr<qlcLoan> loan = LoanOf(context, name);
        const QString handle = loan->Handle;
        // True when there are too few values; surplus ones are ignored. It must run before Values
        // is indexed.
        auto need = [&](qsizetype count) {
            if (Values.size() >= count)
                return false;
            Err::Raise(
                kErrSubscript, source,
                QCoreApplication::translate("qlcModule", "Indice non compreso nell'intervallo"));
            return true;
        };
        const QString command = Command.toUpper();
        // What a member reads and writes back: its answer and its arguments.
        struct Call {
            // One object for all commands, because LoanMemberRun copies it as a whole; each
            // command fills just the fields its member uses.
            Answer result;
            QVariantList arguments;
            QString first;
            QString second;
            qint32 version = 0;
        } call;
        if (command == QLatin1String("LOANDIRECT") || command == QLatin1String("USERDATA")) {
            const bool direct = command == QLatin1String("LOANDIRECT");
            // USERDATA takes four values only when exactly four are given, otherwise the first
            // three; LOANDIRECT needs four.
            const qsizetype count = direct || Values.size() == 4 ? 4 : 3;
            if (need(count))
                return true;
            call.arguments = Values.mid(0, count);
            const bool raised = LoanMemberRun(context, *loan, call, [direct](Server& s, Call& c) {
                return LoanServerFailed(s, direct ? s.LoanExecute(c.result, c.arguments)
                                                  : s.UserLoanGet(c.result, c.arguments));
            });
            // Copied back before the failure test, so the caller also sees what a failing member
            // changed. A member that did not answer leaves `call`, and so Values, as it was. The
            // second bound covers a member that shortened the list.
            for (qsizetype i = 0; i < count && i < call.arguments.size(); ++i)
                Values[i] = call.arguments[i];
            if (raised)
                return true;
        } else if (command == QLatin1String("LOANEXECUTE")) {
            if (need(2))
                return true;
            // The server takes a 16-bit request number: a larger one, from a page's link, would
            // reach it as another request.
            const qint32 request = Values[1].toInt();
            // 40000 is refused here; cast to 16 bits it would become -25536. A value that is no
            // number reads 0 and passes.
            if (request < std::numeric_limits<qint16>::min() ||
                request > std::numeric_limits<qint16>::max()) {
                Err::Raise(kErrOverflow, source,
                           QCoreApplication::translate("qlcModule", "La richiesta %1 non esiste.")
                               .arg(request));
                return true;
            }
            // Unlike LOANDIRECT, the handle is put in front here and nothing is written back to
            // Values.
            call.arguments = {handle, Values[0].toString(),
                              QVariant::fromValue(static_cast<qint16>(request))};
            if (LoanMemberRun(context, *loan, call, [](Server& s, Call& c) {
                    return LoanServerFailed(s, s.LoanExecute(c.result, c.arguments));
                }))
                return true;
        } else if (command == QLatin1String("LOANSHOW")) {
            if (need(1))
                return true;
            call.first = Values[0].toString();
            if (LoanMemberRun(context, *loan, call, [handle](Server& s, Call& c) {
                    return LoanServerFailed(s, s.LoanShow(c.result, handle, c.first));
                }))
                return true;
        } else if (command == QLatin1String("USERINFO")) {
            if (need(2))
                return true;
            call.arguments = Values.mid(0, 2);
            const bool raised = LoanMemberRun(context, *loan, call, [](Server& s, Call& c) {
                return LoanServerFailed(s,
                                        s.UserCodeTest(c.result, c.arguments[0], c.arguments[1]));
            });
            // Both codes go back before the failure test, as with LOANDIRECT.
            Values[0] = call.arguments[0];
            Values[1] = call.arguments[1];
            if (raised)
                return true;
        } else if (command == QLatin1String("VERSION")) {
            // A server that cannot tell is a version 1 server; one that does not answer fails.
            const KxRtxOle::Utility::ExitBlock ignored;
            // Needed for the test of Err::Number below, which must see only an error of this call.
            Err::Clear();
            call.first = Command;
            const bool raised = LoanMemberRun(context, *loan, call, [](Server& s, Call& c) {
                return LoanServerFailed(s, s.GetCapabilities(c.result, c.first, c.version));
            });
            if (raised && Err::Number() == kErrLoanNoAnswer)
                return true;
            Err::Clear();
            // A failed call or an answer of true gives 1; otherwise the version the server filled
            // in counts, so false with 3 gives 3.
            call.result = QVariant(static_cast<qint32>(
                (raised || (call.result && call.result->toBool())) ? 1 : call.version));
        } else if (command == QLatin1String("VISNRE")) {
            if (need(2))
                return true;
            // Sent as texts; changes the server makes to them stay in `call`.
            call.first = Values[0].toString();
            call.second = Values[1].toString();
            if (LoanMemberRun(context, *loan, call, [handle](Server& s, Call& c) {
                    return LoanServerFailed(s, s.Visnre(c.result, handle, c.first, c.second));
                }))
                return true;
        } else {
            Err::Raise(20000, source,
                       QCoreApplication::translate("qlcModule", "Funzione non supportata."));
            return true;
        }
        // Reached only by commands that succeeded.
        answer = call.result;
        return false;
    };

    // Every failing branch returns from the lambda, not from the function, so the error is
    // recorded in one place and the query below is closed on each path.
    if (body()) {
        DvRtxExtra::ErrorRecord(source);
        answer.reset();
    }
    if (context.QueryServer != nullptr) {
        const KxRtxOle::Utility::ExitBlock ignored;
        (void)context.QueryServer->CloseQuery();
    }
    return answer;
}

}  // namespace qlcModule
