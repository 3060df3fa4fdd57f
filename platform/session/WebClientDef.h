#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/ViewDef.h"

namespace KxRegSvr {

// A web-client definition, in `Database::WebClients` by position (and by Name).
class WebClientDef final : public ViewDef {
public:
    qint32 Flags = 0;  // bit 2: pages open in the stand-alone browser
    bool AddressBar = false;
    double FontSize = -1;  // below 0 = the default size
    bool StatusBar = false;
    // The protocols an address typed into the address bar may use, in order; none allows all.
    QStringList Protocols;
};

using WebClientDefs = KxRtxOle::Collection<std::shared_ptr<WebClientDef>>;

}  // namespace KxRegSvr
