/*
 * Chooses a record set's display format and runs the format servers that formats can name.
 * RecordFormatSet settles the format number and creates the server object, which it keeps in a
 * shared list under its resolved name. When a page is shown, FormatFind fetches the definition,
 * RecordServerPrepare splits the server text, packs the record and adds page parameters, and
 * RecordServerCall finds the kept server and runs it. The call never creates a server, so the
 * format must have been set before, with the same list. Functions with a bool result return true
 * on failure.
 */
#include "client/present/qlcModuleFormat.h"

#include <QCoreApplication>
#include <QVariant>

#include "client/database/CatalogErrors.h"
#include "client/database/Uni2TagIncPack.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcRecord.h"
#include "client/present/qlcModuleRecordPage.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/browser/HtmlZoom.h"
#include "platform/components/Factory.h"
#include "platform/components/FormatServer.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

// The capability whose true answer asks for RecordEx.
constexpr qint32 kCapabilityExtended = 4;
// Error number under which a server's own failure is recorded.
constexpr qint32 kErrServerFailed = 20000;

// A capability answer given as text: "True"/"False" or a number; anything else cannot be read
// as a truth value, which asks for RecordEx as a true answer does.
bool truthOf(const QString& text) {
    // " False " and "0.0" give false, while "-1", "yes" and an empty text give true.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool isNumber = false;
    const double number = t.toDouble(&isNumber);
    return !isNumber || number != 0;
}

// The source names the step that failed, as the trap of the procedure always did.
enum FormatSetStep : qint32 {
    StepCurrentDatabase = 30,
    StepNamedDatabase = 50,
    StepTable = 70,
    StepNoDefault = 190,
    StepFormat = 230,
    StepServerCreate = 300,
    StepServerKeep = 310,
};

QString source(qint32 step) {
    return QStringLiteral("qlcModule.RecordFormatSet:%1").arg(step);
}

bool libraryError(qint32 step) {
    return CatalogErrors::FailLibrary(source(step));
}

// The table definition `tableName` of database `dbName` ("" = the current one).
bool tableFind(const qlcContext& context, const QString& tableName, const QString& dbName,
               const QString& dbSource, const QString& tableSource, KxRegSvr::TableDef*& table) {
    // Cleared first, so that the caller never keeps a stale pointer after a failure.
    table = nullptr;
    KxRegSvr::Registry* registry = context.Registry;
    if (registry == nullptr)
        return CatalogErrors::Fail(
            dbSource, 20000,
            QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
    // The source text is handed on to DatabaseOf, so a missing database adds no record of its own
    // here.
    KxRegSvr::Database* database = DatabaseOf(*registry, dbName, dbSource);
    if (database == nullptr)
        return true;
    const auto* item = database->Tables.Item(tableName);
    if (item == nullptr || !*item)
        return CatalogErrors::FailLibrary(tableSource);
    // The caller borrows this pointer, and the database's table collection keeps ownership.
    table = item->get();
    return false;
}

}  // namespace

