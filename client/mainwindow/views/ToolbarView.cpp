#include "client/mainwindow/views/ToolbarView.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace ToolbarView {

namespace {
constexpr qint32 kStyleCheck = 1;
constexpr qint32 kStyleSeparator = 3;
constexpr qint32 kStylePlaceholder = 4;
}  // namespace

void Fill(QToolBar& toolbar, const ToolbarModel& model, const QHash<QString, QImage>& faces,
          const QHash<QString, QString>& names, std::function<void(const QString& key)> clicked) {
    // The actions go later: a click's own signal may still be running when the toolbar is
    // rebuilt.
    const QList<QAction*> old = toolbar.actions();
    toolbar.clear();
    for (QAction* action : old) {
        if (action->parent() == &toolbar)
            action->deleteLater();
    }
    QSize size;
    for (const ToolbarModel::Button& button : model.Buttons()) {
        if (button.Style == kStyleSeparator) {
            toolbar.addSeparator();
            continue;
        }
        auto* action = new QAction(&toolbar);
        const QImage face = faces.value(button.ImageKey.toCaseFolded());
        if (!face.isNull()) {
            action->setIcon(QIcon(QPixmap::fromImage(face)));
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
        QObject::connect(action, &QAction::triggered, &toolbar, [&toolbar, key, clicked] {
            QTimer::singleShot(0, &toolbar, [key, clicked] { clicked(key); });
        });
        toolbar.addAction(action);
        if (QWidget* widget = toolbar.widgetForAction(action)) {
            widget->setObjectName(QStringLiteral("btn") + button.Key);
            QString name = names.value(button.ImageKey.toCaseFolded());
            if (name.isEmpty())
                name = button.ToolTip.isEmpty() ? button.Key : button.ToolTip;
            widget->setAccessibleName(name);
            widget->setAccessibleDescription(button.ToolTip);
        }
    }
    if (size.isValid())
        toolbar.setIconSize(size);
}

}  // namespace ToolbarView
