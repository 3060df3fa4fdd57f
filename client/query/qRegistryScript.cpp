/*
 * Maps each name that a page script may call on the registry to a small function, and runs the
 * requested one against registry_.
 */
#include "client/query/qRegistryScript.h"

#include "platform/browser/ScriptMembers.h"
#include "platform/session/Registry.h"

bool qRegistryScript::Invoke(ScriptCall& call) {
    using R = KxRegSvr::Registry;
    // Built at the first call and shared by all instances, so the functions take the registry as a
    // parameter. The letters match the arguments read: "ns" goes with Long(0) and Text(1).
    static const ScriptMembers<R> members{
        {"MessageText", "ns",
         [](R& r, ScriptCall& c) { c.Result = r.MessageText(c.Long(0), c.Text(1)); }},
        {"CurrentDatabaseName", "",
         [](R& r, ScriptCall& c) { c.Result = r.CurrentDatabaseName(); }},
        {"DatabaseTitle", "",
         [](R& r, ScriptCall& c) {
             // Without a current database the title is empty.
             const KxRegSvr::Database* db = r.CurrentDatabase();
             c.Result = db != nullptr ? db->Title : QString();
         }},
        {"DatabaseState", "s", [](R& r, ScriptCall& c) { c.Result = r.DatabaseState(c.Text(0)); }},
        {"Language", "", [](R& r, ScriptCall& c) { c.Result = r.User().LanguageCode; }},
        {"Variable", "s",
         [](R& r, ScriptCall& c) {
             c.Result = r.Variables().Text(c.Text(0), r.User().LanguageCode);
         }},
        {"HtmlEscape", "s", [](R& r, ScriptCall& c) { c.Result = r.HtmlEscape(c.Text(0)); }},
        {"ConvertText", "s", [](R& r, ScriptCall& c) { c.Result = r.ConvertText(c.Text(0)); }},
    };
    return members.Run(registry_, call);
}
