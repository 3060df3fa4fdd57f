// The action dispatcher: one place where an action record runs, by its number.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrm.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleFocus.h"
#include "client/startup/qlcModuleSwitch.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

// An answer other than this one, such as closing the box, counts as a cancel in PasswordAsk.
constexpr qint32 kAnswerOk = 1;
const char* const kUnknownAction = "29451=SYS UNKACTION MSG";

// Actions whose page argument passes through the session's expansion first.
bool Expanded(qint32 action) {
    // Configure asks this only for records that come from a page. An action not listed here, such
    // as Login, KxrSelect or DbSelect, gets its argument exactly as the page wrote it. A new
    // action whose argument may hold session variables has to be added to the list.
    switch (action) {
        case ActionNo::Menu:
        case ActionNo::Browse:
        case ActionNo::BrowseInternal:
        case ActionNo::Help:
        case ActionNo::Record:
        case ActionNo::Link:
        case ActionNo::Shell:
        case ActionNo::Spawn:
        case ActionNo::Spawn16:
        case ActionNo::SpawnDoc:
        case ActionNo::SpawnDoc16:
        case ActionNo::ShellDoc:
        case ActionNo::LoanOoc:
        case ActionNo::LoanIc:
        case ActionNo::Admin:
        case ActionNo::Lang:
        case ActionNo::LoanShow:
        case ActionNo::WebClient:
        case ActionNo::SetOps:
        case ActionNo::Navigate:
        case ActionNo::Password:
        case ActionNo::Image:
        case ActionNo::Seek:
        case ActionNo::Open:
        case ActionNo::ImageList:
        case ActionNo::Map:
        case ActionNo::LoanAction:
        case ActionNo::ImageUM:
        case ActionNo::ImageTag:
            return true;
        default:
            return false;
    }
}

// The folder of the page shown, with its separator, as a URL text: a NAVIGATE argument without
// a scheme or drive is taken relative to it.
QString PageFolder(const QUrl& page) {
    // A local page is handled as a file path, not as a URL, so the result is a plain folder:
    // /site/pages/a.htm gives /site/pages/.
    if (page.isLocalFile())
        return QFileInfo(page.toLocalFile()).absolutePath() + u'/';
    const QString text = page.toString();
    const qsizetype slash = text.lastIndexOf(u'/');
    // The slash itself is kept, so an argument can be appended directly. An address without a
    // slash gives an empty text, which leaves the argument as it was.
    return slash < 0 ? QString() : text.left(slash + 1);
}

}  // namespace

// Null puts the window's own openers back, so openers_ can be dereferenced without a check. A set
// given here is not owned: whoever installs it must call this again with null before destroying
// it.
void MainFrm::SetOpeners(ActionOpeners* openers) {
    openers_ = openers != nullptr ? openers : unbuilt_.get();
}

ActionOpeners& MainFrm::Openers() {
    return *openers_;
}

// True means that the save failed. False covers both a successful save and having nothing to save:
// the top view is no query, or its QueryBackFile is already set.
bool MainFrm::SaveUnrunQuery() {
    const qcliStack* top = qlcModule::StackTop(stack_);
    if (top == nullptr || top->Action != ActionNo::Query || !top->QueryBackFile.isEmpty())
        return false;
    return openers_->QueryExecuteScript(true);
}

// Runs one action and returns true on failure; the link runner then takes the critical-error path.
// Rec is changed in place by the expansion here and by some cases of RunAction. Stop is set but
// never cleared here, so the caller must pass it in as false.
bool MainFrm::Configure(ActionRecord& Rec, bool FromHtml, qint32 BrowseOptions, bool& Stop) {
    // A nested call (an action replaying another) must not enable the frame while the outer one
    // still runs.
    if (configureDepth_++ == 0) {
        (void)qlcModule::FrameEnable(globals_, false);
        CatalogRenew(qlcModule::StackLevel(stack_));
    }
    // Stays true when the query form could not be saved: the action is then not run at all and the
    // call reports failure, so what the reader typed is not left behind.
    bool result = true;
    if (!SaveUnrunQuery()) {
        if (FromHtml && Expanded(Rec.Action) && globals_.Registry != nullptr)
            globals_.Registry->ExpandActionArg(Rec.ActionArg);
        result = RunAction(Rec, FromHtml, BrowseOptions, Stop);
    }
    // Each path from the increment must come through here, so a return added in between would
    // leave the frame disabled. With one nested call the depth goes 1, 2, 1, 0, and the frame is
    // enabled only at the last step.
    if (--configureDepth_ == 0)
        (void)qlcModule::FrameEnable(globals_, true);
    return result;
}

