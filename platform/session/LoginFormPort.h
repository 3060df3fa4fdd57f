#pragma once

#include <QString>
#include <QStringList>

namespace KxRegSvr {

// The session library's login window, supplied by the program's views (this library has no
// widgets). The logon uses it to ask for user and password when none is given; the LOGIN action
// and the screen lock use it through Registry::LoginForm.
class LoginFormPort {
public:
    virtual ~LoginFormPort() = default;

    // Flags: 0x40000 screen-lock mode; 0x80000 the logon dialog with a database list.
    [[nodiscard]] virtual bool Prepare(qint32 flags, const QString& text) = 0;
    virtual void SetDatabases(const QStringList& names, qint32 listIndex) = 0;
    // Shows the window modally; the answer is "user,password" (or "user,password,database"
    // with a database list), "" when cancelled.
    virtual QString ShowModal() = 0;
    virtual void ClearEntries() = 0;
    virtual void Close() = 0;
};

}  // namespace KxRegSvr
