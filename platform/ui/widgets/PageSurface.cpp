#include "platform/ui/widgets/PageSurface.h"

#include <QOpenGLWidget>

namespace PageSurface {

void Prepare(QWidget& window) {
    // The toolkit makes a window for the graphics library when one of its widgets draws through
    // it, shown or not: a hidden one of no size that never draws is enough.
    auto* surface = new QOpenGLWidget(&window);
    surface->setObjectName(QStringLiteral("qrove-page-surface"));
    surface->setFixedSize(0, 0);
    surface->hide();
}

}  // namespace PageSurface
