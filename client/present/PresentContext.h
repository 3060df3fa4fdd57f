#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/rtx/Collection.h"

class qlcRecord;

namespace Components {
class Factory;
}

namespace qlcModule {

// The format plug-ins created during a session, keyed by ProgID; clearing the collection
// releases them (the session's end does).
using FormatServerList = KxRtxOle::Collection<std::shared_ptr<QObject>>;

// Writes the current record in the banner layout into the open page `FileNo` (fields may move
// to the second page `LoanFileNo`, 0 = none); true on failure (recorded).
using BannerWriter =
    std::function<bool(qlcRecord& Record, qint32 FileNo, qint32 Flags, qint32 RecFormat,
                       const QString& DbName, qint32 LoanFileNo)>;

}  // namespace qlcModule

// What the record page writer needs of the program beside the record set's own context: the
// session's format servers, the pages' text size, the activity log and the banner layout.
struct PresentContext final {
    qlcModule::FormatServerList* FormatServers = nullptr;  // not owned; none: no server formats
    Components::Factory* Factory = nullptr;  // not owned; none: Components::Factory::Instance()
    float HtmlFontSize = 0;                  // point size of the pages' text
    QString ActivityLogFile;                 // path of the open activity log, "" when none
    // None: formats in the banner layout cannot be written.
    qlcModule::BannerWriter RecordShowBanner;
};
