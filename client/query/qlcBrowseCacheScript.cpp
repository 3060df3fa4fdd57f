/*
 * Lets page scripts fill and read a browse row cache: each call is looked up by name in one static
 * member table and run on the cache held inside the script object, with text converted to and from
 * Windows-1252 bytes on the way.
 */
#include "client/query/qlcBrowseCacheScript.h"

#include "platform/browser/ScriptMembers.h"
#include "platform/rtx/UtilityCodec.h"

qlcBrowseCache* qlcBrowseCacheScript::From(const ScriptCall& call, qsizetype i) {
    // The cast gives null for a null object too; the pointer is borrowed from the script object
    // that holds the cache.
    auto* script = dynamic_cast<qlcBrowseCacheScript*>(call.Object(i).get());
    return script != nullptr ? &script->Target() : nullptr;
}

bool qlcBrowseCacheScript::Invoke(ScriptCall& call) {
    using KxRtxOle::Utility::FromCp1252;
    static const ScriptMembers<qlcBrowseCache> members{
        {"Filled", ScriptProperty::ReadWrite(&qlcBrowseCache::Filled)},
        {"RowAdd", "snn",
         [](qlcBrowseCache& cache, ScriptCall& c) {
             c.Result = cache.RowAdd(KxRtxOle::Utility::ToCp1252(c.Text(0)), c.Long(1), c.Long(2));
         }},
        {"RowGet", "n",
         [](qlcBrowseCache& cache, ScriptCall& c) {
             qint32 keyNo = c.Long(0);
             QByteArray value;
             qint32 occs = 0;
             const bool failed = cache.RowGet(keyNo, value, occs);
             c.Result = failed;
             // A true result means failure, and then no by-reference values go back.
             if (!failed) {
                 c.Out.insert(QStringLiteral("KeyNo"), keyNo);
                 c.Out.insert(QStringLiteral("Value"), FromCp1252(value));
                 c.Out.insert(QStringLiteral("Occs"), occs);
             }
         }},
    };
    return members.Run(cache_, call);
}
