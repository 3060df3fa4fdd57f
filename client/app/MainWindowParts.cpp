/*
 * Joins one main window to its browse list, its export and print openers and the saved sets'
 * window, mostly by callbacks set in the constructor. Mouse, wheel and key events of the rows go
 * through this object to the browse logic, and what the list wants shown comes back to the window
 * through the list's host. The callbacks look up their targets when they run, so they need this
 * object alive. Resizes of the rows take a slower path: they are gathered into one draw on a later
 * turn of the event loop.
 */
#include "client/app/MainWindowParts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/DvInput.h"
#include "client/browselist/views/RowPicView.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/output/ExportOpeners.h"
#include "client/output/SetopsFrm.h"
#include "client/output/views/ExportPortView.h"
#include "client/output/views/SetSaveFrmView.h"
#include "client/output/views/SetopsFrmView.h"
#include "client/startup/qlcGlobals.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

// The lambda captures nothing, so one factory can serve several windows, each getting parts of its
// own.
MainFrmViewParts::Factory MainWindowParts::Maker() {
    return [](MainFrmView& window) -> std::unique_ptr<MainFrmViewParts> {
        return std::make_unique<MainWindowParts>(window);
    };
}

// Needs a window that already has its parts, since the pointer is not tested. Parts of another
// class make the reference cast throw std::bad_cast.
MainWindowParts& MainWindowParts::Of(MainFrmView& window) {
    return dynamic_cast<MainWindowParts&>(*window.Parts());
}

MainWindowParts::MainWindowParts(MainFrmView& window) : window_(window) {
    MainFrm& logic = window.Logic();
    browseList_ = new BrowseListView(&window);
    browseList_->hide();
    // The order matters from here: the browse logic takes the list by reference, and the openers
    // take the browse logic and the export port.
    browse_ = std::make_unique<MainFrmBrowse>(logic, *browseList_);
    exportPort_ = std::make_unique<ExportPortView>(&window);
    openers_ = std::make_unique<ExportOpeners>(logic, *browse_, *exportPort_);
    // The window's logic gets a plain pointer, while ownership stays here; the destructor takes
    // the pointer back.
    logic.SetOpeners(openers_.get());
    browse_->SetOpsWindow = [this](const QString& indexName, KxRtxOle::Bloom& set) {
        const qlcGlobals& globals = window_.Logic().Globals();
        SetopsFrm form(
            {globals.Registry, globals.LocalPath, globals.FilterPath},
            [this](SetopsFrm& f) { return SetopsFrmView::ShowModal(f, window_.window()); },
            [](SetSaveFrm& f) {
                // The parent is whichever modal window is open at the call, here the saved sets'
                // window, so that the box opens above it.
                return SetSaveFrmView::ShowModal(f, QApplication::activeModalWidget());
            },
            [this](const QString& title, bool read, const QString& filter, const QString& folder) {
                // Without a registry the file box gets an empty language code.
                KxRegSvr::Registry* registry = window_.Logic().Globals().Registry;
                return SetSaveFrmView::ChooseFile(
                    QApplication::activeModalWidget(), title, read, filter, folder,
                    registry != nullptr ? registry->User().LanguageCode : QString());
            });
        return form.ShowSetOps(indexName, set);
    };
    BrowseListView::Host host;
    host.Layout = [this] { return window_.Logic().ResizeForm(false); };
    host.ScrollBar = [this](bool enabled, qint16 max, qint16 value) {
        window_.ScrollBar().ShowPlace(enabled, max, value);
    };
    host.PanelText = [this](qint32 panel, const QString& text) {
        window_.SetStatusPanel(panel, text);
    };
    host.Panel3Shown = [this](bool shown) { window_.SetStatusPanelVisible(3, shown); };
    host.ListHeading = [this](const QString& text) {
        window_.SetListHeading(text);
        // A screen reader names the list by what it holds.
        browseList_->Rows().setAccessibleName(text);
    };
    host.MainFocus = [this] { window_.FocusWindow(); };
    host.LoadButtons = [this](const KxRegSvr::ViewDef& def) {
        return window_.Logic().LoadButtons(def.Buttons, def.Popup, def.LargeButtons,
                                           def.TipsButtons);
    };
    // The host is moved into the list, so its members must be filled in before this line.
    browseList_->SetHost(std::move(host));
    RowPicView& rows = browseList_->Rows();
    (void)window.HostPane(MainFrmLayout::Rows, &rows);
    (void)window.HostPane(MainFrmLayout::StemBox, &browseList_->InputBox());
    rows.SetResizeHandler([this] { RowsResized(); });
    rows.SetMouseHandlers([this](qint32 button, qint32 shift, qint32 x,
                                 qint32 y) { browse_->RowPic_MouseMove(button, shift, x, y); },
                          [this](qint32 button, qint32 shift, qint32 x, qint32 y) {
                              browse_->RowPic_MouseDown(button, shift, x, y);
                          },
                          [this] { browse_->RowPic_Click(); });
    // The wheel over the rows or their scroll bar steps the list.
    const auto wheeled = [this](qint32 notches) { browse_->RowPic_Wheel(notches); };
    rows.SetWheelHandler(wheeled);
    window_.ScrollBar().SetWheelHandler(wheeled);
    browseList_->ScrollBar().SetWheelHandler(wheeled);
    rows.SetKeyHandler(
        [this](qint32 key, const QString& text) { return browse_->RowPic_KeyPress(key, text); });
    rows.SetKeyTakenCheck([this](const QKeyEvent* event) { return window_.KeyTakenByHook(event); });
}

MainWindowParts::~MainWindowParts() {
    // This body runs before the members are destroyed, so the logic loses its pointer while the
    // openers still exist. The window's logic must therefore still be alive here. The list is left
    // to its parent.
    window_.Logic().SetOpeners(nullptr);
}

void MainWindowParts::SecondaryWindowsShutDown() {
    if (openers_->Print().PrintShown)
        openers_->Print().ShutDown();
}

void MainWindowParts::RowsResized() {
    // Ten resizes in one turn of the event loop queue one draw: the first sets the flag and the
    // other nine return here.
    if (redrawPending_)
        return;
    redrawPending_ = true;
    // The rows are the window's child: a draw still pending when the window goes is dropped.
    QTimer::singleShot(0, browseList_, [this] {
        // Cleared before the early returns below, or one skipped draw would block all later ones.
        // A resize that comes during the draw can also queue another.
        redrawPending_ = false;
        MainFrm& logic = window_.Logic();
        const qcliStack* top = qlcModule::StackTop(logic.Stack());
        // By now the reader may have moved on: without a browse action on top of the stack, or
        // with the rows hidden, there is no list to draw.
        if (top == nullptr || !browseList_->Rows().isVisible() ||
            (top->Action != ActionNo::Browse && top->Action != ActionNo::BrowseInternal)) {
            return;
        }
        // True stands for a failure here, so a draw that went well ends at this line.
        if (!browse_->ResizeForm(true))
            return;
        // A redraw the reader did not ask for tells nothing when the server is gone: the rows
        // shown stay, and the reader hears of it at their next action.
        if (KxRtxOle::Utility::LastErrorNumber() == kErrServerGone) {
            // The error is dropped before the server is watched, and the return keeps it from the
            // critical error below.
            KxRtxOle::Utility::ErrorClear();
            logic.WatchServer();
            return;
        }
        logic.CriticalError();
    });
}
