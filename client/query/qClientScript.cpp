/*
 * Exposes qClient to page scripts through one table that maps a member name to an argument pattern
 * and a function. Invoke wraps the client in a Bridge and lets the table run the call. The
 * functions read the arguments by position, call the client and put its answer in Result; values
 * the script should get back go into Out under the parameter's name.
 */
#include "client/query/qClientScript.h"

#include "client/query/qRegistryScript.h"
#include "client/query/qSrvScript.h"
#include "platform/browser/ScriptMembers.h"

bool qClientScript::Invoke(ScriptCall& call) {
    struct Bridge final {
        qClient& client;
    };
    // Built once and shared by all calls, so the functions capture nothing and reach the client
    // through the Bridge. The pattern has one letter per argument: s is read with Text, n with
    // Long, v with Arg, so "sn" means Text(0) and Long(1).
    static const ScriptMembers<Bridge> members{
        {"qServer", "",
         [](Bridge& b, ScriptCall& c) {
             // A property takes no arguments; if some are given, the first is marked as the bad
             // one and Result stays unset.
             if (c.Count() != 0) {
                 c.BadArg = 0;
                 return;
             }
             // Each read makes a new wrapper around the same server. With no server, Result is
             // left as it was.
             if (b.client.qServer)
                 c.Result = QVariant::fromValue(
                     ScriptObjectRef(std::make_shared<qSrvScript>(b.client.qServer)));
         }},
        {"qRegistry", "",
         [](Bridge& b, ScriptCall& c) {
             if (c.Count() != 0) {
                 c.BadArg = 0;
                 return;
             }
             // The wrapper is built from a dereferenced pointer, so null has to be ruled out
             // first.
             if (b.client.qRegistry != nullptr)
                 c.Result = QVariant::fromValue(
                     ScriptObjectRef(std::make_shared<qRegistryScript>(*b.client.qRegistry)));
         }},
        {"Shelf", "sssssn",
         [](Bridge& b, ScriptCall& c) {
             QString db = c.Text(1);
             QString browse = c.Text(2);
             QString start = c.Text(3);
             QString end = c.Text(4);
             qint32 items = c.Long(5);
             // The locals are changed in place by the client, and are handed back below whether or
             // not the call failed.
             c.Result = b.client.Shelf(c.Text(0), db, browse, start, end, items);
             c.Out.insert(QStringLiteral("DbName"), db);
             c.Out.insert(QStringLiteral("BrowseName"), browse);
             c.Out.insert(QStringLiteral("RangeStart"), start);
             c.Out.insert(QStringLiteral("RangeEnd"), end);
             c.Out.insert(QStringLiteral("Items"), items);
         }},
        {"PopupRemove", "sv",
         [](Bridge& b, ScriptCall& c) {
             // A number is a position, a text an item key.
             QVariant index = c.Arg(1);
             // Script numbers arrive as Double. 2 becomes position 2, while the text "2" stays a
             // key. If the number doesn't convert, BadArg is no longer negative and the call ends
             // before anything is removed.
             if (index.typeId() == QMetaType::Double) {
                 index = c.Long(1);
                 if (c.BadArg >= 0)
                     return;
             }
             c.Result = b.client.PopupRemove(c.Text(0), index);
         }},
        {"ListShow", "ss",
         [](Bridge& b, ScriptCall& c) {
             QVariant value = c.Text(1);
             c.Result = b.client.ListShow(c.Text(0), value);
             c.Out.insert(QStringLiteral("Value"), value);
         }},
        // The chosen item comes back in the second argument, which qClient reads as a number:
        // something no number can be is refused there, before the list shows.
        {"PopupShow", "sv",
         [](Bridge& b, ScriptCall& c) {
             QVariant selected = c.Arg(1);
             c.Result = b.client.PopupShow(c.Text(0), selected);
             // After a failure this is the script's own argument again, since the client writes
             // the variable only on success.
             c.Out.insert(QStringLiteral("ItemSelected"), selected);
         }},
        {"PopupSelect", "sn",
         [](Bridge& b, ScriptCall& c) { c.Result = b.client.PopupSelect(c.Text(0), c.Long(1)); }},
        {"PopupAppend", "ssss",
         [](Bridge& b, ScriptCall& c) {
             // The key is passed explicitly, so the default in the C++ declaration plays no part
             // here.
             c.Result = b.client.PopupAppend(c.Text(0), c.Text(1), c.Text(2), c.Text(3));
         }},
        {"PopupCreate", "s",
         [](Bridge& b, ScriptCall& c) { c.Result = b.client.PopupCreate(c.Text(0)); }},
        {"PopupItemValue", "sn",
         [](Bridge& b, ScriptCall& c) {
             // The result is a text, not a Boolean: a script sees a failure as "".
             c.Result = b.client.PopupItemValue(c.Text(0), c.Long(1));
         }},
        {"PopupItemCaption", "sn",
         [](Bridge& b, ScriptCall& c) {
             c.Result = b.client.PopupItemCaption(c.Text(0), c.Long(1));
         }},
        {"PopupItem", "snvv",
         [](Bridge& b, ScriptCall& c) {
             // Starting from the script's own values means a failed call hands them back
             // unchanged.
             QVariant caption = c.Arg(2);
             QVariant value = c.Arg(3);
             c.Result = b.client.PopupItem(c.Text(0), c.Long(1), caption, value);
             c.Out.insert(QStringLiteral("Caption"), caption);
             c.Out.insert(QStringLiteral("Value"), value);
         }},
        {"CompleteDocument", "nv",
         [](Bridge& b, ScriptCall& c) {
             c.Result = b.client.CompleteDocument(c.Long(0), c.Arg(1));
         }},
        {"OpenBrowse", "sss",
         [](Bridge& b, ScriptCall& c) {
             c.Result = b.client.OpenBrowse(c.Text(0), c.Text(1), c.Text(2));
         }},
    };
    // Made anew for each call, because the static table outlives any one client; client_ must not
    // be null here.
    Bridge bridge{*client_};
    return members.Run(bridge, call);
}
