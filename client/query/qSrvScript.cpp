/*
 * Makes the query server callable from a page's script. A table maps each member name to an
 * argument pattern and a small adapter, which reads the arguments from the call, runs the qSrv
 * member, stores its answer in c.Result and sends changed arguments back by name through Out.
 * Invoke wraps the server for one call and lets the table find and run the entry. A BadArg of 0 or
 * more marks an unusable argument, and adapters that test it return without calling the server.
 * From goes the other way and turns a script argument back into its server.
 */
#include "client/query/qSrvScript.h"

#include <optional>

#include "client/database/qlcBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/query/BloomScript.h"
#include "client/query/qRegistryScript.h"
#include "client/query/qSrv.h"
#include "client/query/qlcBrowseScript.h"
#include "client/query/qlcRecordScript.h"
#include "platform/browser/ScriptMembers.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityCodec.h"

namespace {

// What a member gets besides the call: the server, and the reference the page's objects keep.
struct Server final {
    qSrv& srv;
    // Refers to the shared pointer held by the qSrvScript that runs the call, so a Server is good
    // only for that call. An object that may outlive it, such as the one Filter makes, is built
    // from this pointer.
    const std::shared_ptr<qSrv>& ref;
};

using SrvMembers = ScriptMembers<Server>;

// A block argument as the server takes it: an array of bytes stays one, anything else is text.
QVariant Block(ScriptCall& c, qsizetype i) {
    if (c.Missing(i))
        return {};
    if (c.Arg(i).typeId() == QMetaType::QVariantList)
        return c.Bytes(i);
    return c.Text(i);
}

void Out(ScriptCall& c, const char* name, const QVariant& value) {
    c.Out.insert(QLatin1String(name), value);
}

// The longest text a field, key or set argument may bring: a set's text form of the largest
// catalogue stays well below it, and nothing a page sends is held twice past it.
constexpr qsizetype kMaxTextArg = qsizetype(1) << 20;

// A text argument within kMaxTextArg; a longer one is a bad argument.
QString Bounded(ScriptCall& c, qsizetype i) {
    QString text = c.Text(i);
    // The limit is 1 << 20, that is 1048576 UTF-16 units: a text of exactly that length passes,
    // one unit more sets BadArg. The empty string returned then looks like a real argument, so
    // callers must test BadArg before they use it.
    if (text.size() > kMaxTextArg) {
        c.BadArg = static_cast<qint32>(i);
        return {};
    }
    return text;
}

// An optional whole-number argument: missing stays missing, anything else must be a number.
QVariant Number(ScriptCall& c, qsizetype i) {
    return c.Missing(i) ? QVariant() : QVariant(c.Long(i));
}

// The field members of the current record and the key and set helpers.
void FieldValueMember(qSrv& srv, ScriptCall& c) {
    // Argument 0 only receives the value and is not read, so reading starts at 1. A missing
    // argument reaches FieldValue as an invalid QVariant, not as 0 or empty text.
    QVariant value;
    const QVariant name = c.Missing(3) ? QVariant() : QVariant(Bounded(c, 3));
    const QVariant ordinal = Number(c, 1), tag = Number(c, 2), alias = Number(c, 4),
                   occNum = Number(c, 5), flags = Number(c, 6), startWith = Number(c, 7),
                   endWith = Number(c, 8);
    // Tested once, after all the arguments are read, so the server is not called when one of them
    // was bad.
    if (c.BadArg >= 0)
        return;
    c.Result = srv.FieldValue(value, ordinal, tag, name, alias, occNum, flags, startWith, endWith);
    Out(c, "FValue", value);
}

void RecordExportMember(qSrv& srv, ScriptCall& c) {
    const qint32 flags = c.Long(0);
    QString fileName = c.Text(1);
    const qint32 format = c.Long(2);
    const QString dbName = c.Text(3);
    if (c.BadArg >= 0)
        return;
    // A missing name goes to the server as null, while a given but empty one goes as an empty
    // string. FileName is sent back only when the argument was given.
    QString* fileArg = c.Missing(1) ? nullptr : &fileName;
    QByteArray page;
    // Goes by the number of arguments and not by Missing, so a fifth argument asks for the page
    // whatever it holds.
    QByteArray* pageArg = c.Count() > 4 ? &page : nullptr;
    c.Result = srv.RecordExport(flags, fileArg, format, dbName, pageArg);
    if (fileArg != nullptr)
        Out(c, "FileName", fileName);
    // The bytes are decoded as Windows-1252 to become text for the page.
    if (pageArg != nullptr)
        Out(c, "RetBuffer", KxRtxOle::Utility::FromCp1252(page));
}

// Browse, table and sort tables go in as pointers to local copies, which are sent back whatever
// KeySort answers. Only the key and the sort tables are held to the length limit.
void KeySortMember(qSrv& srv, ScriptCall& c) {
    const QString key = Bounded(c, 0);
    const QString database = c.Text(1);
    QString browse = c.Text(2);
    QString table = c.Text(3);
    QString sortTables = Bounded(c, 4);
    if (c.BadArg >= 0)
        return;
    c.Result = srv.KeySort(key, database, &browse, &table, &sortTables);
    Out(c, "BrowseName", browse);
    Out(c, "TableName", table);
    Out(c, "SortTables", sortTables);
}

// The browse cursors: the Web form takes the browse first, the plain form nothing.
SrvMembers::Member BrowseMove(bool (qSrv::*web)(qlcBrowse*)) {
    // Captures only the member pointer; server and browse come from the call, so one entry serves
    // all servers. It fits any qSrv member of this signature, which is why the BOF, EOF and close
    // entries use it too.
    return {"o", [web](Server& s, ScriptCall& c) {
                c.Result = (s.srv.*web)(qlcBrowseScript::From(c, 0));
            }};
}
SrvMembers::Member Plain(bool (qSrv::*plain)()) {
    return {"", [plain](Server& s, ScriptCall& c) { c.Result = (s.srv.*plain)(); }};
}
SrvMembers::Member PlainLong(qint32 (qSrv::*plain)()) {
    // Same as Plain, for members that answer a number; only the type of the pointer differs.
    return {"", [plain](Server& s, ScriptCall& c) { c.Result = (s.srv.*plain)(); }};
}

// WebBrowseKeyRead and its plain forms: `first` is where Flags stands.
void KeyRead(Server& s, ScriptCall& c, qlcBrowse* brw, qsizetype first, bool web, bool ex) {
    // Arguments are counted from `first`: Flags, KeyValue, Occs, Tids, AbsPos. With first = 1 the
    // browse is argument 0 and the key argument 2; the plain forms start at 0, which puts the key
    // at 1.
    QString key = c.Text(first + 1);
    qint32 occs = c.Long(first + 2);
    QVariant tids = Block(c, first + 3);
    QVariant absPos = c.Arg(first + 4);
    // A missing Tids or AbsPos is passed as null and not sent back. BrowseKeyRead takes no AbsPos
    // at all, hence the test of `ex` below.
    QVariant* tidsArg = c.Missing(first + 3) ? nullptr : &tids;
    QVariant* absArg = (ex && !c.Missing(first + 4)) ? &absPos : nullptr;
    const qint32 flags = c.Long(first);
    qint32 result = 0;
    // `web` is tested first: WebBrowseKeyRead arrives with `ex` set as well, which only lets
    // AbsPos through.
    if (web)
        result = s.srv.WebBrowseKeyRead(brw, flags, key, occs, tidsArg, absArg);
    else if (ex)
        result = s.srv.BrowseKeyReadEx(flags, key, occs, tidsArg, absArg);
    else
        result = s.srv.BrowseKeyRead(flags, key, occs, tidsArg);
    c.Result = result;
    Out(c, "KeyValue", key);
    Out(c, "Occs", occs);
    if (tidsArg != nullptr)
        Out(c, "Tids", tids);
    if (absArg != nullptr)
        Out(c, "AbsPos", absPos);
}

// A record-number set argument: missing, or the numbers a server's Filter handed out (a copy,
// which the member may change). False with BadArg when it is anything else.
bool NumbersArg(ScriptCall& c, qsizetype i, std::optional<KxRtxOle::Bloom>& out) {
    // True with `out` still empty: a missing set is allowed here, and a caller that needs one must
    // test for it first, as RecordBloom does.
    if (c.Missing(i))
        return true;
    const std::shared_ptr<qSrv> owner = BloomScript::From(c, i);
    if (!owner) {
        c.BadArg = static_cast<qint32>(i);
        return false;
    }
    out = owner->Filter();
    return true;
}

void QueryMember(Server& s, ScriptCall& c, int form) {
    const QString table = c.Text(0);
    const QString expr = c.Text(1);
    const QString database = c.Text(2);
    QString bloomFile = c.Text(3);
    QString* bloomArg = c.Missing(3) ? nullptr : &bloomFile;
    const qint32 flags = c.Long(4);
    std::optional<KxRtxOle::Bloom> filter;
    if (form >= 2 && !NumbersArg(c, 5, filter))
        return;
    // Points into the local optional, so when QueryEx3 loads a file over its Filter only this copy
    // changes, not the set of the server it came from.
    KxRtxOle::Bloom* filterArg = filter ? &*filter : nullptr;
    qint32 hits = -1;
    switch (form) {
        case 3:
            hits = s.srv.QueryEx3(table, expr, database, bloomArg, flags, filterArg, c.Text(6));
            break;
        case 2:
            hits = s.srv.QueryEx2(table, expr, database, bloomArg, flags, filterArg);
            break;
        default:
            hits = s.srv.QueryEx(table, expr, database, bloomArg, flags);
            break;
    }
    c.Result = hits;
    // Sent back because the server may have chosen a temporary name where the page gave an empty
    // one.
    if (bloomArg != nullptr)
        Out(c, "BloomFile", bloomFile);
}

void RecordSetMember(Server& s, ScriptCall& c, int form) {
    QString brwName = c.Text(0);
    bool failed = true;
    switch (form) {
        case 2: {
            const QVariant tids = Block(c, 5);
            failed = s.srv.OpenRecordSetExEx(brwName, c.Text(1), c.Text(2), c.Text(3), c.Long(4),
                                             c.Missing(5) ? nullptr : &tids);
            break;
        }
        case 1:
            // A missing Tids becomes a single space, which the server reads as no restriction of
            // the keys.
            failed = s.srv.OpenRecordSetEx(brwName, c.Text(1), c.Text(2), c.Text(3), c.Long(4),
                                           c.Text(5, QStringLiteral(" ")));
            break;
        default:
            failed = s.srv.OpenRecordSet(brwName, c.Text(1), c.Text(2), c.Text(3), c.Long(4));
            break;
    }
    c.Result = failed;
    // Sent back because the server may fill in an empty browse name.
    Out(c, "BrwName", brwName);
}

const SrvMembers& ServerMembers() {
    // Built on the first call and then shared by all servers, so an entry must not keep anything
    // of one call. The text after a name gives the arguments in order: the adapters read o as an
    // object, s as text, n as a whole number, b as a truth value and y as a block, while v is a
    // raw value or one that is only sent back. When an entry's arguments change, its pattern and
    // the indexes in its adapter must change together.
    static const SrvMembers members{
        {"Filter", "",
         [](Server& s, ScriptCall& c) {
             // The object keeps the server and not a copy of the numbers. NumbersArg reads the set
             // from that server later, so a page that passes the object on gets the numbers of
             // that moment.
             c.Result = QVariant::fromValue(ScriptObjectRef(std::make_shared<BloomScript>(s.ref)));
         }},
        {"ShutDown", Plain(&qSrv::ShutDown)},
        {"WebBrowseRecordOpen", "on",
         [](Server& s, ScriptCall& c) {
             c.Result = QVariant::fromValue(qlcRecordScript::Wrap(
                 s.srv.WebBrowseRecordOpen(qlcBrowseScript::From(c, 0), c.Long(1)),
                 s.srv.SetFiles()));
         }},
        {"BrowseRecordOpen", "n",
         [](Server& s, ScriptCall& c) { c.Result = s.srv.BrowseRecordOpen(c.Long(0)); }},
        {"RecordBloom", "os",
         [](Server& s, ScriptCall& c) {
             std::optional<KxRtxOle::Bloom> numbers;
             // Refused here because NumbersArg accepts a missing argument and leaves `numbers`
             // empty, while *numbers below needs a value.
             if (c.Missing(0)) {
                 c.BadArg = 0;
                 return;
             }
             if (NumbersArg(c, 0, numbers))
                 c.Result = s.srv.RecordBloom(*numbers, c.Text(1));
         }},
        {"RecordBloom2", "ss",
         [](Server& s, ScriptCall& c) { c.Result = s.srv.RecordBloom2(c.Text(0), c.Text(1)); }},
        {"FuzzyQuery", "ssynsn",
         [](Server& s, ScriptCall& c) {
             QByteArray result = c.Bytes(2);
             qint32 topMost = c.Long(3);
             c.Result =
                 s.srv.FuzzyQuery(c.Text(0), c.Text(1), result, &topMost, c.Text(4), c.Long(5));
             Out(c, "Result", result);
             Out(c, "TopMost", topMost);
         }},
        {"WebBrowseGoto", "on",
         [](Server& s, ScriptCall& c) {
             c.Result = s.srv.WebBrowseGoto(qlcBrowseScript::From(c, 0), c.Long(1));
         }},
        {"BrowseGoto", "n",
         [](Server& s, ScriptCall& c) { c.Result = s.srv.BrowseGoto(c.Long(0)); }},
        {"OpenRecordSetExEx", "ssssny", [](Server& s, ScriptCall& c) { RecordSetMember(s, c, 2); }},
        {"OpenRecordSetEx", "ssssns", [](Server& s, ScriptCall& c) { RecordSetMember(s, c, 1); }},
        {"OpenRecordSet", "ssssn", [](Server& s, ScriptCall& c) { RecordSetMember(s, c, 0); }},
        {"Chain", "sssssn",
         [](Server& s, ScriptCall& c) {
             // BloomFile and Flags work both ways: the server gets the local copies, and the page
             // gets their values after the call.
             QString bloomFile = c.Text(2);
             qint32 flags = c.Long(5);
             c.Result = s.srv.Chain(c.Text(0), c.Text(1), bloomFile, c.Text(3), c.Text(4), &flags);
             Out(c, "BloomFile", bloomFile);
             Out(c, "Flags", flags);
         }},
        {"Registry", "",
         [](Server& s, ScriptCall& c) {
             KxRegSvr::Registry* registry = s.srv.Registry();
             // Without a session there is no registry to wrap, and c.Result is left as it is.
             if (registry != nullptr)
                 c.Result = QVariant::fromValue(
                     ScriptObjectRef(std::make_shared<qRegistryScript>(*registry)));
         }},
        {"WebBrowseMovePrevious", BrowseMove(&qSrv::WebBrowseMovePrevious)},
        {"BrowseMovePrevious", Plain(&qSrv::BrowseMovePrevious)},
        {"WebBrowseMoveNext", BrowseMove(&qSrv::WebBrowseMoveNext)},
        {"BrowseMoveNext", Plain(&qSrv::BrowseMoveNext)},
        {"WebBrowseMoveLast", BrowseMove(&qSrv::WebBrowseMoveLast)},
        {"BrowseMoveLast", Plain(&qSrv::BrowseMoveLast)},
        {"WebBrowseMoveTo", "on",
         [](Server& s, ScriptCall& c) {
             c.Result = s.srv.WebBrowseMoveTo(qlcBrowseScript::From(c, 0), c.Long(1));
         }},
        {"BrowseMoveTo", "n",
         [](Server& s, ScriptCall& c) { c.Result = s.srv.BrowseMoveTo(c.Long(0)); }},
        {"WebBrowseMoveFirst", BrowseMove(&qSrv::WebBrowseMoveFirst)},
        {"BrowseMoveFirst", Plain(&qSrv::BrowseMoveFirst)},
        {"WebBrowseAbsolutePosition", "o",
         [](Server& s, ScriptCall& c) {
             c.Result = s.srv.WebBrowseAbsolutePosition(qlcBrowseScript::From(c, 0));
         }},
        {"BrowseAbsolutePosition", PlainLong(&qSrv::BrowseAbsolutePosition)},
        {"WebBrowseCount", "o",
         [](Server& s, ScriptCall& c) {
             c.Result = s.srv.WebBrowseCount(qlcBrowseScript::From(c, 0));
         }},
        {"BrowseCount", PlainLong(&qSrv::BrowseCount)},
        {"WebBrowseLinkedTable", "osn",
         [](Server& s, ScriptCall& c) {
             QString table = c.Text(1);
             qint32 linkType = c.Long(2);
             c.Result = s.srv.WebBrowseLinkedTable(qlcBrowseScript::From(c, 0), table, linkType);
             Out(c, "TableName", table);
             Out(c, "LinkType", linkType);
         }},
        {"BrowseLinkedTable", "sn",
         [](Server& s, ScriptCall& c) {
             QString table = c.Text(0);
             qint32 linkType = c.Long(1);
             c.Result = s.srv.BrowseLinkedTable(table, linkType);
             Out(c, "TableName", table);
             Out(c, "LinkType", linkType);
         }},
        {"WebBrowseKeyRead", "onsnyv",
         [](Server& s, ScriptCall& c) {
             KeyRead(s, c, qlcBrowseScript::From(c, 0), 1, true, true);
         }},
        {"BrowseKeyReadEx", "nsnyv",
         [](Server& s, ScriptCall& c) { KeyRead(s, c, nullptr, 0, false, true); }},
        {"BrowseKeyRead", "nsny",
         [](Server& s, ScriptCall& c) { KeyRead(s, c, nullptr, 0, false, false); }},
        {"WebBrowseSeek", "osbb",
         [](Server& s, ScriptCall& c) {
             // The key is handed over in a local string and sent back as KeyVal, whether or not
             // the seek succeeded.
             QString key = c.Text(1);
             c.Result = s.srv.WebBrowseSeek(qlcBrowseScript::From(c, 0), key, c.Bool(2), c.Bool(3));
             Out(c, "KeyVal", key);
         }},
        {"BrowseSeekEx", "sbb",
         [](Server& s, ScriptCall& c) {
             QString key = c.Text(0);
             c.Result = s.srv.BrowseSeekEx(key, c.Bool(1), c.Bool(2));
             Out(c, "KeyVal", key);
         }},
        {"BrowseSeek", "sn",
         [](Server& s, ScriptCall& c) {
             QString key = c.Text(0);
             c.Result = s.srv.BrowseSeek(key, c.Long(1));
             Out(c, "KeyVal", key);
         }},
        {"WebBrowseNavigate", "oyn",
         [](Server& s, ScriptCall& c) {
             c.Result =
                 s.srv.WebBrowseNavigate(qlcBrowseScript::From(c, 0), Block(c, 1), c.Long(2));
         }},
        {"BrowseNavigateEx", "yn",
         [](Server& s, ScriptCall& c) {
             c.Result = s.srv.BrowseNavigateEx(Block(c, 0), c.Long(1));
         }},
        {"BrowseNavigate", "sn",
         [](Server& s, ScriptCall& c) { c.Result = s.srv.BrowseNavigate(c.Text(0), c.Long(1)); }},
        {"WebBrowseOpen", "snv",
         [](Server& s, ScriptCall& c) {
             qint32 flags = c.Long(1);
             // A missing filter goes to the server as null, which keeps it apart from one that is
             // given but empty.
             const QVariant filter = c.Arg(2);
             c.Result = QVariant::fromValue(qlcBrowseScript::Wrap(
                 s.srv.WebBrowseOpen(c.Text(0), &flags, c.Missing(2) ? nullptr : &filter)));
             Out(c, "Flags", flags);
         }},
        {"Browse", "snv",
         [](Server& s, ScriptCall& c) {
             qint32 flags = c.Long(1);
             const QVariant filter = c.Arg(2);
             c.Result = s.srv.Browse(c.Text(0), &flags, c.Missing(2) ? nullptr : &filter);
             Out(c, "Flags", flags);
         }},
        {"LastError", "",
         [](Server& s, ScriptCall& c) {
             QVariant number, source, description, helpFile, helpContext, dllError;
             // Sets no result of its own: the six parts of the error come back by name only.
             s.srv.LastError(&number, &source, &description, &helpFile, &helpContext, &dllError);
             Out(c, "Number", number);
             Out(c, "Source", source);
             Out(c, "Description", description);
             Out(c, "HelpFile", helpFile);
             Out(c, "HelpContext", helpContext);
             Out(c, "LastDLLError", dllError);
         }},
        {"QueryEx3", "ssssnvs", [](Server& s, ScriptCall& c) { QueryMember(s, c, 3); }},
        {"QueryEx2", "ssssnv", [](Server& s, ScriptCall& c) { QueryMember(s, c, 2); }},
        {"QueryEx", "ssssn", [](Server& s, ScriptCall& c) { QueryMember(s, c, 1); }},
        {"Query", "ss",
         [](Server& s, ScriptCall& c) { c.Result = s.srv.Query(c.Text(0), c.Text(1)); }},
        {"OpenDatabaseExEx", "", [](Server&, ScriptCall& c) { c.Result = false; }},
        {"OpenDatabaseEx", "", [](Server&, ScriptCall& c) { c.Result = false; }},
        {"OpenDatabase", "", [](Server&, ScriptCall& c) { c.Result = false; }},
        {"CloseDatabase", Plain(&qSrv::CloseDatabase)},
        {"WebBrowseClose", BrowseMove(&qSrv::WebBrowseClose)},
        {"CloseBrowse", Plain(&qSrv::CloseBrowse)},
        {"CloseQuery", Plain(&qSrv::CloseQuery)},
        {"TidsCount", PlainLong(&qSrv::TidsCount)},
        {"RecordCount", PlainLong(&qSrv::RecordCount)},
        {"WbBrowseBOF", BrowseMove(&qSrv::WbBrowseBOF)},
        {"BrowseBOF", Plain(&qSrv::BrowseBOF)},
        {"BOF", "", [](Server& s, ScriptCall& c) { c.Result = s.srv.BOF(); }},
        {"WebBrowseEOF", BrowseMove(&qSrv::WebBrowseEOF)},
        {"BrowseEOF", Plain(&qSrv::BrowseEOF)},
        {"EOF", "", [](Server& s, ScriptCall& c) { c.Result = s.srv.EOF_(); }},
        {"MovePrevious", Plain(&qSrv::MovePrevious)},
        {"MoveTo", "n", [](Server& s, ScriptCall& c) { c.Result = s.srv.MoveTo(c.Long(0)); }},
        {"MoveNext", Plain(&qSrv::MoveNext)},
        {"AbsolutePosition", "",
         [](Server& s, ScriptCall& c) { c.Result = s.srv.AbsolutePosition(); }},
        {"MoveLast", Plain(&qSrv::MoveLast)},
        {"WebMoveFirst", "o",
         [](Server& s, ScriptCall& c) {
             c.Result = s.srv.WebMoveFirst(qlcRecordScript::From(c, 0));
         }},
        {"MoveFirst", Plain(&qSrv::MoveFirst)},
        {"RecordBuffer", "", [](Server& s, ScriptCall& c) { c.Result = s.srv.RecordBuffer(); }},
        {"FieldsCount", PlainLong(&qSrv::FieldsCount)},
        {"FieldValue", "vnnsnnnnn", [](Server& s, ScriptCall& c) { FieldValueMember(s.srv, c); }},
        {"OwnFields", "vs",
         [](Server& s, ScriptCall& c) {
             // Argument 0 is only for the answer, which is sent back as buff. A missing filter
             // stays an invalid QVariant; a given one is held to the length limit.
             const QVariant filter = c.Missing(1) ? QVariant() : QVariant(Bounded(c, 1));
             if (c.BadArg >= 0)
                 return;
             QString copies;
             c.Result = s.srv.OwnFields(copies, filter);
             Out(c, "buff", copies);
         }},
        {"RecordFormatSet", "nns",
         [](Server& s, ScriptCall& c) {
             const qint32 format = c.Long(0);
             // The output type falls back to 1 when the page leaves it out. RecordFormatSet runs
             // only if both numbers were good, so a bad argument does not reach the server.
             const qint32 outputType = c.Long(1, 1);
             if (c.BadArg < 0)
                 c.Result = s.srv.RecordFormatSet(format, outputType, c.Text(2));
         }},
        {"RecordExport", "nsnsv", [](Server& s, ScriptCall& c) { RecordExportMember(s.srv, c); }},
        {"KeySort", "sssss", [](Server& s, ScriptCall& c) { KeySortMember(s.srv, c); }},
        {"BloomLoad", "vs",
         [](Server& s, ScriptCall& c) {
             QString filter;
             c.Result = s.srv.BloomLoad(filter, c.Text(1));
             Out(c, "Filter", filter);
         }},
        {"BloomSave", "ss",
         [](Server& s, ScriptCall& c) {
             // The filter text is held to the length limit; the file name is sent back as the
             // server leaves it.
             const QString filter = Bounded(c, 0);
             QString fileName = c.Text(1);
             if (c.BadArg >= 0)
                 return;
             c.Result = s.srv.BloomSave(filter, fileName);
             Out(c, "FileName", fileName);
         }},
    };
    return members;
}

}  // namespace

std::shared_ptr<qSrv> qSrvScript::From(const ScriptCall& call, qsizetype i) {
    // An object of another kind fails the cast and gives null, as does a null object, so a caller
    // must test the answer before using it.
    auto* script = dynamic_cast<qSrvScript*>(call.Object(i).get());
    return script != nullptr ? script->Target() : nullptr;
}

bool qSrvScript::Invoke(ScriptCall& call) {
    // Dereferences server_, so the script object must hold a server before it is invoked. Both
    // fields of Server come from that one pointer.
    Server server{*server_, server_};
    return ServerMembers().Run(server, call);
}
