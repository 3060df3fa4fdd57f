#pragma once

#include <memory>

#include "platform/browser/ScriptObject.h"

class qlcBrowse;

// A browse list as page scripts hold it (from qSrv.WebBrowseOpen). The file names and handles
// of the list are read-only to scripts.
class qlcBrowseScript final : public ScriptObject {
public:
    explicit qlcBrowseScript(std::shared_ptr<qlcBrowse> browse) : browse_(std::move(browse)) {}

    // The browse a script passed, or null when the argument is none or another class.
    static qlcBrowse* From(const ScriptCall& call, qsizetype i);
    // A script object for `browse`; null for none.
    static ScriptObjectRef Wrap(std::shared_ptr<qlcBrowse> browse);

    QString ClassName() const override { return QStringLiteral("qlcBrowse"); }
    const void* Identity() const override { return browse_.get(); }
    bool Invoke(ScriptCall& call) override;
    qlcBrowse& Target() { return *browse_; }

private:
    std::shared_ptr<qlcBrowse> browse_;
};