// Goes back to the view below after a failed open. It acts only on the two error numbers tested
// here, when there was a view to return to (Level at least 2) and the open had already put its
// entry on the stack. Level is the stack's height before the open.
void MainFrm::OpenUndo(qint32 Level) {
    const qint32 number = KxRtxOle::Utility::LastErrorNumber();
    if ((number != kErrReplyDamaged && number != kErrServerGone) || Level < 2 ||
        qlcModule::StackLevel(stack_) <= Level)
        return;
    // The error of the open is the one the reader reads, whatever the view below says.
    const KxRtxOle::Utility::ExitBlock keepError;
    // If the stack stood at 2 and the failed open raised it to 3, one pop is made and the entry at
    // level 2 is shown again. A pop that fails ends the attempt, since the loop might otherwise
    // never finish.
    while (qlcModule::StackLevel(stack_) > Level) {
        if (qlcModule::StackPop(stack_))
            return;
    }
    const qcliStack* top = qlcModule::StackTop(stack_);
    if (top == nullptr || top->Action == 0)
        return;
    // The entry is copied because running it works on the stack that top points into. Replay keeps
    // openView from calling OpenUndo again, so a view that fails here too cannot start a chain of
    // undos. Configure is still inside the outer call, so the frame stays disabled throughout.
    ActionRecord below;
    below.Action = top->Action;
    below.ActionArg = top->ActionArg;
    below.Replay = true;
    bool stop = false;
    (void)Configure(below, false, 0, stop);
}

