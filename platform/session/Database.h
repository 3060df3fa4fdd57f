#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/ButtonDef.h"
#include "platform/session/FilterDef.h"
#include "platform/session/IndexDef.h"
#include "platform/session/MenuDef.h"
#include "platform/session/PageDef.h"
#include "platform/session/QueryForm.h"
#include "platform/session/SortDef.h"
#include "platform/session/StemDef.h"
#include "platform/session/TableDef.h"
#include "platform/session/TextTable.h"
#include "platform/session/TranslationTable.h"
#include "platform/session/WebClientDef.h"

namespace KxRtxOle {
class SortTable;
}

namespace KxRegSvr {

using SortTables = KxRtxOle::Collection<std::shared_ptr<KxRtxOle::SortTable>>;

// A catalogue database of the configuration, keyed by Name in `Registry::Databases`. Every
// collection is keyed by the definitions' names, compared without case.
class Database final {
public:
    QString Name;
    // The title in the registry's first language; `Titles` has it by language when the registry
    // gives one per language (a single text stands for every language).
    QString Title;
    Captions Titles;
    qint32 Version = 800;  // below 799: old file layouts (16-bit key lengths, old records)
    bool Remote = false;   // served by the remote retrieval server (when the registry has one)
    // Folder of the catalogue files, absolute and ending with "/".
    QString Folder;
    QString FilePrefix;
    bool RecordsCompressed = false;
    bool RecordsTransformed = false;
    QString LocalRoot;  // local root that stands for the remote files
    QString RemoteUrl;  // base URL of the remote copies
    QString HelpFile;
    qint32 HelpMode = 0;   // 1 = every help command opens the help file
    qint32 LoanFlags = 0;  // bit 0x20: these flags apply instead of the profile's
    QString LoanServer;    // ProgID ";" path; "" = no loans
    qint32 PrinterMaxItems = 0;
    qint32 PrinterMaxRecs = 0;
    qint32 FileMaxItems = 0;
    qint32 FileMaxRecs = 0;
    TextTable Texts;  // the database's own texts ("BRWOCCS", "BRWPANEL", "RECPANEL" …)

    BrowseDefs Browses;
    TableDefs Tables;
    IndexDefs Indexes;
    IndexDefs Files;  // the same index definitions, as the file list
    KxRegSvr::SortTables SortTables;
    KxRegSvr::SortDefs SortDefs;
    FilterDefs Filters;
    KxRegSvr::TranslationTables TranslationTables;
    KxRegSvr::QueryForms QueryForms;
    StemDefs Stems;
    PageDefs Pages;
    MenuDefs Menus;
    ButtonDefs Buttons;     // keyed by Key
    TextTable SetOpsNames;  // the set-operation names a browse may name
    WebClientDefs WebClients;
};

using Databases = KxRtxOle::Collection<std::shared_ptr<Database>>;

}  // namespace KxRegSvr
