// The main window's watch for a retrieval server that went away: the reader was told by the
// error box; the watch says in the status bar when the catalogue answers again, until the next
// view or record is shown.

#include "client/mainwindow/MainFrm.h"
#include "client/startup/qlcGlobals.h"
#include "platform/session/Registry.h"
#include "platform/session/ServerWatch.h"

namespace {

// The registry's message for a catalogue that answers again.
constexpr qint32 kServerBackMessage = 20062;

}  // namespace

void MainFrm::WatchServer() {
    if (globals_.Registry == nullptr)
        return;
    if (!serverWatch_) {
        serverWatch_ = KxRegSvr::ServerWatch::ForSession(*globals_.Registry, [this] {
            // Said of the view on screen: the next list or record shown takes it away.
            if (globals_.Registry != nullptr)
                ViewMessageShow(globals_.Registry->MessageText(kServerBackMessage));
        });
        if (!serverWatch_)
            return;
    }
    serverWatch_->Start();
}

bool MainFrm::WatchingServer() const {
    return serverWatch_ && serverWatch_->Watching();
}
