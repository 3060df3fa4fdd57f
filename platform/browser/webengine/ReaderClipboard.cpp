#include "platform/browser/webengine/ReaderClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ReaderClipboard {

void Clear() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return;
    // The pages' copies reach the window system through the toolkit's clipboard too, so owning
    // it means the program (a page, a field, a copy command) filled it.
    if (clipboard->ownsClipboard())
        clipboard->clear(QClipboard::Clipboard);
    if (clipboard->supportsSelection() && clipboard->ownsSelection())
        clipboard->clear(QClipboard::Selection);
}

}  // namespace ReaderClipboard
