#include "platform/ui/widgets/QueuedInput.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace QueuedInput {

namespace {

// Ample for input that is already in: the loop passes it on in a few turns, each far shorter.
constexpr int kMostReadMs = 250;

}  // namespace

void ReadNow() {
    if (QCoreApplication::instance() == nullptr)
        return;
    // The display's events come in through the loop in turns (read from the display, then handed
    // to the widgets): the loop runs while it finds any. Sockets wait: their work is no input.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers, kMostReadMs);
}

}  // namespace QueuedInput
