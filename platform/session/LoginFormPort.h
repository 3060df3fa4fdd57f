#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace KxRegSvr {

// The session library's login window, supplied by the program's views (this library has no
// widgets). The logon uses it to ask for user and password when none is given; the LOGIN action
// and the screen lock use it through Registry::LoginForm.
class LoginFormPort {
public:
    virtual ~LoginFormPort() = default;

    // Flags of Prepare.
    static constexpr qint32 kScreenLock = 0x40000;    // closes by itself now and then, no answer
    static constexpr qint32 kDatabaseList = 0x80000;  // the logon dialog with a database list

    [[nodiscard]] virtual bool Prepare(qint32 flags, const QString& text) = 0;
    virtual void SetDatabases(const QStringList& names, qint32 listIndex) = 0;
    // Shows the window modally; the answer is "user,password" (or "user,password,database"
    // with a database list), "" when cancelled.
    virtual QString ShowModal() = 0;
    virtual void ClearEntries() = 0;
    // Tells the reader, above the entries, why the form asks again (a wrong user name or
    // password); the next Prepare takes it away.
    virtual void ShowRefusal(const QString& text) { (void)text; }
    virtual void Close() = 0;
    // The window's size in pixels, and its move to a place on the screen (the screen lock shows
    // it somewhere new each time). A window that cannot move answers an empty size.
    virtual QSize FormSize() const { return {}; }
    virtual void Move(qint32 left, qint32 top) {
        (void)left;
        (void)top;
    }
};

}  // namespace KxRegSvr
