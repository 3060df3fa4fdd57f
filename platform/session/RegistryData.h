#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/session/ClientConfig.h"
#include "platform/session/Database.h"
#include "platform/session/LibraryDef.h"
#include "platform/session/TextTable.h"
#include "platform/session/User.h"

namespace KxRegSvr {

// A user entry of the registry file.
class UserEntry final {
public:
    QString Name;
    QString Password;  // hash
    QString Language;
    QStringList Profiles;  // the first is used unless the logon names another
    QString Database;      // "" = the first database
};

// Everything one registry file holds, loaded whole before a session uses it.
class RegistryData final {
public:
    QString File;    // absolute path of the registry file
    QString Folder;  // its folder, ending with "/"
    QString Name;
    QStringList Languages;  // upper-case; the first is the default
    QString RemoteServer;
    QString RemoteFiles;  // folder of the remote file store; "" = none
    QStringList SourceRoots;
    QHash<QString, QString> ProgIds;  // upper-case alias -> ProgID
    TextTable Messages;
    TextTable Errors;  // keyed by the number in decimal
    TextTable Variables;
    KxRtxOle::Collection<std::shared_ptr<ClientConfig>> Profiles;
    KxRtxOle::Collection<std::shared_ptr<UserEntry>> Users;
    LibraryDefs Libraries;
    KxRegSvr::Databases Databases;
    // What the loader took though it may not mean what it seems, one line each ("file: member:
    // what it is read as"), for the program's log and the tools to tell.
    QStringList Warnings;

    // The session on top of the loaded file.
    ClientConfig Config;
    KxRegSvr::User User;
    QString Current;  // name of the current database

    QString DefaultLanguage() const { return Languages.value(0); }
};

}  // namespace KxRegSvr
