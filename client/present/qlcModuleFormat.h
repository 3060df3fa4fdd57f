#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "client/present/PresentContext.h"

class qlcRecord;
struct qlcContext;

namespace Components {
class Factory;
}
namespace KxRegSvr {
class Format;
class Registry;
class TableDef;
}  // namespace KxRegSvr

// Record presentation's display formats: the choice of a record set's format and the format
// servers that the formats name.
namespace qlcModule {

// Sets Record.Format to `RecFormat` of the table definition named by Record.Name in database
// `DbName`; a `RecFormat` of 0 first receives the first format, in the definition's order, that
// is a default and has every bit of `OutputType` (error 20024 "No default format." when none
// has). The format's server, unless it is "THIS" or already in `FormatServers`, is created by
// its ProgID through `factory` (none: the program's factory) and added under it. True on
// failure, recorded under "qlcModule.RecordFormatSet:<step>": 30 or 50 the database (current
// or named), 70 the table, 190 no default format, 230 no such format, 300 the server cannot be
// created, 310 it cannot be kept.
[[nodiscard]] bool RecordFormatSet(const qlcContext& Context, FormatServerList& FormatServers,
                                   Components::Factory* factory, qlcRecord& Record,
                                   qint32& RecFormat, qint32 OutputType, const QString& DbName);

// Installs RecordFormatSet over `FormatServers` and `factory` as the format chooser of
// `Context`, through which opening a record set chooses its format. The collection must
// outlive the context.
void InstallRecordFormatSet(qlcContext& Context, FormatServerList& FormatServers,
                            Components::Factory* factory = nullptr);

// Format `RecFormat` of the table definition `TableName` in database `DbName` ("" = the current
// one); true (recorded under `source`) when the session, database, table or format is missing.
[[nodiscard]] bool FormatFind(const qlcContext& Context, const QString& source,
                              const QString& TableName, qint32 RecFormat, const QString& DbName,
                              KxRegSvr::TableDef*& Table, KxRegSvr::Format*& Fmt);

// Splits the format's server text into `ServerName` (the resolved ProgID; "" for "THIS" or no
// server) and `Params`. Unless `ServerOnly` is set with no server named, also packs the record
// into `Buffer` (fields with field flag 4 left out) and sets the "@" parameters of the page
// `Flags`: "@EXPHTMLFMT=" and "@EXPVIDEO=" for an HTML page, "@EXPTEXTFMT=" for text output
// (0x4000), "@EXPNOOWN=" (0x8000), "@FONTSIZE=" and "@LOGFILE=". True on failure (recorded).
[[nodiscard]] bool RecordServerPrepare(const PresentContext& Present, qlcRecord& Rec,
                                       const KxRegSvr::Format& Fmt, qint32 Flags,
                                       QStringList& Params, QByteArray& Buffer, QString& ServerName,
                                       bool ServerOnly);

// Hands the packed record in `Buffer` to the server `ServerName` of Present.FormatServers and
// puts its text in `Buffer`. True on failure: no such server, or the server's failure result,
// whose own last error is shown and recorded.
[[nodiscard]] bool RecordServerCall(const PresentContext& Present, KxRegSvr::Registry* Session,
                                    const QString& ServerName, const QStringList& Params,
                                    QByteArray& Buffer);

}  // namespace qlcModule
