// The command router: every toolbar button, shortcut, pop-up entry and queued command reaches the
// table of the view the top frame shows. Also the page views' tables, their back, help and
// pop-up commands, and the page zoom.
#include <QCoreApplication>
#include <QFile>

#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/ButtonTag.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qlcModulePages.h"
#include "client/present/KXCliModBrowser.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleRemoteFiles.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/BrowserPane.h"
#include "platform/browser/HtmlZoom.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/session/Registry.h"

namespace {

// Shift and Ctrl held, Alt not.
constexpr qint32 kShiftCtrl = 3;

// The help page name of the definition `name` in `defs`; false when there is none.
template <typename Defs>
bool HelpPageOf(const Defs& defs, const QString& name, QString& page) {
    if (!defs.Exists(name))
        return false;
    page = (*defs.Item(name))->Help;
    return true;
}

}  // namespace

qint16 MainFrm::ExecuteCmd(const QString& Cmd, const QString& Arg, bool FromKeyboard) {
    // A command that comes while a procedure waits in the event loop (a key, a queued action, a
    // link) may close or change the very frame, list or set that procedure holds: it runs once
    // the procedure has returned.
    if (AfterWaits([this, Cmd, Arg, FromKeyboard] {
            if (ExecuteCmd(Cmd, Arg, FromKeyboard) != 0)
                CriticalError();
        }))
        return 0;
    const qcliStack* top = qlcModule::StackTop(stack_);
    if (top == nullptr) {
        NavigationErrors::Fail(
            NavigationErrors::MainFrmSource("ExecuteCmd"), RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "La pila di navigazione è vuota."));
        return -1;
    }
    ActionOpeners& o = Openers();
    switch (top->Action) {
        case ActionNo::Browse:
        case ActionNo::BrowseInternal:
            return o.ExecuteCmdBrowse(Cmd, Arg, FromKeyboard);
        case ActionNo::Help:
            return ExecuteCmdHelp(Cmd, Arg, FromKeyboard);
        case ActionNo::Image:
        case ActionNo::ImageUM:
        case ActionNo::ImageTag:
            return o.ExecuteCmdImage(Cmd, Arg, FromKeyboard);
        case ActionNo::ImageList:
            return o.ExecuteCmdImageList(Cmd, Arg, FromKeyboard);
        case ActionNo::Menu:
        case ActionNo::LoanAction:
            return ExecuteCmdMenu(Cmd, Arg, FromKeyboard);
        case ActionNo::Query:
            return ExecuteCmdQuery(Cmd, Arg, FromKeyboard);
        case ActionNo::Record:
            return o.ExecuteCmdRecord(Cmd, Arg, FromKeyboard);
        case ActionNo::WebClient:
            return o.ExecuteCmdWebClient(Cmd, Arg, FromKeyboard);
        default:
            return 0;
    }
}

std::optional<qint16> MainFrm::CommonCommand(const QString& Cmd) {
    BrowserPane& pane = window_.HtmlWeb();
    if (Cmd == u"CLOSE")
        return CommandResult(Back());
    if (Cmd == u"CLOSEALL")
        return GoHome();
    if (Cmd == u"COPY") {
        pane.CopySelection();
        return 0;
    }
    if (Cmd == u"EXPORT")
        return CommandResult(Openers().ExportHtml(&pane));
    if (Cmd == u"FIND" || Cmd == u"FINDNEXT") {
        (void)Openers().HtmlSearch(Cmd == u"FIND");
        return 0;
    }
    if (Cmd == u"FONT")
        return CommandResult(PageZoom(pane, PageFontSize));
    if (Cmd == u"OTHER")
        return CommandResult(Openers().OtherDisp());
    if (Cmd == u"QUIT") {
        qlcModule::SessionEnd(globals_);
        return 0;
    }
    return std::nullopt;
}

qint16 MainFrm::ExecuteCmdMenu(const QString& Cmd, const QString&, bool) {
    if (Cmd == u"BACK")
        return CommandResult(MenuBack());
    if (Cmd == u"HELP")
        return CommandResult(MenuHelp());
    if (Cmd == u"POPUP")
        return CommandResult(MenuPopup());
    // MAIL, INFO and PASSWORD are known and do nothing.
    return CommonCommand(Cmd).value_or(0);
}

