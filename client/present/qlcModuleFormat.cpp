#include "client/present/qlcModuleFormat.h"

#include "client/database/CatalogErrors.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcRecord.h"
#include "common/DvRtxExtra.h"
#include "platform/components/Factory.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

// The source names the step that failed, as the trap of the procedure always did.
QString source(qint32 step) {
    return QStringLiteral("qlcModule.RecordFormatSet:%1").arg(step);
}

bool libraryError(qint32 step) {
    return CatalogErrors::FailLibrary(source(step));
}

}  // namespace

bool RecordFormatSet(const qlcContext& Context, FormatServerList& FormatServers,
                     Components::Factory* factory, qlcRecord& Record, qint32& RecFormat,
                     qint32 OutputType, const QString& DbName) {
    KxRegSvr::Registry* registry = Context.Registry;
    if (registry == nullptr)
        return CatalogErrors::Fail(source(1), 20000, QStringLiteral("No session is open."));
    KxRegSvr::Database* database = nullptr;
    if (DbName.isEmpty()) {
        database = registry->CurrentDatabase();
        if (database == nullptr)
            return CatalogErrors::Fail(source(1), 20000, QStringLiteral("No database is current."));
    } else {
        const auto* found = registry->Databases().Item(DbName);
        if (found == nullptr || !*found)
            return libraryError(1);
        database = found->get();
    }
    const auto* table = database->Tables.Item(Record.Name);
    if (table == nullptr || !*table)
        return libraryError(2);
    const KxRegSvr::Formats& formats = (*table)->Formats;

    if (RecFormat == 0) {
        qint32 position = 0;
        for (const auto& format : formats) {
            ++position;
            if (format && format->Default && (format->OutputType & OutputType) == OutputType) {
                RecFormat = position;
                break;
            }
        }
        if (RecFormat == 0)
            return CatalogErrors::Fail(
                source(3), 20024,
                registry->MessageText(20024) + QStringLiteral("\r\nNo default format."));
    }
    Record.Format = RecFormat;
    const auto* format = formats.Item(RecFormat);
    if (format == nullptr || !*format)
        return libraryError(4);

    const QString& spec = (*format)->ServerSpec;
    if (spec.isEmpty())
        return false;
    const QString progId = registry->ResolveProgId(spec);
    if (progId.compare(QLatin1String("THIS"), Qt::CaseInsensitive) == 0 ||
        FormatServers.Exists(progId))
        return false;
    Components::Factory& maker = factory != nullptr ? *factory : Components::Factory::Instance();
    std::unique_ptr<QObject> server = maker.Create(progId);
    if (!server)
        return libraryError(5);
    if (FormatServers.Add(std::shared_ptr<QObject>(std::move(server)), progId))
        return libraryError(6);
    return false;
}

void InstallRecordFormatSet(qlcContext& Context, FormatServerList& FormatServers,
                            Components::Factory* factory) {
    Context.RecordFormatSet = [&FormatServers, factory](const qlcContext& context,
                                                        qlcRecord& Record, qint32& RecFormat,
                                                        qint32 OutputType, const QString& DbName) {
        return RecordFormatSet(context, FormatServers, factory, Record, RecFormat, OutputType,
                               DbName);
    };
}

}  // namespace qlcModule
