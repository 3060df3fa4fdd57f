#pragma once

#include <memory>

#include "client/database/qlcBrowseCache.h"
#include "platform/browser/ScriptObject.h"

// A browse row cache that a page script made: rows added and read back.
class qlcBrowseCacheScript final : public ScriptObject {
public:
    QString ClassName() const override { return QStringLiteral("qlcBrowseCache"); }
    bool Invoke(ScriptCall& call) override;
    qlcBrowseCache& Target() { return cache_; }

private:
    qlcBrowseCache cache_;
};