qint16 MainFrm::ExecuteCmdHelp(const QString& Cmd, const QString&, bool) {
    if (Cmd == u"BACK")
        return CommandResult(HelpBack());
    if (Cmd == u"HELP")
        return CommandResult(HelpHelp());
    if (Cmd == u"POPUP")
        return CommandResult(HelpPopup());
    return CommonCommand(Cmd).value_or(0);
}

qint16 MainFrm::ExecuteCmdQuery(const QString& Cmd, const QString&, bool) {
    if (Cmd == u"BACK")
        return CommandResult(QueryBack());
    if (Cmd == u"CLOSE") {
        // The frame's query file goes before the frame does; its removal never fails the step.
        if (qcliStack* top = qlcModule::StackTop(stack_)) {
            if (!top->QueryBackFile.isEmpty())
                QFile::remove(top->QueryBackFile);
            top->QueryBackFile.clear();
        }
        return CommandResult(Back());
    }
    if (Cmd == u"HELP")
        return CommandResult(QueryHelp());
    if (Cmd == u"OPEN")
        return CommandResult(Openers().QueryResultScript());
    if (Cmd == u"POPUP")
        return CommandResult(QueryPopup());
    if (Cmd == u"QUERY")
        return CommandResult(Openers().QueryExecuteScript(false));
    if (Cmd == u"UNDO")
        return CommandResult(Openers().QueryRefresh());
    // HISTORY and INFO are known and do nothing.
    return CommonCommand(Cmd).value_or(0);
}

qint16 MainFrm::ExecuteCmdTips(const QString& Cmd, const QString&, bool) {
    ActionOpeners& o = Openers();
    if (Cmd == u"BACK")
        return CommandResult(o.TipsBack());
    // QUIT only closes the pane: the session goes on.
    if (Cmd == u"CLOSE" || Cmd == u"QUIT")
        return CommandResult(o.TipVisible(false));
    if (Cmd == u"EXPORT")
        return CommandResult(o.ExportHtml(window_.TipsWeb()));
    // The tips pane's own page: its selection, its text searched.
    BrowserPane* tips = window_.TipsWeb();
    if (Cmd == u"COPY") {
        if (tips != nullptr)
            tips->CopySelection();
        return 0;
    }
    if (Cmd == u"FIND" || Cmd == u"FINDNEXT") {
        if (tips != nullptr)
            (void)o.HtmlSearchIn(*tips, Cmd == u"FIND");
        return 0;
    }
    if (Cmd == u"HELP")
        return CommandResult(TipsHelp());
    // INFO.
    return 0;
}

qint16 MainFrm::GoHome() {
    if (AfterWaits([this] {
            if (GoHome() != 0)
                CriticalError();
        }))
        return 0;
    ActionRecord rec;
    if (qlcModule::Home(stack_, rec, false, idle_))
        return -1;
    CatalogRenew(qlcModule::StackLevel(stack_));
    if (rec.Replay) {
        bool stop = false;
        (void)Configure(rec, false, 0, stop);
    }
    return 0;
}

void MainFrm::tlbrMain_ButtonClick(const QString& Tag) {
    // A click while a procedure waits in the event loop runs once it has returned.
    if (AfterWaits([this, Tag] { tlbrMain_ButtonClick(Tag); }))
        return;
    if (mainToolbarBusy_)
        return;
    mainToolbarBusy_ = true;
    QString cmd;
    QString arg;
    bool keyFlag = false;
    (void)ButtonTag::GetTagData(Tag, cmd, arg, false, keyFlag);
    if (ExecuteCmd(cmd, arg, false) != 0)
        CriticalError();
    mainToolbarBusy_ = false;
}

void MainFrm::tlbrMain_ButtonPress(const QString& Key, qint32 Position) {
    if (const ToolbarModel::Button* button = tlbrMain.Clicked(Key, Position))
        tlbrMain_ButtonClick(button->Tag);
}

void MainFrm::tlbrMain_MouseDown(qint32 Shift) {
    if (Shift != kShiftCtrl)
        return;
    // An empty argument makes the administration ask for its password first.
    ActionRecord rec;
    (void)Openers().OpenAdmin(rec);
}

