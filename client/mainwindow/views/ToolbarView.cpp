#include "client/mainwindow/views/ToolbarView.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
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

// A button the keyboard can stop on.
bool Reachable(const QWidget* widget) {
    return widget != nullptr && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// The arrows, Home, End and Enter on a toolbar's buttons.
class ToolbarKeyWalk final : public QObject {
public:
    explicit ToolbarKeyWalk(QToolBar& toolbar) : QObject(&toolbar), toolbar_(toolbar) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* button = qobject_cast<QToolButton*>(watched);
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (button == nullptr || !ButtonKey(*key))
            return false;
        switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Up:
                return Step(button, -1);
            case Qt::Key_Right:
            case Qt::Key_Down:
                return Step(button, 1);
            case Qt::Key_Home:
                return Step(nullptr, 1);
            case Qt::Key_End:
                return Step(nullptr, -1);
            case Qt::Key_Return:
            case Qt::Key_Enter:
                button->click();
                return true;
            default:
                return false;
        }
    }

private:
    // Focuses the next reachable button from `from` in `direction`, round the ends; from
    // nothing, the first (1) or the last (-1).
    bool Step(QWidget* from, int direction) {
        QList<QWidget*> buttons;
        for (QAction* action : toolbar_.actions()) {
            QWidget* widget = toolbar_.widgetForAction(action);
            if (Reachable(widget) || widget == from)
                buttons.append(widget);
        }
        if (buttons.isEmpty())
            return true;
        const qsizetype count = buttons.size();
        qsizetype at = from != nullptr ? buttons.indexOf(from) : (direction > 0 ? -1 : count);
        for (qsizetype tried = 0; tried < count; ++tried) {
            at = ((at + direction) % count + count) % count;
            if (Reachable(buttons.at(at))) {
                buttons.at(at)->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        return true;
    }

    QToolBar& toolbar_;
};
}  // namespace

bool ButtonKey(const QKeyEvent& event) {
    if ((event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0)
        return false;
    switch (event.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            return true;
        default:
            return false;
    }
}

void Fill(QToolBar& toolbar, const ToolbarModel& model, const QHash<QString, QImage>& faces,
          const QHash<QString, QString>& names, std::function<void(const QString& key)> clicked,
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
    // Told apart by its C++ type: without a meta-object of its own, a look-up by Qt's type
    // (findChild) takes any child of the toolbar for it, and the buttons never get their keys.
    ToolbarKeyWalk* keys = nullptr;
    for (QObject* child : toolbar.children()) {
        keys = dynamic_cast<ToolbarKeyWalk*>(child);
        if (keys != nullptr)
            break;
    }
    if (keys == nullptr)
        keys = new ToolbarKeyWalk(toolbar);
    QSize size;
    for (const ToolbarModel::Button& button : model.Buttons()) {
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
        QObject::connect(action, &QAction::triggered, &toolbar, [&toolbar, key, clicked] {
            QTimer::singleShot(0, &toolbar, [key, clicked] { clicked(key); });
        });
        toolbar.addAction(action);
        if (QWidget* widget = toolbar.widgetForAction(action)) {
            widget->setObjectName(QStringLiteral("btn") + button.Key);
            // A stop of the Tab order; a click does not take the focus from the page or list.
            widget->setFocusPolicy(Qt::TabFocus);
            widget->installEventFilter(keys);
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
