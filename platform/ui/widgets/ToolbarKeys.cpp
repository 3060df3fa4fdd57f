#include "platform/ui/widgets/ToolbarKeys.h"

#include <QAction>
#include <QKeyEvent>
#include <QList>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace ToolbarKeys {

namespace {

// The focused button's outline: the colour of the pages' own focus ring, thick enough to be
// seen on every face.
const char* const kFocusOutline =
    "QToolButton:focus { border: 3px solid #ff8c00; border-radius: 3px; }";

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

void Reach(QToolBar& toolbar, QWidget& button) {
    // Told apart by its C++ type: without a meta-object of its own, a look-up by Qt's type
    // (findChild) takes any child of the toolbar for it, and the buttons never get their keys.
    ToolbarKeyWalk* keys = nullptr;
    for (QObject* child : toolbar.children()) {
        keys = dynamic_cast<ToolbarKeyWalk*>(child);
        if (keys != nullptr)
            break;
    }
    if (keys == nullptr) {
        keys = new ToolbarKeyWalk(toolbar);
        toolbar.setStyleSheet(toolbar.styleSheet() + QLatin1String(kFocusOutline));
    }
    button.setFocusPolicy(Qt::TabFocus);
    button.installEventFilter(keys);
}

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

QStringList WithAccessKeys(const QStringList& words) {
    QStringList keyed;
    QString taken;
    for (const QString& word : words) {
        QString marked = word;
        for (qsizetype i = 0; i < word.size(); ++i) {
            const QChar letter = word.at(i).toLower();
            if (!letter.isLetterOrNumber() || taken.contains(letter))
                continue;
            taken.append(letter);
            marked.insert(i, u'&');
            break;
        }
        keyed.append(marked);
    }
    return keyed;
}

}  // namespace ToolbarKeys
