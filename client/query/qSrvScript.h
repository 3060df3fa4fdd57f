#pragma once

#include <QString>
#include <memory>

#include "platform/browser/ScriptObject.h"

class qSrv;

// The query server as page scripts reach it (qClient.qServer). Members keep their names and
// arguments; by-reference arguments come back in the answer by name. Record-number sets pass as
// blocks (arrays of bytes, or text one byte a character) or set files; the set Filter hands out
// (BloomScript) is read-only and goes back to RecordBloom, QueryEx2 and QueryEx3 as a copy.
class qSrvScript final : public ScriptObject {
public:
    explicit qSrvScript(std::shared_ptr<qSrv> server) : server_(std::move(server)) {}

    // The server a script passed; null when none.
    static std::shared_ptr<qSrv> From(const ScriptCall& call, qsizetype i);

    QString ClassName() const override { return QStringLiteral("qSrv"); }
    const void* Identity() const override { return server_.get(); }
    bool Invoke(ScriptCall& call) override;
    const std::shared_ptr<qSrv>& Target() const { return server_; }

private:
    std::shared_ptr<qSrv> server_;
};
