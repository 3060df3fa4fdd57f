#pragma once

#include <QString>
#include <QStringList>

#include "platform/session/FontDef.h"
#include "platform/session/TextTable.h"

namespace KxRegSvr {

// The logged-on user's profile options (`Registry::Config`). Passwords are crypto_pwhash
// strings: test them with the Check* members; "" means no password is set.
class ClientConfig final {
public:
    QString ConfigName;
    bool Debug = false;
    QString LogPath;
    QString LogFolder;
    qint32 LogAgeDays = 0;
    bool ConnectAtLogon = false;
    // 1 maximised frame, 2 database title in the caption, 4 window lock, 8 workstation lock,
    // 0x10 confirm the exit
    qint32 WindowFlags = 0;
    qint32 BrowserFlags = 0;  // bit 0: script errors of the main pane are shown
    bool FreeRightButton = false;
    qint32 IdleLimit = 0;  // milliseconds; 0 = none
    // bit 1 end the session, 2 first page, 4 screen lock, 8 the lock asks user and password
    qint32 IdleActions = 0;
    qint32 ClosingTime = 0;  // hour * 100 + minute; 0 = none
    qint32 FirstAction = 1;
    QString FirstActionArg;
    double HtmlFontSize = 0;
    FontDef DialogFont;
    FontDef MessageFont;
    TextTable Messages;  // the message table, keyed by the key proper ("CLI SHUTDOWN")
    // Leaving needs no exit password (also the exit guard's `ExitNoPassword`); the connection
    // switches set it before they close the session.
    bool ExitWithoutPassword = false;
    QString ExitPassword;   // hash
    QString AdminPassword;  // hash
    qint32 LoanFlags = 0;
    QStringList RunServiceList;  // plug-in specs
    QStringList RunOnceList;
    QStringList RunList;

    // Export and print.
    QString ExportPath;
    QString ExportPrinters;
    qint32 PrinterMaxItems = 0;
    qint32 PrinterMaxRecs = 0;
    qint32 FileMaxItems = 0;
    qint32 FileMaxRecs = 0;
    qint16 FileOwnFlags = 0;
    qint16 PrinterOwnFlags = 0;
    float ExportFontSize = 0;  // 0 = unset
    QString ExportPassword;    // hash of the upper-cased password

    bool CheckExitPassword(const QString& typed) const;
    bool CheckAdminPassword(const QString& typed) const;
    // The export password compares without case: the typed text is upper-cased first.
    bool CheckExportPassword(const QString& typed) const;
};

}  // namespace KxRegSvr
