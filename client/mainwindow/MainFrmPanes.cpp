// The main window's panes: their layout, the window's own events and the completion of pages.
#include <QCoreApplication>
#include <QStringList>
#include <limits>
#include <utility>

#include "client/database/qlcBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/DvqLink.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qlcModulePages.h"
#include "client/present/KXCliModBrowser.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleIdle.h"
#include "client/startup/qlcModuleRemoteFiles.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

constexpr qint32 kFramesetAtFirstFrame = 0x4000;
constexpr qint32 kReplaceHistoryEntry = 0x2;

// Locations compare without case, "/" and "\" alike.
QString FrameText(const QString& location) {
    QString text = location;
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return text;
}

}  // namespace

MainFrm::ViewMessageOwner MainFrm::viewMessageOwner() {
    qcliStack* top = qlcModule::StackTop(stack_);
    ViewMessageOwner owner;
    owner.Frame = top;
    owner.Level = qlcModule::StackLevel(stack_);
    if (top != nullptr && top->Action == ActionNo::Record && top->HasRecord())
        owner.Record = top->Record().RecordNum;
    return owner;
}

void MainFrm::ViewMessageShow(const QString& Text) {
    window_.SetStatusPanel(1, Text);
    viewMessage_ = viewMessageOwner();
}

void MainFrm::ViewMessageCheck() {
    if (!viewMessage_ || *viewMessage_ == viewMessageOwner())
        return;
    viewMessage_.reset();
    window_.SetStatusPanel(1, {});
}

bool MainFrm::ResizeForm(bool Redraw) {
    const ScreenPointerScope busy(globals_.ScreenPointer, RunTime::PointerHourglass);
    ViewMessageCheck();
    MainFrmLayout::Input in = window_.LayoutMetrics();
    in.FormFlags = FormFlags;
    qcliStack* top = qlcModule::StackTop(stack_);
    if (top != nullptr) {
        in.ToolAlign = top->ToolAlign;
        in.TipsAlign = top->TipsAlign;
        in.TipsWidth = top->TipsWidth;
    }
    qlcBrowse* browse = nullptr;
    if (top != nullptr && (FormFlags & (MainFrmLayout::StemBox | MainFrmLayout::Rows)) != 0) {
        browse = &top->Browse();
        in.CharHeight = browse->CharHeight;
        in.CharWidth = browse->CharWidth;
        in.RowLeftMargin = browse->RowLeftMargin;
        if (const KxRegSvr::Database* database = OpenDatabase({})) {
            if (const auto* def = database->Browses.Item(browse->Name))
                in.StemAlign = (*def)->StemAlign;
        }
    }
    MainFrmLayout::Result out;
    const bool failed = MainFrmLayout::ResizeForm(in, out);
    window_.LayoutApply(out);
    if (out.LaidOut)
        freeArea_ = out.Free;
    if (failed)
        return true;
    if (out.StemPaneStateReset)
        StemPaneState = 0;
    if (browse != nullptr && out.ListSet) {
        browse->ListRows = out.ListRows;
        browse->ListCols = out.ListCols;
        // A list flushed while a modal window works on its files (SETOPS) has nothing to draw
        // from; it is drawn again when it reopens.
        if (Redraw && browse->KeyList.Count() > 0 && !browse->Flushed() &&
            openers_->BrowseRedraw()) {
            DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.ResizeForm"), 4);
            return true;
        }
    }
    return false;
}