void MainFrm::tlbrTips_ButtonClick(const QString& Key) {
    if (AfterWaits([this, Key] { tlbrTips_ButtonClick(Key); }))
        return;
    if (ExecuteCmdTips(Key, {}, false) != 0)
        CriticalError();
}

// --- Back inside the frame ------------------------------------------------------------------

bool MainFrm::PageBack(const char* Procedure, bool Menu) {
    const QString source = NavigationErrors::MainFrmSource(Procedure);
    qcliStack* top = qlcModule::StackTop(stack_);
    if (top == nullptr)
        return NavigationErrors::Fail(
            source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "La pila di navigazione è vuota."));
    bool skipped = false;
    for (;;) {
        QString url;
        QString target;
        QString chain;
        qint32 flags = 0;
        if (top->BackUrl(url, target, flags, chain))
            return NavigationErrors::Trace(source);
        if (url.isEmpty()) {
            // A menu with nothing older goes back to the window's first page.
            if (Menu)
                (void)FirstStep();
            return false;
        }
        if (qstrcmp(Procedure, "QueryBack") == 0)
            QueryRestorePending = !top->QueryBackFile.isEmpty();
        stack_.UrlAlreadyStored = true;
        if (qlcModule::StackAddUrl(stack_, url, target, flags, Menu ? chain : QString()))
            return NavigationErrors::Trace(source);
        QString database;
        if (qlcModule::TranslateRemoteFile(globals_, url, database))
            return NavigationErrors::Trace(source);
        // One blank page in a menu's history is passed over.
        if (Menu && !skipped && url.compare(u"about:blank", Qt::CaseInsensitive) == 0) {
            skipped = true;
            continue;
        }
        if (qlcModule::NavigateExecute(stack_, idle_, window_.HtmlWeb(), url, target, flags))
            return NavigationErrors::Trace(source);
        return false;
    }
}

bool MainFrm::MenuBack() {
    return PageBack("MenuBack", true);
}

bool MainFrm::HelpBack() {
    return PageBack("HelpBack", false);
}

bool MainFrm::QueryBack() {
    return PageBack("QueryBack", false);
}

