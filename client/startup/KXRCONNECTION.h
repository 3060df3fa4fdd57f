#pragma once

#include <QString>

#include "platform/session/Logon.h"

// One opened connection of the connection stack: what a restart needs to open it again.
class KXRCONNECTION final {
public:
    // Flags: which switches a restart writes from this record (GetConnectionParms).
    static constexpr qint32 kFlagAlone = 0x1;      // ALONE from Logon.Alone
    static constexpr qint32 kFlagDatabase = 0x4;   // DB from Logon.Database
    static constexpr qint32 kFlagUser = 0x8;       // LOG from Logon.User
    static constexpr qint32 kFlagPassword = 0x10;  // PWD from Logon.Password
    static constexpr qint32 kFlagKxrFile = 0x20;   // KXR from KxrFile

    QString Caption;  // the frame caption of the session
    QString CmdLine;  // the command line that opens the connection
    QString KxrFile;  // the registry connection name of the session
    QString Icon;     // the frame icon's file; "" for the program's own icon
    KxRegSvr::Logon Logon;
    qint32 Flags = 0;

    // Copies every field into `target`.
    void CopyTo(KXRCONNECTION& target) const {
        target.Caption = Caption;
        target.CmdLine = CmdLine;
        target.Flags = Flags;
        target.Icon = Icon;
        Logon.CopyTo(target.Logon);
        target.KxrFile = KxrFile;
    }
};
