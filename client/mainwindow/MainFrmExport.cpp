// The export command's road to an outside export server.

#include <exception>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/MainFrm.h"
#include "client/query/qCurrSet.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleFocus.h"
#include "client/startup/qlcModuleHook.h"
#include "common/DvRtxExtra.h"
#include "platform/components/ExportServer.h"
#include "platform/components/Factory.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

const char* const kExportServerSource = "MainFrm.ExportServer";
constexpr qint32 kErrNoMember = 438;
constexpr qint32 kErrNotPossible = 20024;
constexpr qint32 kBoxCritical = 16;

QString TrimLeft(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i);
}

QString TrimRight(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
}

bool Fail(qint32 number, const QString& text) {
    Err::Raise(number, QLatin1String(kExportServerSource), text);
    DvRtxExtra::ErrorRecord(QLatin1String(kExportServerSource));
    return true;
}

}  // namespace

qint32 MainFrm::ExportServer(QString& Spec, std::shared_ptr<qlcBrowse> Browse,
                             std::shared_ptr<qlcRecord> Record) {
    qlcModule::HookFlagsSet(globals_, 3);
    (void)qlcModule::FrameEnable(globals_, false);
    std::unique_ptr<qCurrSet> cursor;
    std::unique_ptr<QObject> server;
    qint32 result = -1;
    try {
        const qsizetype equals = Spec.indexOf(u'=');
        const QString name = TrimRight(equals < 0 ? Spec : Spec.left(equals)).toUpper();
        const QString value = equals < 0 ? QString() : TrimLeft(Spec.mid(equals + 1));
        if (name == QLatin1String("SVR")) {
            cursor = std::make_unique<qCurrSet>(CatalogContext(), globals_.LocalPath);
            if (cursor->BrowseAttach(std::move(Browse))) {
                DvRtxExtra::ErrorRecord(QLatin1String(kExportServerSource), 4);
            } else {
                cursor->RecordAttach(std::move(Record));
                cursor->PositionSet(0);
                const qsizetype comma = value.indexOf(u',');
                const QString progId = TrimRight(comma < 0 ? value : value.left(comma));
                QString args = comma < 0 ? QString() : TrimLeft(value.mid(comma + 1));
                Components::Factory& factory = globals_.ComponentFactory != nullptr
                                                   ? *globals_.ComponentFactory
                                                   : Components::Factory::Instance();
                server = factory.Create(progId);
                auto* exporter =
                    server ? qobject_cast<Components::ExportServer*>(server.get()) : nullptr;
                if (exporter == nullptr && server)
                    exporter = dynamic_cast<Components::ExportServer*>(server.get());
                if (!server) {
                    CatalogErrors::FailLibrary(QLatin1String(kExportServerSource));
                } else if (exporter == nullptr) {
                    Fail(kErrNoMember,
                         QStringLiteral("%1 is no export server: it has no Export.").arg(progId));
                } else {
                    const qint32 answer = exporter->Export(cursor.get(), args);
                    if (answer == Components::ExportServer::Failed) {
                        KxRtxOle::Utility::MessageBox(exporter->LastError(), kBoxCritical);
                    } else if (answer == Components::ExportServer::Done) {
                        result = 0;
                    } else if (answer == Components::ExportServer::ContinueBuiltIn) {
                        Spec = args;
                        result = 1;
                    }
                }
            }
        } else if (name == QLatin1String("HTML")) {
            result = 1;
        } else {
            Fail(kErrNotPossible, globals_.Registry != nullptr
                                      ? globals_.Registry->MessageText(kErrNotPossible, {})
                                      : QStringLiteral("Operazione non possibile."));
        }
    } catch (const std::exception& e) {
        Fail(20000, QString::fromLocal8Bit(e.what()));
        result = -1;
    }
    {
        const KxRtxOle::Utility::ExitBlock block;
        // The server goes before the cursor it was handed; the cursor deletes its copy of sets.
        server.reset();
        cursor.reset();
        qlcModule::HookFlagsSet(globals_, 0);
        (void)qlcModule::FrameEnable(globals_, true);
    }
    return result;
}
