#pragma once

#include <memory>

#include "client/database/qlcBrowse.h"
#include "platform/session/Database.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"
#include "platform/session/RemoteTransport.h"
#include "remote/FixedHeaderReader.h"
#include "remote/RemoteSession.h"

// The session, logged on once: database "DB" of the server "srv", its query form "SIMPLE", a
// transport that answers every request with the reply under test.
struct RepliedSession {
    std::unique_ptr<RemoteSession> remote = RemoteSession::Make();
    QByteArray reply;
    bool ready = false;

    RepliedSession() {
        if (!remote->loggedOn)
            return;
        KxRegSvr::Registry& registry = remote->registry;
        auto form = std::make_shared<KxRegSvr::QueryForm>();
        form->Name = "SIMPLE";
        form->BrowseName = "TITLES";
        if ((*registry.Databases().Item("DB"))->QueryForms.Add(form, "SIMPLE"))
            return;
        registry.SetTransport(
            std::make_unique<KxRegSvr::CallbackTransport>([this](qint32, QByteArray& packet) {
                packet = reply;
                return false;
            }));
        qlcBrowse::SetRemoteReaderFactory(
            [](KxRegSvr::Registry&, const QString&, const qlcBrowse&) {
                return std::make_unique<FixedHeaderReader>();
            });
        ready = true;
    }
};
