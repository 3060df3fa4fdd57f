#pragma once

#include <memory>

#include "platform/browser/ScriptObject.h"

class qSrv;

// The record numbers of the query server's current record set as page scripts see them
// (qSrv.Filter): read where they stand, never changed from a page, since the server keeps them
// in step with its record set. A script passes the object back to RecordBloom, QueryEx2 or
// QueryEx3.
class BloomScript final : public ScriptObject {
public:
    explicit BloomScript(std::shared_ptr<qSrv> server) : server_(std::move(server)) {}

    // The server whose numbers a script passed; null when the argument is no such object.
    static std::shared_ptr<qSrv> From(const ScriptCall& call, qsizetype i);

    QString ClassName() const override { return QStringLiteral("Bloom"); }
    const void* Identity() const override;
    bool Invoke(ScriptCall& call) override;

private:
    std::shared_ptr<qSrv> server_;
};
