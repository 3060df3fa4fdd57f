#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/LanguageFile.h"
#include "platform/session/ViewDef.h"

namespace KxRegSvr {

// A help, tips or product-information page, keyed by Name in `Database::Pages`.
class PageDef final : public ViewDef {
public:
    LanguageFiles HtmlFiles;
    QString Tips;
};

using PageDefs = KxRtxOle::Collection<std::shared_ptr<PageDef>>;

}  // namespace KxRegSvr
