// The record map window and the product information.
#include "client/mainwindow/MainFrm.h"
#include "client/present/frmMap.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleHook.h"
#include "common/DvRtxExtra.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"

namespace {

// While the map window is up the message hook lets every message through.
constexpr qint32 kHookPassAll = 3;

}  // namespace

bool MainFrm::RecordMap(QString& Arg) {
    const qlcModule::HookFlagsScope hook(globals_, kHookPassAll);
    frmMap form([this](frmMap& f) { return window_.ShowMapWindow(f); });
    // A picture that cannot be shown has been told to the reader in the map's own box; the
    // action went as far as it could, and the reader stays where they were.
    (void)form.MapShow(Arg, globals_.Registry);
    return false;
}

qint16 MainFrm::ProductInfoShow(ActionRecord& Rec) {
    KxRegSvr::Registry* registry = globals_.Registry;
    if (registry != nullptr && !Rec.ActionArg.isEmpty()) {
        const KxRegSvr::Database* database = registry->CurrentDatabase();
        const auto* page = database != nullptr && database->Pages.Exists(Rec.ActionArg)
                               ? database->Pages.Item(Rec.ActionArg)
                               : nullptr;
        if (page != nullptr && *page != nullptr &&
            registry->PickLanguageFile((*page)->HtmlFiles, registry->User().LanguageCode) > 0) {
            Rec.Action = ActionNo::Menu;
            Rec.Replay = false;
            return 0;
        }
    }
    Rec.ActionArg.clear();
    if (window_.ProductAboutShow()) {
        DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.ProductInfoShow"));
        (void)qlcModule::DispError(globals_, {}, 0);
    }
    return 0;
}