bool RecordFormatSet(const qlcContext& Context, FormatServerList& FormatServers,
                     Components::Factory* factory, qlcRecord& Record, qint32& RecFormat,
                     qint32 OutputType, const QString& DbName) {
    // tableFind rejects a null session, so the later uses of this pointer need no test.
    KxRegSvr::Registry* registry = Context.Registry;
    KxRegSvr::TableDef* table = nullptr;
    if (tableFind(Context, Record.Name, DbName,
                  source(DbName.isEmpty() ? StepCurrentDatabase : StepNamedDatabase),
                  source(StepTable), table))
        return true;
    const KxRegSvr::Formats& formats = table->Formats;

    if (RecFormat == 0) {
        qint32 position = 0;
        for (const auto& format : formats) {
            // Counted before the test, so skipped and null entries also take a number and the
            // result fits the 1-based Formats.Item.
            ++position;
            // Every requested bit must be present: a format of type 6 serves a request for 2 but
            // not for 3, as 6 & 3 is only 2. A request for 0 accepts the first default format.
            if (format && format->Default && (format->OutputType & OutputType) == OutputType) {
                RecFormat = position;
                break;
            }
        }
        if (RecFormat == 0)
            return CatalogErrors::Fail(
                source(StepNoDefault), 20024,
                registry->MessageText(20024) + QStringLiteral("\r\n") +
                    QCoreApplication::translate("qlcModule", "Manca il formato predefinito."));
    }
    // A format the table does not have leaves the record set's own as it was.
    const auto* format = formats.Item(RecFormat);
    if (format == nullptr || !*format)
        return libraryError(StepFormat);
    // The display field belongs to the format: another format looks for its own.
    if (Record.Format != RecFormat)
        Record.CookField = 0;
    // The new format is set before its server is created, and it stays set when the creation
    // fails.
    Record.Format = RecFormat;

    const QString& spec = (*format)->ServerSpec;
    if (spec.isEmpty())
        return false;
    // The resolved name is the key in the list. RecordServerPrepare resolves the same text in the
    // same way, and if the two differed, RecordServerCall would not find the server.
    const QString progId = registry->ResolveProgId(spec);
    // "THIS" stands for the built-in layout. A server already in the list is reused, so formats
    // that resolve to the same name share one object.
    if (progId.compare(QLatin1String("THIS"), Qt::CaseInsensitive) == 0 ||
        FormatServers.Exists(progId))
        return false;
    Components::Factory& maker = factory != nullptr ? *factory : Components::Factory::Instance();
    std::unique_ptr<QObject> server = maker.Create(progId);
    if (!server)
        return libraryError(StepServerCreate);
    // Ownership passes to the shared list here. If Add fails, no other owner is left in this
    // method.
    if (FormatServers.Add(std::shared_ptr<QObject>(std::move(server)), progId))
        return libraryError(StepServerKeep);
    return false;
}

void InstallRecordFormatSet(qlcContext& Context, FormatServerList& FormatServers,
                            Components::Factory* factory) {
    // The lambda holds a reference to the list and the bare factory pointer, so a given factory
    // must live as long as the context, just like the list. A null factory is replaced on each
    // call, not here.
    Context.RecordFormatSet = [&FormatServers, factory](const qlcContext& context,
                                                        qlcRecord& Record, qint32& RecFormat,
                                                        qint32 OutputType, const QString& DbName) {
        return RecordFormatSet(context, FormatServers, factory, Record, RecFormat, OutputType,
                               DbName);
    };
}

bool FormatFind(const qlcContext& Context, const QString& source, const QString& TableName,
                qint32 RecFormat, const QString& DbName, KxRegSvr::TableDef*& Table,
                KxRegSvr::Format*& Fmt) {
    Fmt = nullptr;
    // Both source arguments are the caller's own text, so a missing database and a missing table
    // are recorded alike. Table may already be set when the format turns out to be missing, and
    // only Fmt is then null.
    if (tableFind(Context, TableName, DbName, source, source, Table))
        return true;
    const auto* format = Table->Formats.Item(RecFormat);
    if (format == nullptr || !*format)
        return CatalogErrors::FailLibrary(source);
    Fmt = format->get();
    return false;
}