KxRegSvr::Database* MainFrm::OpenDatabase(const QString& Source) const {
    KxRegSvr::Database* database =
        globals_.Registry != nullptr ? globals_.Registry->CurrentDatabase() : nullptr;
    if (database == nullptr && !Source.isEmpty())
        (void)NavigationErrors::Fail(
            Source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Nessun database è aperto."));
    return database;
}

KxRegSvr::TableDef* MainFrm::RecordTableOf(const QString& TableName, const QString& Source) {
    KxRegSvr::Database* database = OpenDatabase(Source);
    if (database == nullptr)
        return nullptr;
    if (database->Tables.Exists(TableName))
        return database->Tables.Item(TableName)->get();
    if (!Source.isEmpty())
        (void)NavigationErrors::Fail(Source, kErrUndefined,
                                     globals_.Registry->MessageText(kErrUndefined, TableName));
    return nullptr;
}

// --- Help ------------------------------------------------------------------------------------

QString MainFrm::HelpPageShown(const KxRegSvr::Database& database, const QString& PageName) const {
    const auto readable = [&](const QString& name) {
        if (name.isEmpty() || !database.Pages.Exists(name) || globals_.Registry == nullptr)
            return false;
        const KxRegSvr::PageDef& def = **database.Pages.Item(name);
        return globals_.Registry->PickLanguageFile(def.HtmlFiles,
                                                   globals_.Registry->User().LanguageCode) > 0;
    };
    // A page named is opened as named: one that cannot be opened is the configuration's fault
    // and is reported as such.
    if (!PageName.isEmpty())
        return PageName;
    // The general help is the one of the first page: the lowest menu of the stack.
    const qint32 depth = qlcModule::StackLevel(stack_);
    for (qint32 level = 1; level <= depth; ++level) {
        qint32 at = level;
        const qcliStack* frame = qlcModule::StackGet(stack_, at);
        if (frame == nullptr || frame->Action != ActionNo::Menu)
            continue;
        QString general;
        if (HelpPageOf(database.Menus, frame->ActionArg, general) && readable(general))
            return general;
        break;
    }
    return {};
}

bool MainFrm::ViewHelp(const char* Procedure, const QString& PageName, bool TipsFirst,
                       bool Hourglass, const std::function<bool()>& Park) {
    const QString source = NavigationErrors::MainFrmSource(Procedure);
    KxRegSvr::Database* database = OpenDatabase(source);
    if (database == nullptr)
        return true;
    if (database->HelpMode == 1) {
        // The help file shows its own errors; the command is done either way.
        (void)Openers().HelpChmShow(PageName);
        return false;
    }
    const ScreenPointerScope busy(Hourglass ? globals_.ScreenPointer : ScreenPointerScope::Setter{},
                                  RunTime::PointerHourglass);
    const qcliStack* top = qlcModule::StackTop(stack_);
    if (TipsFirst && TipsPaneFlag && top != nullptr && (top->TipsButtons & 2) != 0 &&
        !top->TipsName.isEmpty())
        return Openers().TipVisible(true);
    // A view without a help page of its own opens the general help; without one, the reader is
    // told so and stays.
    const QString page = HelpPageShown(*database, PageName);
    if (page.isEmpty()) {
        (void)qlcModule::DispMessage(
            globals_, QCoreApplication::translate("MainFrm", "Per questa pagina non c'è un aiuto."),
            RunTime::BoxExclamation);
        return false;
    }
    // Help asked on the help page itself: it is already there.
    if (top != nullptr && top->Action == ActionNo::Help &&
        top->ActionArg.compare(page, Qt::CaseInsensitive) == 0)
        return false;
    // The list or record set the view shows is saved, so that coming back restores it.
    if (Park && Park())
        return true;
    ActionRecord rec;
    if (qlcModule::HelpPrepare(rec, page, captionContext_))
        return true;
    bool stop = false;
    return Configure(rec, false, 0, stop);
}

bool MainFrm::ViewProductInfo(const char* Procedure, const QString& Arg, bool Hourglass,
                              const std::function<bool()>& Park) {
    ActionRecord rec;
    rec.ActionArg = Arg;
    (void)ProductInfoShow(rec);
    // No page of that name: the product-information box was shown instead.
    if (rec.ActionArg.isEmpty())
        return false;
    const ScreenPointerScope busy(Hourglass ? globals_.ScreenPointer : ScreenPointerScope::Setter{},
                                  RunTime::PointerHourglass);
    if (Park && Park())
        return true;
    const QString page = rec.ActionArg;
    if (qlcModule::HelpPrepare(rec, page, captionContext_))
        return NavigationErrors::Trace(NavigationErrors::MainFrmSource(Procedure));
    bool stop = false;
    return Configure(rec, false, 0, stop);
}

namespace {

// The help page of the definition in `defs` named by the top frame's `name` (its argument, or
// the name of its tips page).
template <typename Defs>
bool TopHelpPage(const qlcModule::NavStack& stack, KxRegSvr::Database* database,
                 Defs KxRegSvr::Database::*member, const QString& source, QString& page,
                 QString qcliStack::*name = &qcliStack::ActionArg) {
    const qcliStack* top = qlcModule::StackTop(stack);
    if (database == nullptr || top == nullptr)
        return NavigationErrors::Fail(
            source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Non è aperta nessuna vista."));
    if (!HelpPageOf(database->*member, top->*name, page))
        return NavigationErrors::Fail(
            source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Nessuna definizione di nome %1")
                .arg(top->*name));
    return false;
}

}  // namespace

bool MainFrm::MenuHelp() {
    QString page;
    return TopHelpPage(stack_, OpenDatabase({}), &KxRegSvr::Database::Menus,
                       NavigationErrors::MainFrmSource("MenuHelp"), page) ||
           ViewHelp("MenuHelp", page, true, true);
}

bool MainFrm::HelpHelp() {
    QString page;
    return TopHelpPage(stack_, OpenDatabase({}), &KxRegSvr::Database::Pages,
                       NavigationErrors::MainFrmSource("HelpHelp"), page) ||
           ViewHelp("HelpHelp", page, true, false);
}

bool MainFrm::QueryHelp() {
    QString page;
    return TopHelpPage(stack_, OpenDatabase({}), &KxRegSvr::Database::QueryForms,
                       NavigationErrors::MainFrmSource("QueryHelp"), page) ||
           ViewHelp("QueryHelp", page, true, true);
}

bool MainFrm::TipsHelp() {
    // The help of the tips page shown: the top frame's argument names a page only in help views.
    QString page;
    return TopHelpPage(stack_, OpenDatabase({}), &KxRegSvr::Database::Pages,
                       NavigationErrors::MainFrmSource("TipsHelp"), page, &qcliStack::TipsName) ||
           ViewHelp("TipsHelp", page, false, false);
}

// --- View pop-up menus -----------------------------------------------------------------------

bool MainFrm::PopupExecute(QString& Cmd, QString& Arg) {
    Cmd.clear();
    if (!PopupBuilt)
        return false;
    const QString tag = window_.PopupMenuShow();
    bool keyFlag = false;
    (void)ButtonTag::GetTagData(tag, Cmd, Arg, false, keyFlag);
    // The entry that only closes the menu.
    if (Cmd == u"CLOSEWIN")
        Cmd.clear();
    return false;
}

bool MainFrm::ViewPopup(const char* Procedure, const CommandTable& Run) {
    QString cmd;
    QString arg;
    if (PopupExecute(cmd, arg))
        return NavigationErrors::Trace(NavigationErrors::MainFrmSource(Procedure));
    if (cmd.isEmpty())
        return false;
    return Run(cmd, arg, false) != 0;
}

bool MainFrm::MenuPopup() {
    return ViewPopup("MenuPopup", [this](const QString& Cmd, const QString& Arg, bool FromPage) {
        return ExecuteCmdMenu(Cmd, Arg, FromPage);
    });
}

bool MainFrm::HelpPopup() {
    return ViewPopup("HelpPopup", [this](const QString& Cmd, const QString& Arg, bool FromPage) {
        return ExecuteCmdHelp(Cmd, Arg, FromPage);
    });
}

bool MainFrm::QueryPopup() {
    return ViewPopup("QueryPopup", [this](const QString& Cmd, const QString& Arg, bool FromPage) {
        return ExecuteCmdQuery(Cmd, Arg, FromPage);
    });
}

// --- Page zoom -------------------------------------------------------------------------------

qint16 MainFrm::GetHTMLFont(BrowserPane& Pane, qint32& Level, float& Size) {
    if (KXCliMod::HtmlFontCurrent(Pane, &Level)) {
        DvRtxExtra::ErrorRecord(NavigationErrors::MainFrmSource("GetHTMLFont"), 4);
        return 0;
    }
    Size = HtmlZoom::HtmlRangeToFontSize(Level);
    return 0;
}

qint16 MainFrm::FontChange(BrowserPane& Pane, bool Step, float& Size, qint32& Level) {
    const QString source = NavigationErrors::MainFrmSource("FontChange");
    qint32 current = 0;
    qint32 low = 0;
    qint32 high = 0;
    if (KXCliMod::HtmlFontCurrent(Pane, &current, &low, &high)) {
        DvRtxExtra::ErrorRecord(source, 4);
        return 0;
    }
    qint32 level = 0;
    if (Step) {
        level = current + 1;
        if (level > high)
            level = low;
        else if (level < low)
            level = high;
    } else {
        level = Level >= 0 ? Level : HtmlZoom::FontSizeToHtmlRange(Size);
    }
    if (KXCliMod::HtmlFontChange(Pane, 0, level, low, high)) {
        DvRtxExtra::ErrorRecord(source, 4);
        return 0;
    }
    Level = level;
    Size = HtmlZoom::HtmlRangeToFontSize(level);
    return 0;
}

bool MainFrm::PageZoom(BrowserPane& Pane, float& Size) {
    qint32 level = -1;
    // The page is drawn again at the new size, as a reload that stays out of the history.
    return FontChange(Pane, true, Size, level) != 0 || ResizeBack() || RefreshHtml(Pane);
}
