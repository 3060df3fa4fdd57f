#pragma once

#include <QString>
#include <functional>

#include "client/mainwindow/ToolbarModel.h"

class MainFrm;

// The tools window: the buttons a button set lists after its "OTHER" entry, on the toolbar
// tlbrOther of the main window's logic. It is shown modally by MainFrm::OtherDisp; a click or a
// shortcut leaves the tool chosen in Tag ("KEY=" and the button's tag; "" for none) and hides
// the window. The window stays loaded between uses.
class ToolsFrm final {
public:
    explicit ToolsFrm(MainFrm& main) : main_(main) {}

    // The result of the last use.
    QString Tag;
    // Hides the window, which ends its modal show; the view sets it.
    std::function<void()> Hide;

    // A button of tlbrOther clicked: "CLOSEWIN" chooses nothing, any other key chooses its tool:
    // the button drawn at 1-based `Position` with that key, else the first with it. A button
    // switched off is not clicked: nothing changes.
    void tlbrOther_ButtonClick(const QString& Key, qint32 Position = 0);
    // Closing from the window's frame (`UnloadMode` 0) chooses nothing and only hides the
    // window: true, the unload is cancelled. Other unloads go ahead (false).
    bool Form_QueryUnload(qint32 UnloadMode);
    // The idle time-out: as a click on "CLOSEWIN"; nothing when the window has no such button.
    void ShutDown();
    // A key typed while the window is up: the shortcut of a tool on this window clicks it and
    // the key is consumed (set to 0). Failures are shown at once.
    void Form_KeyPress(qint32& KeyAscii);
    void Form_KeyDown(qint32& KeyCode, qint32 Shift);

private:
    // Leaves the choice of `button` (nothing for CLOSEWIN or no button) and hides the window.
    void choose(const QString& Key, const ToolbarModel::Button* button);

    MainFrm& main_;
    bool inKeyPress_ = false;
    bool inKeyDown_ = false;
};
