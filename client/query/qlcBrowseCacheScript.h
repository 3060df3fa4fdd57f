#pragma once

#include <memory>

#include "client/database/qlcBrowseCache.h"
#include "platform/browser/ScriptObject.h"

// A browse row cache that a page script made: rows added and read back, and handed to a list's
// LoadKey, which asks the retrieval server for all its rows at once.
class qlcBrowseCacheScript final : public ScriptObject {
public:
    // The cache a script passed as argument `i`, or null when the argument is another class.
    static qlcBrowseCache* From(const ScriptCall& call, qsizetype i);

    QString ClassName() const override { return QStringLiteral("qlcBrowseCache"); }
    bool Invoke(ScriptCall& call) override;
    qlcBrowseCache& Target() { return cache_; }

private:
    qlcBrowseCache cache_;
};
