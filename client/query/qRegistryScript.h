#pragma once

#include "platform/browser/ScriptObject.h"

namespace KxRegSvr {
class Registry;
}

// What page scripts see of the configuration registry (qClient.qRegistry, qSrv.Registry): a
// narrow, read-only view. Messages, the current database and its state, the configuration
// variables and the text helpers; nothing that changes the session and nothing of users,
// passwords or connections.
class qRegistryScript final : public ScriptObject {
public:
    explicit qRegistryScript(KxRegSvr::Registry& registry) : registry_(registry) {}

    QString ClassName() const override { return QStringLiteral("Registry"); }
    const void* Identity() const override { return &registry_; }
    bool Invoke(ScriptCall& call) override;

private:
    KxRegSvr::Registry& registry_;
};
