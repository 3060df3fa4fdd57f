#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"

class qlcRecord;
struct qlcContext;

namespace Components {
class Factory;
}

// Record presentation's display formats: the choice of a record set's format and the format
// servers that the formats name.
namespace qlcModule {

// The format plug-ins created during a session, keyed by ProgID; clearing the collection
// releases them (the session's end does).
using FormatServerList = KxRtxOle::Collection<std::shared_ptr<QObject>>;

// Sets Record.Format to `RecFormat` of the table definition named by Record.Name in database
// `DbName`; a `RecFormat` of 0 first receives the first format, in the definition's order, that
// is a default and has every bit of `OutputType` (error 20024 "No default format." when none
// has). The format's server, unless it is "THIS" or already in `FormatServers`, is created by
// its ProgID through `factory` (none: the program's factory) and added under it. True on
// failure, recorded under "qlcModule.RecordFormatSet:<step>".
[[nodiscard]] bool RecordFormatSet(const qlcContext& Context, FormatServerList& FormatServers,
                                   Components::Factory* factory, qlcRecord& Record,
                                   qint32& RecFormat, qint32 OutputType, const QString& DbName);

// Installs RecordFormatSet over `FormatServers` and `factory` as the format chooser of
// `Context`, through which opening a record set chooses its format. The collection must
// outlive the context.
void InstallRecordFormatSet(qlcContext& Context, FormatServerList& FormatServers,
                            Components::Factory* factory = nullptr);

}  // namespace qlcModule
