#pragma once

#include <memory>

#include "client/mainwindow/views/MainFrmViewParts.h"

class BrowseListView;
class ExportOpeners;
class ExportPortView;
class MainFrmBrowse;

// The program's parts of a main window: the browse view (its widgets hosted as the window's rows
// and input box, its logic beside the window's), the print and export wizard, the saved sets'
// window behind SETOPS, and the openers that carry the window's actions to them.
class MainWindowParts final : public MainFrmViewParts {
public:
    // The factory that the program, and the tests that build a main window, hand it.
    static Factory Maker();
    // The parts of a window made with Maker().
    static MainWindowParts& Of(MainFrmView& window);

    explicit MainWindowParts(MainFrmView& window);
    ~MainWindowParts() override;
    MainWindowParts(const MainWindowParts&) = delete;
    MainWindowParts& operator=(const MainWindowParts&) = delete;

    // The browse view: its widgets and its logic.
    BrowseListView& BrowseList() { return *browseList_; }
    MainFrmBrowse& Browse() { return *browse_; }

    void SecondaryWindowsShutDown() override;

private:
    // The rows' picture was resized: the page is drawn again once the layout has settled.
    void RowsResized();

    MainFrmView& window_;
    // A child of the window, which deletes it.
    BrowseListView* browseList_ = nullptr;
    // Declared in the order they are made: each refers to those before it.
    std::unique_ptr<MainFrmBrowse> browse_;
    std::unique_ptr<ExportPortView> exportPort_;
    std::unique_ptr<ExportOpeners> openers_;
    bool redrawPending_ = false;
};
