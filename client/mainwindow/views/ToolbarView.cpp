#include "client/mainwindow/views/ToolbarView.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLayout>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include "platform/ui/widgets/KeyboardOnShow.h"
#include "platform/ui/widgets/ToolbarKeys.h"

namespace ToolbarView {

namespace {
constexpr qint32 kStyleCheck = 1;
constexpr qint32 kStyleSeparator = 3;
constexpr qint32 kStylePlaceholder = 4;
}  // namespace

void Fill(QToolBar& toolbar, const ToolbarModel& model, const QHash<QString, QImage>& faces,
          const QHash<QString, QString>& names,
          std::function<void(const QString& key, qint32 position)> clicked,
          const QHash<QString, QImage>& sharp) {
    // A reader on a button keeps the place: the page or list that finishes loading while the
    // arrows walk the toolbar rebuilds it, and the focus would fall to the page.
    const QWidget* focused = QApplication::focusWidget();
    const QString focusedName =
        focused != nullptr && toolbar.isAncestorOf(focused) ? focused->objectName() : QString();
    QWidget* refocus = nullptr;
    // The actions go later: a click's own signal may still be running when the toolbar is
    // rebuilt.
    const QList<QAction*> old = toolbar.actions();
    toolbar.clear();
    for (QAction* action : old) {
        if (action->parent() == &toolbar)
            action->deleteLater();
    }
    QSize size;
    qint32 position = 0;
    for (const ToolbarModel::Button& button : model.Buttons()) {
        ++position;
        if (button.Style == kStyleSeparator) {
            toolbar.addSeparator();
            continue;
        }
        auto* action = new QAction(&toolbar);
        const QImage face = faces.value(button.ImageKey.toCaseFolded());
        if (!face.isNull()) {
            QIcon icon(QPixmap::fromImage(face));
            const QImage fine = sharp.value(button.ImageKey.toCaseFolded());
            if (!fine.isNull())
                icon.addPixmap(QPixmap::fromImage(fine));
            action->setIcon(icon);
            size = size.expandedTo(face.size());
        }
        if (button.Style == kStylePlaceholder || button.Key.isEmpty()) {
            action->setEnabled(false);
            if (button.Style == kStylePlaceholder)
                action->setVisible(true);
            toolbar.addAction(action);
            continue;
        }
        action->setObjectName(button.Key);
        action->setToolTip(button.ToolTip);
        action->setCheckable(button.Style == kStyleCheck);
        action->setEnabled(button.Enabled);
        action->setVisible(button.Visible);
        // Without a face the key stands for it.
        if (face.isNull())
            action->setText(button.Key);
        const QString key = button.Key;
        QObject::connect(action, &QAction::triggered, &toolbar, [&toolbar, key, position, clicked] {
            // Run from the event loop: the keys the reader types after the click meanwhile wait
            // for the box or window the command may bring.
            KeyboardOnShow::ActionPending();
            QTimer::singleShot(0, &toolbar, [key, position, clicked] {
                clicked(key, position);
                KeyboardOnShow::ActionSettled();
            });
        });
        toolbar.addAction(action);
        if (QWidget* widget = toolbar.widgetForAction(action)) {
            widget->setObjectName(QStringLiteral("btn") + button.Key);
            // A stop of the Tab order; a click does not take the focus from the page or list.
            ToolbarKeys::Reach(toolbar, *widget);
            QString name = names.value(button.ImageKey.toCaseFolded());
            if (name.isEmpty())
                name = button.ToolTip.isEmpty() ? button.Key : button.ToolTip;
            widget->setAccessibleName(name);
            widget->setAccessibleDescription(button.ToolTip);
            if (!focusedName.isEmpty() && widget->objectName() == focusedName && button.Enabled &&
                button.Visible)
                refocus = widget;
        }
    }
    if (size.isValid())
        toolbar.setIconSize(size);
    if (refocus != nullptr) {
        // A new button is shown once the toolbar is laid out, and a hidden one takes no focus.
        if (QLayout* layout = toolbar.layout())
            layout->activate();
        refocus->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace ToolbarView
