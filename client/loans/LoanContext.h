#pragma once

#include <QString>
#include <functional>

class qSrv;
namespace Components {
class Factory;
}
namespace KxRegSvr {
class Registry;
}

// What the loans procedures need of the program, handed in by the caller so that the loans
// library knows nothing of the start-up.
struct LoanContext final {
    KxRegSvr::Registry* Registry = nullptr;  // the session; not owned
    // The program's one query server: every loan server gets it as QObj, and each call through
    // LoanServerCall closes its query afterwards. Not owned; may be null.
    qSrv* QueryServer = nullptr;
    // The program's own folder for what it writes (the base folder), which loan servers are
    // told of. "": none is told.
    QString DataFolder;
    // Creates loan servers by ProgID; not owned. None: Components::Factory::Instance().
    Components::Factory* Factory = nullptr;
    // The text of a message key ("28652=LOA NOTENABLED MSG") in the reader's language. None:
    // the key itself.
    std::function<QString(const QString& key)> Message;

    // Shows a text to the reader with a message-box style (48 exclamation) and no title. None:
    // the text is not shown.
    std::function<void(const QString& text, qint32 style)> ShowMessage;
    // The message hook's flags while a loan server works (3: every message let through, the
    // idle clock held; 0: back to normal). None: left alone.
    std::function<void(qint32 flags)> HookFlags;
    // Shows the screen's mouse pointer (0 default, 11 hourglass) and returns the previous one.
    std::function<qint32(qint32 pointer)> ScreenPointer;
    // Disables (false) the application frame while a loan server works and enables it again,
    // giving back the window state it had. None: left alone.
    std::function<void(bool enabled)> FrameEnable;
    // Restarts the idle clock after a loan request. None: nothing.
    std::function<void()> IdleReset;
    // The point size of the pages' text (the program-wide HTML font size).
    float HtmlFontSize = 0;

    QString MessageText(const QString& key) const { return Message ? Message(key) : key; }
    void Show(const QString& text, qint32 style) const {
        if (ShowMessage)
            ShowMessage(text, style);
    }
};