bool MainFrm::TipsBack() {
    const QString source = QStringLiteral("MainFrm.TipsBack");
    qcliStack* top = qlcModule::StackTop(stack_);
    BrowserPane* tips = window_.TipsWeb();
    if (top == nullptr || tips == nullptr)
        return NavigationErrors::Fail(
            source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Manca il riquadro dei suggerimenti."));
    QString url;
    QString target;
    qint32 flags = 0;
    if (top->BackTipsUrl(url, target, flags))
        return NavigationErrors::Trace(source);
    if (url.isEmpty())
        return false;
    stack_.TipsUrlAlreadyStored = true;
    QString database;
    if (qlcModule::StackAddTips(stack_, url, target, flags) ||
        qlcModule::TranslateRemoteFile(globals_, url, database) ||
        qlcModule::NavigateExecute(stack_, idle_, *tips, url, target, flags))
        return NavigationErrors::Trace(source);
    return false;
}

bool MainFrm::TipVisible(bool Show) {
    TipsPaneFlag = !Show;
    if (Show)
        FormFlags |= MainFrmLayout::TipsPane;
    else
        FormFlags &= ~MainFrmLayout::TipsPane;
    if (ResizeForm(true) || ResizeBack()) {
        DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.TipVisible"), 4);
        return true;
    }
    return false;
}

bool MainFrm::TipShow(bool Replay) {
    const qcliStack* top = qlcModule::StackTop(stack_);
    BrowserPane* tips = window_.TipsWeb();
    if ((FormFlags & MainFrmLayout::TipsPane) == 0 || top == nullptr || tips == nullptr)
        return false;
    return qlcModule::TipShow(globals_, stack_, idle_, top->TipsName, *tips, Replay);
}

bool MainFrm::ResizeBack() {
    for (const auto& frame : stack_.StackFrames)
        frame->Resized = true;
    return false;
}

void MainFrm::Form_Activate() {
    if (activated_)
        return;
    activated_ = true;
    (void)ResizeForm(true);
}

void MainFrm::Form_Resize() {
    if (ResizeForm(true) || ResizeBack())
        CriticalError();
}

void MainFrm::Form_QueryUnload() {
    const KxRtxOle::Utility::ExitBlock ignored;
    for (BrowserPane* pane :
         {&window_.HtmlWeb(), window_.TipsWeb(), window_.WebClient(), window_.HtmlPrint()}) {
        if (pane != nullptr)
            KXCliMod::HtmlStopWait(*pane);
    }
}

void MainFrm::Form_MouseMove() {
    qlcModule::IdleTimerReset(idle_);
}

void MainFrm::Form_MouseUp(Qt::MouseButton Button) {
    if (Button != Qt::RightButton)
        return;
    if (ExecuteCmd(QStringLiteral("POPUP"), {}, false) != 0)
        CriticalError();
}

void MainFrm::StatusBar_MouseDown() {
    qlcModule::IdleTimerReset(idle_);
}

void MainFrm::StatusBar_PanelClick(const QString& Key) {
    qlcModule::IdleTimerReset(idle_);
    if (Key == QLatin1String("RECSEL") && openers_->RecordSelect(0))
        CriticalError();
}

bool MainFrm::DocumentComplete(BrowserPane& Pane, const QString& PaneCode, const QString& Url,
                               const std::optional<QStringList>& Frames, bool& ByProgram) {
    const qcliStack* top = qlcModule::StackTop(stack_);
    const bool webClient = PaneCode == QLatin1String("W");
    // A web-client page completing after its view was left (a hidden pane still loading) is no
    // page of the program's: the main pane's navigation flags, target and loaded mark stay.
    if (webClient && (top == nullptr || top->Action != ActionNo::WebClient)) {
        ByProgram = false;
        return false;
    }
    if (!Frames) {
        stack_.NavigateTarget.clear();
        return false;
    }
    const bool mainPane = PaneCode == QLatin1String("M");
    // A command link is never a page: its cancelled load ends after the command may have
    // started a page of its own, whose marks it must not take.
    if (DvqLink::IsCommandLink(Url))
        return false;
    if (mainPane && mainPaneBlank_) {
        // The set-up's blank page completes (or fails) after the view stored its own page: it
        // leaves the view's history, buttons and navigation marks to that page.
        if (Url.compare(u"about:blank", Qt::CaseInsensitive) == 0)
            return false;
        mainPaneBlank_ = false;
    }
    bool addMode = true;
    if (Frames->isEmpty()) {
        if (mainPane)
            ShelfPageGone(QUrl(Url));
        // Outside pages keep their text as it came: nothing of the program's is written in.
        if (!webClient && openers_->DocumentReplace(Pane, {}, mainPane)) {
            DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.DocumentComplete"), 4);
            return true;
        }
    } else {
        const QString target = FrameText(Url);
        for (const QString& frame : *Frames) {
            if (!FrameText(frame).endsWith(target, Qt::CaseInsensitive))
                continue;
            // This frame completed: fill it; the page completes with the frameset unless the
            // navigation asked for it to complete with its first frame.
            addMode = false;
            if (!webClient && openers_->DocumentReplace(Pane, frame, mainPane)) {
                DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.DocumentComplete"), 4);
                return true;
            }
            if ((stack_.NavigateFlags & kFramesetAtFirstFrame) == 0) {
                stack_.NavigateTarget.clear();
                return false;
            }
        }
    }
    const qint32 flags = stack_.NavigateFlags;
    if ((flags & kFramesetAtFirstFrame) != 0) {
        addMode = true;
        stack_.NavigateFlags &= ~kFramesetAtFirstFrame;
    }
    if ((stack_.NavigateFlags & kReplaceHistoryEntry) != 0) {
        stack_.NavigateFlags &= ~kReplaceHistoryEntry;
        addMode = false;
    }
    // The hidden print pane's pages are not pages of the frame: they only mark the document
    // loaded.
    const bool ownPage =
        PaneCode == QLatin1String("M") || PaneCode == QLatin1String("T") || webClient;
    if (ownPage && MoveHtml(PaneCode, Url, flags, stack_.NavigateTarget, addMode)) {
        DvRtxExtra::ErrorRecord(QStringLiteral("MainFrm.DocumentComplete"), 4);
        return true;
    }
    ByProgram = false;
    DocumentLoaded = true;
    stack_.NavigateTarget.clear();
    // The next reader can act from the first page's coming: a load that took most of a short
    // idle limit would have the page come back again under the reader's first keys.
    if (mainPane && std::exchange(idleFirstPageComing_, false) && globals_.Registry != nullptr) {
        qlcModule::IdleTimerReset(idle_);
        window_.IdleCheckIn(qlcModule::IdleTimeLeft(idle_, globals_.Registry->Config().IdleLimit));
    }
    return false;
}

qint16 MainFrm::ProgressClear() {
    if ((FormFlags & MainFrmLayout::BrowserStatus) != 0)
        window_.SetStatusPanel(2, {});
    return 0;
}

void MainFrm::HtmlWeb_ProgressChange(qint32 Progress, qint32 ProgressMax) {
    if ((FormFlags & MainFrmLayout::BrowserStatus) == 0 || Progress <= 0 || ProgressMax == 0)
        return;
    // A product that does not fit the run-time's 32 bits leaves the panel as it was.
    const qint64 product = static_cast<qint64>(Progress) * 100;
    if (product > std::numeric_limits<qint32>::max())
        return;
    const qint64 percent = product / ProgressMax;
    window_.SetStatusPanel(2, QString::number(percent) + QLatin1Char('%'));
}

void MainFrm::HtmlWeb_StatusTextChange(const QString& Text) {
    if ((FormFlags & MainFrmLayout::BrowserStatus) != 0)
        window_.SetStatusPanel(1, Text);
}

bool MainFrm::WebBrowserFilterNewWindow(bool FromMainPanes) {
    if (globals_.Registry == nullptr)
        return true;
    const KxRegSvr::ClientConfig& config = globals_.Registry->Config();
    if (config.FreeRightButton)
        return false;
    if (FromMainPanes)
        return (config.BrowserFlags & 1) == 0;
    return (WebClientFlags & 1) == 0;
}
