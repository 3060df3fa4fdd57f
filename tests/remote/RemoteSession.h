#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

#include "platform/session/Registry.h"
#include "session/SessionFixture.h"

// A logged-on session whose database "DB" is served by the retrieval server "srv". The password
// check of the logon is slow on purpose, so a test suite makes one and its tests share it.
struct RemoteSession {
    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    bool loggedOn = false;

    static std::unique_ptr<RemoteSession> Make() {
        auto session = std::make_unique<RemoteSession>();
        QJsonObject root = SessionFixture::minimal();
        root["RemoteServer"] = "srv";
        QJsonArray databases = root["Databases"].toArray();
        QJsonObject db = databases[0].toObject();
        db["Remote"] = true;
        databases[0] = db;
        root["Databases"] = databases;
        session->loggedOn = !session->registry.LogonFile(SessionFixture::write(session->dir, root),
                                                         "reader", "secret");
        return session;
    }
};