// Picks the opener for the action number. True means failure, and Configure passes it on
// unchanged. Being refused a password or meeting an unknown number is not a failure: the reader is
// told and the result is false.
bool MainFrm::RunAction(ActionRecord& Rec, bool FromHtml, qint32 BrowseOptions, bool& Stop) {
    ActionOpeners& o = *openers_;
    KxRegSvr::Registry* registry = globals_.Registry;
    // Login and KxrSelect share this target. Its callback uses this window, so it must not be kept
    // longer than the window lives.
    const auto switchTarget = [this] {
        qlcModule::SwitchTarget target;
        target.DisableMainFrm = [this] { (void)qlcModule::FrameEnable(globals_, false); };
        return target;
    };
    // Actions from code are the program's own; from a page, the page must be trusted.
    const bool trusted = !FromHtml || linkTrusted_;
    // A new view that cannot open is taken off again (OpenUndo); a replayed one keeps its level.
    const auto openView = [this, &Rec](auto&& open) {
        // Read before the open, because a successful push changes the level and OpenUndo needs the
        // height to return to.
        const qint32 level = qlcModule::StackLevel(stack_);
        if (!open())
            return false;
        if (!Rec.Replay)
            OpenUndo(level);
        return true;
    };

    switch (Rec.Action) {
        case ActionNo::Menu:
            return openView([&] { return o.OpenMenu(Rec, {}); });
        case ActionNo::Browse:
        case ActionNo::BrowseInternal:
            return openView([&] { return o.OpenBrowse(Rec, BrowseOptions); });
        case ActionNo::Help:
            return openView([&] { return o.OpenHelp(Rec); });
        case ActionNo::Record:
            // OpenRecord gives a number instead of a bool; anything but 0 is a failure.
            return openView([&] { return o.OpenRecord(Rec) != 0; });
        case ActionNo::Query:
            return openView([&] { return o.OpenQuery(Rec, {}); });
        case ActionNo::Back:
            // A page's link goes through the BACK command, while a call from code goes back
            // exactly one step.
            return FromHtml ? o.ExecuteCmd(QStringLiteral("BACK"), {}, false) : o.Back(1);
        case ActionNo::Quit:
            // A page cannot end the session: its request only beeps.
            if (FromHtml)
                window_.Beep();
            else
                qlcModule::SessionEnd(globals_);
            return false;
        case ActionNo::Link:
            return o.RecordLink(Rec);
        case ActionNo::Shell:
        case ActionNo::Spawn:
        case ActionNo::Spawn16:
        case ActionNo::SpawnDoc:
        case ActionNo::SpawnDoc16:
        case ActionNo::ShellDoc:
            // A started program is the whole point of these actions: only trusted pages.
            if (!trusted)
                return qlcModule::RefuseUntrusted(globals_,
                                                  QStringLiteral("qlcModule.ShellApplication"));
            return o.ShellApplication(Rec);
        case ActionNo::LoanOoc:
            return o.LoanOutOfCatalog(Rec);
        case ActionNo::LoanIc:
            return o.LoanInCatalog(Rec);
        case ActionNo::QryExe:
            return o.QueryExecute(Rec, 0);
        case ActionNo::QueryResult:
            return o.QueryResult(Rec);
        case ActionNo::Admin:
            if (!trusted)
                return qlcModule::RefuseUntrusted(globals_, QStringLiteral("MainFrm.OpenAdmin"));
            return o.OpenAdmin(Rec);
        case ActionNo::Lang:
            return o.LanguageChange(Rec);
        case ActionNo::Login:
            // Not refused here, unlike the actions above: the trust flag is handed on with the
            // argument, as it is for KxrSelect.
            return qlcModule::UserAccess(globals_, Rec.ActionArg, trusted, switchTarget());
        case ActionNo::HBack:
            return o.ExecuteCmd(QStringLiteral("HBACK"), {}, false);
        case ActionNo::LoanShow:
            return o.LoanShow(Rec);
        case ActionNo::WebClient:
            return o.OpenWebClient(Rec);
        case ActionNo::DbSelect:
            return o.DbSelect(Rec);
        case ActionNo::SetOps:
            return o.BrowseSetOps();
        case ActionNo::Navigate:
            // A colon marks a scheme or a drive, and a leading slash a full path; both stay as
            // they are. Otherwise, with a page in /site/pages/, b.htm becomes /site/pages/b.htm.
            if (!Rec.ActionArg.contains(u':') && !Rec.ActionArg.startsWith(u'/'))
                Rec.ActionArg = PageFolder(window_.HtmlWeb().Url()) + Rec.ActionArg;
            return o.NavigateExecute(Rec.ActionArg);
        case ActionNo::Password:
            // A wrong or cancelled password is reported through Stop, not as a failure, so the
            // commands left in the link are dropped without the critical-error path.
            if (PasswordAsk(Rec.ActionArg))
                Stop = true;
            return false;
        case ActionNo::ClientSetup:
            // Administration: only trusted pages.
            if (!trusted)
                return qlcModule::RefuseUntrusted(globals_, QStringLiteral("MainFrm.ClientSetup"));
            return o.ClientSetup();
        case ActionNo::LoanStart: {
            // LoanServerAdd returns 0 on success, whatever the variable's name suggests, and
            // DbSelect reads it the same way. So 0 brings the information box, and another value
            // is returned as true, a failure.
            const qint32 started = o.LoanServerAdd();
            if (started == 0)
                (void)qlcModule::DispMessage(
                    globals_,
                    modAppMsg::AppMessage(registry, QStringLiteral("10009=LOA ISENABLED")),
                    kStyleInformation);
            return started != 0;
        }
        // The result is dropped, so a failed removal does not reach the caller.
        case ActionNo::LoanQuit:
            (void)o.LoanServerRemove();
            return false;
        case ActionNo::ShellWin:
            if (!trusted)
                return qlcModule::RefuseUntrusted(globals_, QStringLiteral("MainFrm.ShellWindow"));
            return o.ShellWindow();
        case ActionNo::KxrSelect:
            return qlcModule::KxrAccess(globals_, Rec.ActionArg, trusted, switchTarget());
        case ActionNo::Image:
            return o.OpenImage(Rec);
        case ActionNo::Seek:
            return o.BrowseFind(Rec.ActionArg, 0, {});
        case ActionNo::Open:
            return o.BrowseNavigate(0, 0, {});
        case ActionNo::CloseAll:
            return o.ExecuteCmd(QStringLiteral("BACK"), {}, false);
        case ActionNo::ImageList:
            return o.OpenImageList(Rec);
        case ActionNo::Map:
            return o.RecordMap(Rec.ActionArg);
        case ActionNo::LoanAction:
            return o.LoanActionClient(Rec);
        case ActionNo::ImageUM:
            return o.OpenImageUM(Rec);
        case ActionNo::ImageTag:
            // The leading # is all that sets this apart from Image: 12 is opened as #12. The
            // record itself is changed, so it needs a fresh argument before it is run again.
            Rec.ActionArg.prepend(u'#');
            return o.OpenImage(Rec);
        default:
            (void)qlcModule::DispMessage(
                globals_, modAppMsg::AppMessage(registry, QString::fromLatin1(kUnknownAction)),
                RunTime::BoxExclamation);
            return false;
    }
}

// True means do not go on: no session, a cancelled box or a wrong password. False means that the
// password was right.
bool MainFrm::PasswordAsk(const QString& Password) {
    const QString source = QStringLiteral("MainFrm.PasswordAsk");
    KxRegSvr::Registry* registry = globals_.Registry;
    if (registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(source);
        (void)qlcModule::DispError(globals_, {}, RunTime::BoxExclamation);
        return true;
    }
    // "_TPAPT_" stands for the administrator password, which is kept only as a hash.
    const bool admin = Password.toUpper() == QLatin1String("_TPAPT_");
    QString typed;
    const qint32 answer = qlcModule::InputString(globals_, registry->MessageText(20030), typed,
                                                 RunTime::BoxOkCancelQuestion, true);
    // A cancel ends quietly; only a wrong entry gets a message.
    if (answer != kAnswerOk)
        return true;
    // The ordinary comparison is exact, so case counts: Abc does not accept abc. The administrator
    // keyword above is recognised in either case.
    const bool right = admin ? registry->Config().CheckAdminPassword(typed) : typed == Password;
    if (right)
        return false;
    (void)qlcModule::DispMessage(globals_, registry->MessageText(20023), RunTime::BoxExclamation);
    return true;
}
