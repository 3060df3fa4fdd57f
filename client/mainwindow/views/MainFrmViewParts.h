#pragma once

#include <functional>
#include <memory>

class MainFrmView;

// What the layers above the main window bring into it: the browse view (its rows and input box,
// hosted as panes), the print and export wizard and the openers that reach them. The program's
// composition root makes them for each main window it builds, so that the main window knows
// none of their classes.
class MainFrmViewParts {
public:
    // Makes the parts of `window`, whose logic exists; they live until the window's logic goes.
    using Factory = std::function<std::unique_ptr<MainFrmViewParts>(MainFrmView& window)>;

    virtual ~MainFrmViewParts() = default;

    // Closes the parts' own windows that are up as after a cancel (the program's end, the idle
    // return), before the main window closes every other dialog.
    virtual void SecondaryWindowsShutDown() = 0;
};
