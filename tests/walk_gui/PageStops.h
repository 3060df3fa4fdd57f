// The stops of the main pane's page that a reader walks with Tab (links, fields, buttons, and
// those of its frames at their frame's place) and the keyboard's focus among them and the
// window's widgets, as the walks read them.
#pragma once

#include <QWebEngineView>

#include "WalkHarness.h"
#include "XServerInput.h"

// A stop's name: the frames it lies in, its place among its document's elements, its tag and
// the link it leads to or the field's name ("LOAN/12 A DVQ:LOANIC=1").
inline const char* const kPageStopNames =
    "function qrStopName(e,path){var d=e.ownerDocument;"
    "var i=Array.prototype.indexOf.call(d.getElementsByTagName('*'),e);"
    "return path+i+' '+e.tagName+' '+(e.getAttribute('href')||e.name||e.id||'');}"
    "function qrFramePath(f,path){return path+(f.name||"
    "Array.prototype.indexOf.call(f.ownerDocument.getElementsByTagName('*'),f))+'/';}";

// The stops in the order of the document, frames' stops where their frame stands: the elements
// the engine lets a Tab reach (shown, enabled, not taken out of the order, one a radio group).
inline QStringList PageStops(MainFrmView& main) {
    const QString script =
        QLatin1String(kPageStopNames) +
        QStringLiteral(
            "(function(){var out=[];"
            "function shown(e){var s=e.ownerDocument.defaultView.getComputedStyle(e);"
            "return e.getClientRects().length>0&&s.visibility!=='hidden';}"
            "function walk(d,path){var all=d.querySelectorAll('a[href],area[href],input,select,"
            "textarea,button,iframe,frame,[tabindex],[contenteditable]');"
            "for(var i=0;i<all.length;i++){var e=all[i];"
            // A frame without a stop of its own is one: the engine gives it the focus.
            "if(e.tagName==='IFRAME'||e.tagName==='FRAME'){var n=out.length;if(e.contentDocument)"
            "walk(e.contentDocument,qrFramePath(e,path));if(out.length===n&&shown(e))"
            "out.push(qrFramePath(e,path));continue;}"
            "if(e.disabled||e.type==='hidden'||e.tabIndex<0||!shown(e))continue;"
            // A group of radio buttons is one stop: its checked button, else its first.
            "if(e.type==='radio'&&e.name){var g=d.getElementsByName(e.name),c=null,f=null;"
            "for(var j=0;j<g.length;j++){if(g[j].type!=='radio'||g[j].disabled)continue;"
            "if(!f)f=g[j];if(g[j].checked)c=g[j];}if(e!==(c||f))continue;}"
            "out.push(qrStopName(e,path));}}"
            "walk(document,'');return out;})()");
    return PageValue(main, script).toStringList();
}

// The stop that has the page's focus, down through its frames (a frame's own name when the
// frame has it but none of its stops); empty when none has it.
inline QString PageFocus(MainFrmView& main) {
    const QString script =
        QLatin1String(kPageStopNames) +
        QStringLiteral(
            "(function(){var d=document,path='';"
            "for(var n=0;n<8;n++){var e=d.activeElement;if(!e||e===d.body||e===d.documentElement)"
            "return path;if((e.tagName==='IFRAME'||e.tagName==='FRAME')&&e.contentDocument){"
            "path=qrFramePath(e,path);d=e.contentDocument;continue;}"
            "return qrStopName(e,path);}return '';})()");
    return PageValue(main, script).toString();
}

// Where the keyboard's focus is: "page <stop>" in the main pane (its stop empty when the pane
// has the focus but no stop of its page), else the widget's class and name.
inline QString FocusAt(MainFrmView& main) {
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr)
        return QStringLiteral("nothing");
    if (focus == &main.Pane() || main.Pane().isAncestorOf(focus))
        return QStringLiteral("page ") + PageFocus(main);
    // Another pane: the engine's widget inside it has the focus.
    for (const QWidget* w = focus; w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<const QWebEngineView*>(w) != nullptr) {
            focus = w;
            break;
        }
    }
    return QLatin1String(focus->metaObject()->className()) + u' ' + focus->objectName();
}

// Whether FocusAt's `focus` is in the main pane.
inline bool InPage(const QString& focus) {
    return focus.startsWith(QLatin1String("page "));
}

