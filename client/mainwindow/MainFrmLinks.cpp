// Command links of the panes, and the activity record of the actions they run.
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <optional>

#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/DvqLink.h"
#include "client/mainwindow/KxRegistryInclude.h"
#include "client/mainwindow/MainFrm.h"
#include "client/startup/IObjectSafe.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleLogon.h"
#include "client/startup/qlcModuleRemoteFiles.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/PageCallScope.h"
#include "platform/session/ClientConfig.h"
#include "platform/session/Registry.h"
#include "platform/session/User.h"

namespace {

constexpr qint32 kErrPermission = 70;
constexpr qint32 kLogKindAction = 4;
const char* const kLinkUnknownAction = "29451=SYS UNKACTION MSG";
const QString kMask = QStringLiteral("****");

// The argument as the activity log may show it: no password in the clear.
QString ArgumentForLog(const ActionRecord& rec) {
    const QString& arg = rec.ActionArg;
    switch (rec.Action) {
        case ActionNo::Login: {
            // "user,password,database": only the second part is secret.
            QStringList parts = arg.split(u',');
            if (parts.size() >= 2 && !parts[1].isEmpty())
                parts[1] = kMask;
            return parts.join(u',');
        }
        case ActionNo::KxrSelect:
            return qlcModule::CommandLineForLog(arg);
        case ActionNo::Admin:
        case ActionNo::Password:
            return arg.isEmpty() ? arg : kMask;
        default:
            return arg;
    }
}

}  // namespace

QStringList MainFrm::TrustedFolders() const {
    QStringList folders;
    if (globals_.Registry != nullptr && !globals_.Registry->RegistryFile().isEmpty())
        folders.append(QFileInfo(globals_.Registry->RegistryFile()).absolutePath());
    if (globals_.Settings != nullptr && !globals_.Settings->TempDir().isEmpty())
        folders.append(globals_.Settings->TempDir());
    // The pages of a remote site: the server's configuration, like the registry's own folder.
    if (globals_.Registry != nullptr && !globals_.Registry->RemoteServer().isEmpty())
        folders.append(qlcModule::RemotePageFolder(globals_));
    return folders;
}

bool MainFrm::PageTrusted(const QUrl& page) const {
    return IObjectSafe::PageTrusted(page, TrustedFolders());
}

void MainFrm::BeforeNavigate(BrowserPane& Browser, const QString& Url, bool& Cancel, bool& PaneFlag,
                             const QUrl* LinkDocument) {
    const QString source = QStringLiteral("MainFrm.BeforeNavigate");
    // A navigation is no reader: a page that reloads itself would hold the terminal forever.
    PaneFlag = true;
    KxRegSvr::Registry* registry = globals_.Registry;

    if (DvqLink::IsCommandLink(Url)) {
        Cancel = true;
        Browser.Stop();
        PaneFlag = false;
        // Each document is judged by its own address: an outside frame of a trusted page is no
        // more trusted than the page would be.
        const QUrl from = LinkDocument != nullptr ? *LinkDocument : Browser.Url();
        if (!PageTrusted(Browser.Url()) || !PageTrusted(from)) {
            // Web-client and outside pages may not drive the program.
            Err::Raise(kErrPermission, source,
                       QCoreApplication::translate(
                           "MainFrm", "Un comando di una pagina non fidata è stato rifiutato: %1")
                           .arg(from.toString()));
            DvRtxExtra::ErrorRecord(source);
            return;
        }
        const QStringList commands = DvqLink::Commands(Url);
        // A page's script that follows the link: its boxes stay once a page when the link waits
        // for a box to close first (the pane that keeps them lives as long as this window).
        KxRtxOle::PageBoxes* page = KxRtxOle::PageCallScope::Current();
        const auto run = [this, commands, page] {
            std::optional<KxRtxOle::PageCallScope> pageCall;
            if (page != nullptr)
                pageCall.emplace(*page);
            KxRegSvr::Registry* session = globals_.Registry;
            ActionRecord rec;
            linkTrusted_ = true;
            for (QString command : commands) {
                QString keyword;
                bool known = false;
                if (!DvqLink::GetDvqFlags(command, rec.Flags)) {
                    if (session != nullptr)
                        command = session->SubstituteVars(command, session->Variables().Items);
                    DvqLink::SplitCommand(command, keyword, rec.ActionArg);
                    rec.Action = KxRegistryInclude::CommandCode(keyword);
                    known = rec.Action >= 1;
                }
                if (!known) {
                    (void)qlcModule::DispMessage(
                        globals_,
                        modAppMsg::AppMessage(session, QString::fromLatin1(kLinkUnknownAction)),
                        RunTime::BoxExclamation);
                    break;
                }
                rec.Replay = false;
                bool stop = false;
                if (Configure(rec, true, 0, stop)) {
                    linkTrusted_ = false;
                    CriticalError();
                    return;
                }
                if (stop)
                    break;
            }
            linkTrusted_ = false;
        };
        // Trusted by the page that holds it now; run once a procedure that waits in the event
        // loop has returned.
        if (!AfterWaits(run))
            run();
        return;
    }

    // Leaving a query form that was never run keeps what the reader typed.
    if (SaveUnrunQuery()) {
        CriticalError();
        return;
    }
    // A page of the remote site's cache reached by a plain link: what it shows comes with it.
    if (const QUrl next(Url); next.isLocalFile())
        qlcModule::LinkedPageDownLoad(globals_, next.toLocalFile());
    bool replaced = false;
    QString target;
    if (registry != nullptr)
        target = registry->SubstituteVars(Url, registry->Variables().Items, &replaced);
    if (replaced) {
        // The address keeps its case: a path on this file system is found only as written.
        Browser.Stop();
        Cancel = true;
        PaneFlag = false;
        const QUrl next =
            QUrl::fromUserInput(target, QFileInfo(Browser.Url().toLocalFile()).path());
        Browser.Navigate(next);
        return;
    }
    // The engine asks about a page the program opened some time after the view was shown, and
    // the view's opening has given the focus to the list already: a reader who has walked to a
    // toolbar button meanwhile stays on it.
    if (!window_.ToolbarFocused())
        openers_->RowPicFocus();
}

bool MainFrm::LogWrite(const ActionRecord& Rec, const std::optional<QString>& Prm,
                       const std::optional<QString>& Source, std::optional<qint32> ActionNo) {
    const QString source = QStringLiteral("MainFrm.LogWrite");
    KxRegSvr::Registry* registry = globals_.Registry;
    if (registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta."));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    const QString database = registry->CurrentDatabaseName();
    const QString text =
        QStringList{
            QStringLiteral("CFG=") + registry->Config().ConfigName,
            QStringLiteral("USR=") + registry->User().UserName,
            QStringLiteral("DB=") + database,
            QStringLiteral("ACT=") + QString::number(Rec.Action),
            QStringLiteral("ARG=") + ArgumentForLog(Rec),
            QStringLiteral("PRM=") + Prm.value_or(QString()),
        }
            .join(QStringLiteral("\r\n"));
    (void)globals_.Log.LogFileWrite(QStringLiteral("QROVE"), text, false, kLogKindAction,
                                    Source.value_or(QStringLiteral("UL-") + database),
                                    ActionNo.value_or(Rec.Action), {}, 0);
    return false;
}
