// The export command's road to an outside export server.

#include <QCoreApplication>
#include <QDir>
#include <exception>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/MainFrm.h"
#include "client/query/qCurrSet.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleFocus.h"
#include "client/startup/qlcModuleHook.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/components/ExportServer.h"
#include "platform/components/Factory.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Registry.h"

namespace {

const char* const kExportServerSource = "MainFrm.ExportServer";
constexpr qint32 kErrNoMember = 438;
constexpr qint32 kErrNotPossible = 20024;
constexpr qint32 kExportBoxInformation = 64;

// Raises the error and then records it under the same source. ExportServer ignores the returned
// true; there a failure shows as a result that stays at -1.
bool Fail(qint32 number, const QString& text) {
    Err::Raise(number, QLatin1String(kExportServerSource), text);
    DvRtxExtra::ErrorRecord(QLatin1String(kExportServerSource));
    return true;
}

}  // namespace

// Returns -1 when the export failed, 0 when nothing is left to do, and 1 when the built-in export
// is to go on. Spec reads "SVR=progId,args" or "HTML"; it is overwritten, with the arguments
// alone, just when the server answers ContinueBuiltIn.
qint32 MainFrm::ExportServer(QString& Spec, std::shared_ptr<qlcBrowse> Browse,
                             std::shared_ptr<qlcRecord> Record) {
    qlcModule::HookFlagsSet(globals_, 3);
    (void)qlcModule::FrameEnable(globals_, false);
    // Declared outside the try so that the cleanup block can destroy both in its own order, after
    // a normal run as well as after a caught exception.
    std::unique_ptr<qCurrSet> cursor;
    std::unique_ptr<QObject> server;
    QStringList written;
    QString refused;
    qint32 result = -1;
    try {
        // The first "=" divides. "svr = My.Server, a=b" gives the name "SVR" and the value
        // "My.Server, a=b"; the comma below then gives progId "My.Server" and args "a=b". Without
        // "=" the whole text is the name and the value is empty.
        const qsizetype equals = Spec.indexOf(u'=');
        const QString name =
            KxRtxOle::Utility::TrimBlanksRight(equals < 0 ? Spec : Spec.left(equals)).toUpper();
        const QString value =
            equals < 0 ? QString() : KxRtxOle::Utility::TrimBlanksLeft(Spec.mid(equals + 1));
        if (name == QLatin1String("SVR")) {
            cursor = std::make_unique<qCurrSet>(CatalogContext(), globals_.LocalPath);
            // True means failure here: the error is recorded, no server is created and result
            // stays at -1.
            if (cursor->BrowseAttach(std::move(Browse))) {
                DvRtxExtra::ErrorRecord(QLatin1String(kExportServerSource), 4);
            } else {
                cursor->RecordAttach(std::move(Record));
                cursor->PositionSet(0);
                const qsizetype comma = value.indexOf(u',');
                const QString progId =
                    KxRtxOle::Utility::TrimBlanksRight(comma < 0 ? value : value.left(comma));
                QString args =
                    comma < 0 ? QString() : KxRtxOle::Utility::TrimBlanksLeft(value.mid(comma + 1));
                // A factory set in globals_ takes precedence over the shared instance.
                Components::Factory& factory = globals_.ComponentFactory != nullptr
                                                   ? *globals_.ComponentFactory
                                                   : Components::Factory::Instance();
                server = factory.Create(progId);
                auto* exporter =
                    server ? qobject_cast<Components::ExportServer*>(server.get()) : nullptr;
                // qobject_cast goes by the object's meta-object. dynamic_cast gives a second
                // chance to a class that derives from the interface without its meta-object
                // knowing it.
                if (exporter == nullptr && server)
                    exporter = dynamic_cast<Components::ExportServer*>(server.get());
                if (!server) {
                    CatalogErrors::FailLibrary(QLatin1String(kExportServerSource));
                } else if (exporter == nullptr) {
                    Fail(kErrNoMember,
                         QCoreApplication::translate(
                             "MainFrm", "%1 non è un server di esportazione: non ha Export.")
                             .arg(progId));
                } else {
                    // The server gets a bare pointer to the cursor, which this method goes on
                    // owning. An answer other than the three tested below leaves result at -1,
                    // with no error raised here.
                    const qint32 answer = exporter->Export(cursor.get(), args);
                    if (answer == Components::ExportServer::Failed) {
                        // The server's own words are the one box of the failure: the run
                        // ends here, told, and nothing is left to report after it.
                        refused = exporter->LastError();
                        // 0 although the server refused: the box below tells the failure. If
                        // LastError is empty, no box appears and the result is still 0.
                        result = 0;
                    } else if (answer == Components::ExportServer::Done) {
                        // Taken out now, because the cursor is destroyed before the box that lists
                        // the files.
                        written = cursor->WrittenFiles();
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
            Fail(kErrNotPossible,
                 globals_.Registry != nullptr
                     ? globals_.Registry->MessageText(kErrNotPossible, {})
                     : QCoreApplication::translate("MainFrm", "Operazione non possibile."));
        }
    } catch (const std::exception& e) {
        // The exception stops here, so the cleanup below still runs and the frame is enabled
        // again.
        Fail(20000, QString::fromLocal8Bit(e.what()));
        result = -1;
    }
    {
        const KxRtxOle::Utility::ExitBlock block;
        // The server goes before the cursor it was handed; the cursor deletes its copy of sets.
        server.reset();
        cursor.reset();
        // Undoes the flags and the disabled frame set on entry, before a message box is shown.
        qlcModule::HookFlagsSet(globals_, 0);
        (void)qlcModule::FrameEnable(globals_, true);
    }
    // Told once the server and its cursor are gone: the box waits on nothing of theirs.
    if (!refused.isEmpty()) {
        KxRtxOle::Utility::ErrorClear();
        (void)KxRtxOle::Utility::MessageBox(refused, RunTime::BoxExclamation);
    }
    if (!written.isEmpty())
        (void)qlcModule::DispMessage(globals_, ExportWrittenText(globals_.Registry, written),
                                     kExportBoxInformation);
    return result;
}

// Builds the heading and then one line per file, with the platform's own separators. The
// registry's message comes first; an empty one is replaced by a fixed text.
QString MainFrm::ExportWrittenText(KxRegSvr::Registry* registry, const QStringList& files) {
    QString text = modAppMsg::AppMessage(registry, QStringLiteral("EXP WRITTEN MSG"));
    if (text.isEmpty()) {
        // English needs a registry whose user language is "EN" in either case; a null registry or
        // another language gets the Italian text.
        const bool english =
            registry != nullptr &&
            registry->User().LanguageCode.compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0;
        text = english ? QStringLiteral("The export was written to:")
                       : QStringLiteral("L'esportazione è stata scritta in:");
    }
    for (const QString& file : files)
        text += QStringLiteral("\n") + QDir::toNativeSeparators(file);
    return text;
}
