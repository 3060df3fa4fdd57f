#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"

namespace Components {
class Factory;
}

namespace qlcModule {

// The format plug-ins created during a session, keyed by ProgID; clearing the collection
// releases them (the session's end does).
using FormatServerList = KxRtxOle::Collection<std::shared_ptr<QObject>>;

}  // namespace qlcModule

// What the record page writer needs of the program beside the record set's own context: the
// session's format servers, the pages' text size and the activity log.
struct PresentContext final {
    qlcModule::FormatServerList* FormatServers = nullptr;  // not owned; none: no server formats
    Components::Factory* Factory = nullptr;  // not owned; none: Components::Factory::Instance()
    // The program's point size of the pages' text, read at each page (the zoom commands change
    // it); not owned. None: 10 points.
    const float* HtmlFontSize = nullptr;
    float FontSize() const { return HtmlFontSize != nullptr ? *HtmlFontSize : 10.0F; }
    QString ActivityLogFile;  // path of the open activity log, "" when none
};
