#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/LanguageFile.h"
#include "platform/session/QueryField.h"
#include "platform/session/ViewDef.h"

namespace KxRegSvr {

// A query form, keyed by Name in `Database::QueryForms`.
class QueryForm final : public ViewDef {
public:
    QString BrowseName;  // the index over which its hits are listed
    QueryFields Fields;
    LanguageFiles HtmlFiles;
    LanguageFiles ResultFiles;
    bool ResultPageOnly = false;
    QString Tips;  // tips page name

    // The views' name for BrowseName.
    const QString& Browse() const { return BrowseName; }
};

using QueryForms = KxRtxOle::Collection<std::shared_ptr<QueryForm>>;

}  // namespace KxRegSvr
