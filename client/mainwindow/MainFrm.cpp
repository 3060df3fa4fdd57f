#include "client/mainwindow/MainFrm.h"

#include <QUrl>

#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleRemoteFiles.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

constexpr qint32 kErrNotFound = 20016;
constexpr qint32 kActionMenu = 1;
constexpr qint32 kActionHelp = 3;
constexpr qint32 kIdleFirstPage = 2;

}  // namespace

MainFrm::MainFrm(qlcGlobals& globals, MainFrmPort& window) : globals_(globals), window_(window) {}

MainFrm::~MainFrm() {
    if (loaded_)
        Form_Unload();
}

void MainFrm::EnsureLoaded() {
    if (!loaded_)
        Form_Load();
}

void MainFrm::Form_Load() {
    loaded_ = true;
    qlcModule::IdleTimerReset(idle_);
    (void)HookExplorer();
    const qint32 browserFlags =
        globals_.Registry != nullptr ? globals_.Registry->Config().BrowserFlags : 0;
    window_.HtmlWeb().SetSilent((browserFlags & 1) == 0);
    window_.SetShellPanelVisible(globals_.ShellMode != 0);
}

void MainFrm::Form_Unload() {
    const KxRtxOle::Utility::ExitBlock ignored;
    window_.SetIdleTimerEnabled(false);
    window_.HtmlWeb().Stop();
    (void)UnHookExplorer();
    loaded_ = false;
}

bool MainFrm::HookExplorer() {
    (void)UnHookExplorer();
    if (globals_.DebugFlag)
        return true;
    globals_.HookPassAll = false;
    if (window_.HookInstall()) {
        DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.HookExplorer"), 4);
        return true;
    }
    hookInstalled_ = true;
    return false;
}

bool MainFrm::UnHookExplorer() {
    globals_.HookPassAll = true;
    if (hookInstalled_) {
        window_.HookRemove();
        hookInstalled_ = false;
    }
    return false;
}

qint16 MainFrm::SetCaption(const QString& context) {
    EnsureLoaded();
    if (globals_.Registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, QStringLiteral("MainFrm.SetCaption"),
                   QStringLiteral("No session is open."));
        DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.SetCaption"));
        return -1;
    }
    KxRegSvr::Registry& registry = *globals_.Registry;
    QString text;
    if ((registry.Config().WindowFlags & 2) != 0) {
        if (const KxRegSvr::Database* database = registry.CurrentDatabase())
            text = database->Title;
    }
    if (!context.isEmpty()) {
        captionContext_ = context;
        if (!text.isEmpty())
            text += QStringLiteral(" - ");
        text += context;
    }
    window_.SetWindowCaption(registry.SubstituteVars(text, registry.Variables().Items));
    return 0;
}

qint16 MainFrm::StartSession() {
    EnsureLoaded();
    const QString source = QStringLiteral("MainFrm.StartSession");
    const ScreenPointerScope busy(globals_.ScreenPointer, RunTime::PointerHourglass);

    qint16 result = -1;
    if (globals_.Registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source, QStringLiteral("No session is open."));
        DvRtxExtra::ErrorRecord(source);
    } else {
        KxRegSvr::Registry& registry = *globals_.Registry;
        mainButtonSet_.clear();
        tipsButtonSet_.clear();
        tipCheck_ = modAppMsg::AppMessage(&registry, QStringLiteral("65193=TIP CHECK MSG"));
        tipFolder_ = modAppMsg::AppMessage(&registry, QStringLiteral("18868=TIP FOLDER MSG"));
        tipLink_ = modAppMsg::AppMessage(&registry, QStringLiteral("33828=TIP LINK MSG"));
        window_.SetIdleTimerEnabled(registry.Config().IdleActions != 0);
        if (!FirstStep()) {
            const KxRtxOle::Utility::ExitBlock ignored;
            window_.TakeFocus();
            result = 0;
        }
    }
    if (result != 0)
        (void)qlcModule::DispError(
            globals_,
            globals_.Registry != nullptr ? globals_.Registry->MessageText(20000) : QString(),
            RunTime::BoxExclamation);
    return result;
}

bool MainFrm::FirstStep() {
    const QString source = QStringLiteral("MainFrm.FirstStep");
    KxRegSvr::Registry* registry = globals_.Registry;
    KxRegSvr::Database* database = registry != nullptr ? registry->CurrentDatabase() : nullptr;
    if (database == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source, QStringLiteral("No session is open."));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    const KxRegSvr::ClientConfig& config = registry->Config();
    const KxRegSvr::LanguageFiles* files = nullptr;
    if (config.FirstAction == kActionMenu && database->Menus.Exists(config.FirstActionArg))
        files = &(*database->Menus.Item(config.FirstActionArg))->HtmlFiles;
    else if (config.FirstAction == kActionHelp && database->Pages.Exists(config.FirstActionArg))
        files = &(*database->Pages.Item(config.FirstActionArg))->HtmlFiles;
    if (files == nullptr || files->Count() == 0) {
        Err::Raise(kErrNotFound, source,
                   registry->MessageText(
                       kErrNotFound,
                       QStringLiteral("%1=%2").arg(config.FirstAction).arg(config.FirstActionArg)));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    const qint32 at = registry->PickLanguageFile(*files, registry->User().LanguageCode);
    QString file = (*files->Item(at))->FileName;
    // A remote database's pages lie on the server.
    QString databaseName;
    if (qlcModule::TranslateRemoteFile(globals_, file, databaseName))
        return true;
    const QUrl url = file.contains(QLatin1String("://")) ? QUrl(file) : QUrl::fromLocalFile(file);
    window_.HtmlWeb().Navigate(url);
    return false;
}

void MainFrm::IdleTimerTick() {
    if (globals_.Registry == nullptr)
        return;
    const KxRegSvr::ClientConfig& config = globals_.Registry->Config();
    // A limit of 0 is "no limit", not "always idle".
    if (config.IdleLimit <= 0)
        return;
    if (!qlcModule::IdleTimerDue(globals_, idle_, config.IdleLimit))
        return;
    qlcModule::IdleTimerReset(idle_);
    // Ending the session, the closing time and the screen lock come with the kiosk's own
    // actions; going back to the first page needs nothing more than this window.
    if ((config.IdleActions & kIdleFirstPage) != 0 && FirstStep()) {
        const KxRtxOle::Utility::ExitBlock ignored;
        (void)qlcModule::DispError(globals_, {}, RunTime::BoxExclamation);
    }
}
