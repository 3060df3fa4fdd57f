#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/LanguageFile.h"
#include "platform/session/ViewDef.h"

namespace KxRegSvr {

// A menu page, keyed by Name in `Database::Menus`.
class MenuDef final : public ViewDef {
public:
    LanguageFiles HtmlFiles;
    QString Tips;
};

using MenuDefs = KxRtxOle::Collection<std::shared_ptr<MenuDef>>;

}  // namespace KxRegSvr
