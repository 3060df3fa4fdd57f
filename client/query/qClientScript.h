#pragma once

#include <QString>
#include <memory>

#include "client/query/qClient.h"
#include "platform/browser/ScriptObject.h"

// The page bridge as page scripts create it ("QRove.qClient"). `qServer` and `qRegistry` are
// read-only: a page gets the session's query server and the narrow view of the registry, and
// cannot put anything else in their place.
class qClientScript final : public ScriptObject {
public:
    explicit qClientScript(std::unique_ptr<qClient> client) : client_(std::move(client)) {}

    QString ClassName() const override { return QStringLiteral("qClient"); }
    bool Invoke(ScriptCall& call) override;
    qClient& Target() { return *client_; }

private:
    std::unique_ptr<qClient> client_;
};