// The stop one Tab (or Shift+Tab, `forward` false) moves to from `from` among the window's
// widgets: the next of the focus chain inside the same window or MDI child that takes the focus
// by Tab.
inline QWidget* NextStop(QWidget* from, bool forward) {
    QWidget* top = from;
    while (!top->isWindow() && top->windowType() != Qt::SubWindow && top->parentWidget() != nullptr)
        top = top->parentWidget();
    QWidget* w = from;
    for (int i = 0; i < 1000; ++i) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == from)
            return nullptr;
        if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->focusProxy() == nullptr &&
            w->isVisibleTo(top) && w->isEnabled() && top->isAncestorOf(w))
            return w;
    }
    return nullptr;
}

// Notes the window system's press of `key` reaching the program.
class KeyArrival final : public QObject {
public:
    explicit KeyArrival(int key) : key_(key) { qApp->installEventFilter(this); }
    ~KeyArrival() override { qApp->removeEventFilter(this); }
    bool Arrived() const { return arrived_; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && event->spontaneous() &&
            static_cast<const QKeyEvent*>(event)->key() == key_)
            arrived_ = true;
        return QObject::eventFilter(watched, event);
    }

private:
    int key_;
    bool arrived_ = false;
};

// Presses `key` (an X key name: "Tab", "Return") on the X server's keyboard, with Shift when
// `shift`, as the reader does, and waits for its effect: the focus somewhere else than `from`
// (FocusAt). The focus's place after it; `from` again when the key moved nothing.
inline QString PressAndWait(MainFrmView& main, XServerInput& x, const char* key, bool shift,
                            const QString& from, int ms = 5000) {
    const bool tab = qstrcmp(key, "Tab") == 0;
    // A move of the focus before the key came (a view settling) is not the key's.
    KeyArrival arrival(tab ? (shift ? Qt::Key_Backtab : Qt::Key_Tab) : Qt::Key_Return);
    // Without an X server nothing presses the key: the walk fails where it waited for it.
    if (!x.Available()) {
        ADD_FAILURE() << "no X server to press " << key << " through";
        return from;
    }
    if (!(shift ? x.ShiftKey(key) : x.Key(key)))
        return from;
    // Past the page's last stop the engine lets go of its stop before it hands the focus on: no
    // stop in the pane then is no place of its own (it is, coming from outside, on a page
    // without stops).
    const QString between = QStringLiteral("page ");
    const bool fromStop = InPage(from) && from != between;
    QString now = from;
    Until(
        [&] {
            if (!arrival.Arrived())
                return false;
            now = FocusAt(main);
            return now != from && !(fromStop && now == between);
        },
        ms);
    return now;
}

// Tab after Tab, each waited for, from where the focus is (outside the main pane) into the page,
// through it and out of it: the page's stops the focus went to, in order, and where it went
// after them (`after`).
inline void WalkPageByTab(MainFrmView& main, XServerInput& x, QStringList& visited,
                          QString& after) {
    visited.clear();
    QString focus = FocusAt(main);
    for (int i = 0; i < 12 && !InPage(focus); ++i)
        focus = PressAndWait(main, x, "Tab", false, focus);
    for (int i = 0; i < 200 && InPage(focus); ++i) {
        if (focus.size() > 5)
            visited.append(focus.mid(5));
        focus = PressAndWait(main, x, "Tab", false, focus);
    }
    after = focus;
}

// Tab after Tab, each waited for, until `target` has the keyboard; whether it came there.
inline bool TabToWidget(MainFrmView& main, XServerInput& x, const QWidget& target) {
    QString focus = FocusAt(main);
    for (int i = 0; i < 40 && QApplication::focusWidget() != &target; ++i)
        focus = PressAndWait(main, x, "Tab", false, focus);
    return QApplication::focusWidget() == &target;
}

// A click through the X server in the middle of `widget`, as the reader's mouse makes it, and
// the wait for the widget to have the keyboard; whether it came.
inline bool ClickThroughX(XServerInput& x, QWidget& widget) {
    if (!x.Available())
        return false;
    x.ClickAt(widget.mapToGlobal(widget.rect().center()));
    return Until([&] { return QApplication::focusWidget() == &widget; });
}
