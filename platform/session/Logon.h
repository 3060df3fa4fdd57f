#pragma once

#include <QMap>
#include <QString>

namespace KxRegSvr {

// The values a session was opened with (`Registry::Logon`), kept so that a restart can open the
// same or a switched connection. The password is what the reader typed; it is never written to a
// log or a file.
class Logon final {
public:
    QString User;
    QString Password;
    QString Database;
    bool Alone = false;
    QString IniFile;
    QString IniSection;
    // Values of the INI section chosen in the client set-up dialog, by key, until they are saved.
    QMap<QString, QString> Settings;

    // Copies this logon into `target`.
    void CopyTo(Logon& target) const { target = *this; }
};

}  // namespace KxRegSvr