bool RecordServerPrepare(const PresentContext& Present, qlcRecord& Rec, const KxRegSvr::Format& Fmt,
                         qint32 Flags, QStringList& Params, QByteArray& Buffer, QString& ServerName,
                         bool ServerOnly) {
    const QString where = QStringLiteral("qlcModule.RecordServerPrepare");
    // The outputs are emptied first, which lets a caller run this twice with the same variables,
    // as the banner does after marking fields.
    Params.clear();
    Buffer.clear();
    ServerName.clear();
    const KxRegSvr::Registry* registry = Rec.Context().Registry;
    if (registry == nullptr)
        return CatalogErrors::Fail(
            where, 20000, QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
    QString progId;
    if (registry->ParamParse(Fmt.ServerSpec, progId, Params))
        return CatalogErrors::FailLibrary(where);
    // The servers are kept under the name the session maps the text to, so the call must look
    // them up by the same name.
    if (!progId.isEmpty())
        progId = registry->ResolveProgId(Fmt.ServerSpec);
    // "THIS" leaves ServerName empty, the same as no server, so callers need a single test for the
    // built-in layout.
    if (progId.compare(QLatin1String("THIS"), Qt::CaseInsensitive) != 0)
        ServerName = progId;
    // Params are already filled at this point and can be used as options of the built-in layout.
    if (ServerOnly && ServerName.isEmpty())
        return false;

    // Fields must be marked before this call to be skipped, and marks set later have no effect on
    // the buffer.
    qint32 packFlags = Uni2TagInc::FPF_SKIPMARKED;
    if (Rec.PackFields(Buffer, &packFlags))
        return CatalogErrors::PassOn(where);

    const QString one = QStringLiteral("1");
    // Each step below is tried only while "failed" is false, so the first error stops the rest and
    // is the one reported.
    bool failed = false;
    if ((Flags & PageText) != 0) {
        // The format's own server text may already ask for HTML, which would contradict the text
        // request set next. Text output takes precedence when the binary flag is set as well.
        if (registry->ParamFind(Params, QStringLiteral("@EXPHTMLFMT")) > 0)
            failed = failed || registry->ParamRemove(Params, QStringLiteral("@EXPHTMLFMT"));
        failed = failed || registry->ParamSet(Params, QStringLiteral("@EXPTEXTFMT"), one);
    } else if ((Flags & PageBinary) == 0) {
        failed = failed || registry->ParamSet(Params, QStringLiteral("@EXPHTMLFMT"), one);
        failed = failed || registry->ParamSet(Params, QStringLiteral("@EXPVIDEO"), one);
    }
    if ((Flags & PageNoOwn) != 0)
        failed = failed || registry->ParamSet(Params, QStringLiteral("@EXPNOOWN"), one);
    // The size goes through the same conversion as the font tag of the built-in layout, so both
    // routes follow one setting.
    failed = failed ||
             registry->ParamSet(Params, QStringLiteral("@FONTSIZE"),
                                QString::number(HtmlZoom::FontSizeToHtmlRange(Present.FontSize())));
    failed =
        failed || registry->ParamSet(Params, QStringLiteral("@LOGFILE"), Present.ActivityLogFile);
    if (failed)
        return CatalogErrors::FailLibrary(where);
    return false;
}

bool RecordServerCall(const PresentContext& Present, KxRegSvr::Registry* Session,
                      const QString& ServerName, const QStringList& Params, QByteArray& Buffer) {
    const QString where = QStringLiteral("qlcModule.RecordServerCall");
    if (Session == nullptr)
        return CatalogErrors::Fail(
            where, 20000, QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
    // A missing list, an empty name, an unknown name and an object that is no format server all
    // end as a null "server" and give the same error.
    const std::shared_ptr<QObject>* item = Present.FormatServers != nullptr && !ServerName.isEmpty()
                                               ? Present.FormatServers->Item(ServerName)
                                               : nullptr;
    QObject* object = item != nullptr ? item->get() : nullptr;
    auto* server = qobject_cast<Components::FormatServer*>(object);
    if (server == nullptr)
        return CatalogErrors::Fail(
            where, RunTime::ErrObjectNotSet,
            QCoreApplication::translate(
                "qlcModule", "Il server dei formati dei record \"%1\" non è disponibile.")
                .arg(ServerName));

    bool extended = false;
    {
        QVariant answer;
        // A server that fails this question or gives no answer is called through plain Record.
        if (!server->GetCapabilities(kCapabilityExtended, answer))
            extended = !answer.isValid() ? false
                       : answer.canConvert<bool>() && answer.typeId() != QMetaType::QString
                           ? answer.toBool()
                           : truthOf(answer.toString());
    }
    // The name and the parameters are joined again into one text, the form in which the server
    // takes them.
    QString spec = Session->ParamCompose(ServerName, Params);
    const qint32 result =
        extended ? server->RecordEx(spec, Buffer, Session) : server->Record(spec, Buffer);
    // Only the value Failed counts as an error, and other results are accepted. On success the
    // server's text is in Buffer, in place of the packed record.
    if (result == Components::FormatServer::Failed) {
        KxRtxOle::Utility::ShowObjectError(object);
        return CatalogErrors::Fail(
            where, kErrServerFailed,
            QCoreApplication::translate(
                "qlcModule", "Il server dei formati dei record \"%1\" non è riuscito: %2")
                .arg(ServerName, server->LastError()));
    }
    return false;
}

}  // namespace qlcModule
