// The web-client view: an outside site in a pane of its own, with an address bar whose addresses
// are checked against the protocols the definition allows.
#include <QCoreApplication>
#include <functional>

#include "client/database/SetFilePlaces.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qlcModulePages.h"
#include "client/present/KXCliModBrowser.h"
#include "client/present/KXCliModUrl.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

constexpr qint32 kBrowserApplication = 2;
constexpr qint32 kDefaultWebFontSize = 2;
// The message box's information icon.
constexpr qint32 kWebClientBoxInformation = 64;

// The web client at `position` of `database`; null when there is none.
const KxRegSvr::WebClientDef* WebClientAt(const KxRegSvr::Database* database, qint32 position) {
    const auto* def = database != nullptr ? database->WebClients.Item(position) : nullptr;
    return def != nullptr ? def->get() : nullptr;
}

}  // namespace

bool MainFrm::ConfigureWebClient(const QString& Name) {
    const QString source = QStringLiteral("MainFrm.ConfigureWebClient");
    const KxRegSvr::Database* database = OpenDatabase(source);
    if (database == nullptr)
        return true;
    const auto* item = database->WebClients.Item(Name);
    if (item == nullptr || *item == nullptr)
        return NavigationErrors::Fail(
            source, RunTime::ErrInvalidProcedureCall,
            QCoreApplication::translate("MainFrm", "Il client web \"%1\" non è definito.")
                .arg(Name));
    const KxRegSvr::WebClientDef& def = **item;
    if ((def.Flags & kBrowserApplication) != 0)
        return false;
    WebFontSize = def.FontSize < 0 ? static_cast<float>(kDefaultWebFontSize)
                                   : static_cast<float>(def.FontSize);
    BrowserPane* pane = window_.WebClientCreate();
    qcliStack* top = qlcModule::StackTop(stack_);
    if (pane == nullptr || top == nullptr)
        return NavigationErrors::Fail(
            source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Manca il riquadro del client web."));
    pane->SetSilent(true);
    top->ToolTips = 0;
    top->ToolAlign = 0;
    FormFlags &=
        ~(MainFrmLayout::Rows | MainFrmLayout::StemBox | MainFrmLayout::MainPane |
          MainFrmLayout::TipsPane | MainFrmLayout::AddressBar | MainFrmLayout::BrowserStatus);
    FormFlags |= MainFrmLayout::WebClientPane;
    // The web client has no tips pane, so no tips buttons.
    // Back and forward wait for the pane's own history, after the set's states are put back.
    if (LoadButtons(def.Buttons, def.Popup, def.LargeButtons, 0) ||
        EnableButton(QStringLiteral("BACK"), false) ||
        EnableButton(QStringLiteral("FORWARD"), false))
        return NavigationErrors::Trace(source);
    // Set after the buttons: a web client without buttons keeps its (empty) toolbar too.
    FormFlags |= MainFrmLayout::MainToolbar;
    if (def.AddressBar)
        FormFlags |= MainFrmLayout::AddressBar;
    if (def.StatusBar)
        FormFlags |= MainFrmLayout::BrowserStatus;
    top->TipsAlign = 0;
    top->TipsWidth = 0;
    top->TipsName.clear();
    top->TipsButtons = 0;
    return ViewSetupEnd(*pane, WebFontSize);
}

bool MainFrm::OpenWebClient(ActionRecord& Rec) {
    const QString source = QStringLiteral("MainFrm.OpenWebClient");
    const ScreenPointerScope busy(globals_.ScreenPointer, RunTime::PointerHourglass);
    if (globals_.Registry == nullptr)
        return NavigationErrors::Fail(
            source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta."));
    qint32 position = 0;
    if (qlcModule::WebClientOpen(stack_, *globals_.Registry, Rec, position))
        return NavigationErrors::Trace(source);
    const KxRegSvr::WebClientDef* def = WebClientAt(OpenDatabase({}), position);
    if (def == nullptr || ConfigureWebClient(def->Name))
        return NavigationErrors::Trace(source);
    WebClientNo = position;
    WebHome = Rec.ActionArg;
    WebClientFlags = def->Flags;
    if (qlcModule::WebClientShow(
            globals_, stack_, Rec, position, window_.WebClient(),
            [this](const QUrl& url) { return window_.OpenBrowserApplication(url); }))
        return NavigationErrors::Trace(source);
    if ((WebClientFlags & kBrowserApplication) == 0) {
        openers_->RowPicFocus();
        // The action runs with the frame disabled, which takes the focus from every widget: the
        // outside page is the control that gets it back when the frame is enabled again.
        MainPaneFocus();
    }
    return false;
}

namespace {

// The scheme of an address: the text before its first colon, trimmed, in capitals; empty
// without a colon.
QString SchemeOf(const QString& Url, bool& HasColon) {
    const qsizetype colon = Url.indexOf(QLatin1Char(':'));
    HasColon = colon >= 0;
    return HasColon ? Url.left(colon).trimmed().toUpper() : QString();
}

bool ProtocolAllowed(const QStringList& protocols, const QString& scheme) {
    for (const QString& protocol : protocols) {
        if (protocol.toUpper() == scheme)
            return true;
    }
    return false;
}

}  // namespace

bool MainFrm::WebClientCheckUrl(QString& Url) {
    const KxRegSvr::WebClientDef* def = WebClientAt(OpenDatabase({}), WebClientNo);
    if (def == nullptr)
        return NavigationErrors::Fail(
            QStringLiteral("MainFrm.WebClientCheckUrl"), RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Nessun client web è aperto."));
    const QStringList& protocols = def->Protocols;
    if (protocols.isEmpty())
        return false;
    bool hasColon = false;
    const QString scheme = SchemeOf(Url, hasColon);
    if (!hasColon) {
        Url = protocols.first() + QStringLiteral("://") + Url;
        return false;
    }
    if (ProtocolAllowed(protocols, scheme))
        return false;
    WebClientProtocolsShow();
    return true;
}

void MainFrm::WebClientProtocolsShow() {
    const KxRegSvr::WebClientDef* def = WebClientAt(OpenDatabase({}), WebClientNo);
    if (def == nullptr)
        return;
    (void)qlcModule::DispMessage(
        globals_,
        modAppMsg::AppMessage(globals_.Registry, QStringLiteral("10005=WEB PROTOCOL")) +
            QStringLiteral("\r\n") + def->Protocols.join(QStringLiteral(", ")),
        kWebClientBoxInformation, QStringLiteral("Navigazione Web"));
}

// Typed addresses are checked before they go to the pane; links, forms, redirects and page
// scripts are checked here, so that an outside page cannot lead the pane where the reader could
// not type.
bool MainFrm::WebClientUrlRefused(const QString& Url, BrowserPane::NavigationKind Kind) const {
    using NavigationKind = BrowserPane::NavigationKind;
    if (Kind == NavigationKind::Program || Kind == NavigationKind::History)
        return false;
    const KxRegSvr::WebClientDef* def = WebClientAt(OpenDatabase({}), WebClientNo);
    if (def == nullptr)
        return true;
    if (def->Protocols.isEmpty())
        return false;
    bool hasColon = false;
    const QString scheme = SchemeOf(Url, hasColon);
    if (scheme == u"ABOUT")
        return false;
    return !hasColon || !ProtocolAllowed(def->Protocols, scheme);
}

void MainFrm::mBrowser_BeforeNavigate2(const QString& Url, BrowserPane::NavigationKind Kind,
                                       bool& Cancel) {
    // The page's own loads (a refresh, a script, a redirect) are nobody at the terminal: only
    // the reader's input restarts the idle clock.
    Cancel = WebClientUrlRefused(Url, Kind);
    if (!Cancel)
        WebClientByProgram = true;
}

qint16 MainFrm::ExecuteCmdWebClient(const QString& Cmd, const QString&, bool) {
    const QString source = QStringLiteral("MainFrm.ExecuteCmdWebClient");
    BrowserPane* pane = window_.WebClient();
    // The pane's own commands need the pane.
    const auto onPane = [&](const std::function<bool(BrowserPane&)>& step) {
        if (pane == nullptr) {
            NavigationErrors::Fail(
                source, RunTime::ErrObjectNotSet,
                QCoreApplication::translate("MainFrm", "Manca il riquadro del client web."));
            return;
        }
        if (step(*pane))
            DvRtxExtra::ErrorRecord(source, 4);
    };
    const auto used = [&](bool failed) {
        if (failed)
            DvRtxExtra::ErrorRecord(source, 4);
    };
    if (Cmd == u"BACK") {
        onPane(KXCliMod::HtmlBack);
    } else if (Cmd == u"CLOSE") {
        WebClientClose();
        used(Back());
    } else if (Cmd == u"CLOSEALL") {
        (void)WebClientHome();
    } else if (Cmd == u"COPY") {
        onPane(KXCliMod::HtmlCopy);
    } else if (Cmd == u"EXPORT") {
        used(Openers().ExportHtml(pane));
    } else if (Cmd == u"FIND" || Cmd == u"FINDNEXT") {
        onPane([&](BrowserPane& p) { return HtmlSearch(p, Cmd == u"FIND"); });
    } else if (Cmd == u"FONT") {
        // The web client keeps a text size of its own.
        onPane([&](BrowserPane& p) { return PageZoom(p, WebFontSize); });
    } else if (Cmd == u"FORWARD") {
        onPane(KXCliMod::HtmlForward);
    } else if (Cmd == u"OTHER") {
        used(Openers().OtherDisp());
    } else if (Cmd == u"POPUP") {
        used(WebClientPopup());
    } else if (Cmd == u"QUIT") {
        qlcModule::SessionEnd(globals_);
    } else if (Cmd == u"REFRESH") {
        onPane(KXCliMod::HtmlRefresh);
    } else if (Cmd == u"SAVE") {
        // Only where the program may write: the profile's export folders.
        const QStringList folders = SetFilePlaces::ExportFolders(
            globals_.Registry != nullptr ? globals_.Registry->Config().ExportPath : QString());
        const QString language =
            globals_.Registry != nullptr ? globals_.Registry->User().LanguageCode : QString();
        onPane([&](BrowserPane& p) { return KXCliMod::HtmlSave(p, folders, language); });
    } else if (Cmd == u"STOP") {
        onPane(KXCliMod::HtmlStop);
    }
    // HELP, HISTORY, INFO, MAIL and MEMORYFOLDER are known and do nothing. A failed command
    // shows nothing and never takes the critical-error path.
    return 0;
}

bool MainFrm::WebClientPopup() {
    return ViewPopup("WebClientPopup",
                     [this](const QString& Cmd, const QString& Arg, bool FromPage) {
                         return ExecuteCmdWebClient(Cmd, Arg, FromPage);
                     });
}

void MainFrm::WebClientClose() {
    const KxRtxOle::Utility::ExitBlock ignored;
    if (BrowserPane* pane = window_.WebClient())
        KXCliMod::HtmlStopWait(*pane);
    window_.WebClientRelease();
    WebClientFlags = 0;
}

bool MainFrm::WebClientHome() {
    const KxRtxOle::Utility::ExitBlock ignored;
    BrowserPane* pane = window_.WebClient();
    QString url;
    QString target;
    qint32 flags = 0;
    if (pane != nullptr && !KXCliMod::UrlSplit(WebHome, url, target, flags))
        pane->Navigate(qlcModule::PageUrl(url));
    return false;
}

void MainFrm::cmbAddress_Enter(const QString& Text) {
    const KxRtxOle::Utility::ExitBlock ignored;
    if (!addressList_.contains(Text, Qt::CaseInsensitive)) {
        if (addressList_.size() >= kAddressListMax)
            addressList_.removeLast();
        addressList_.prepend(Text);
        window_.SetAddressList(addressList_);
    }
    cmbAddress_Click(Text);
}

void MainFrm::cmbAddress_Click(const QString& Text) {
    const KxRtxOle::Utility::ExitBlock ignored;
    QString url = Text;
    if (WebClientCheckUrl(url))
        return;
    if (BrowserPane* pane = window_.WebClient())
        pane->Navigate(qlcModule::PageUrl(url));
}
