/*
 * Answers a page script's calls on a query server's record numbers through one table of read-only
 * members. Invoke asks the server for its filter at each call, and From leads back from a script
 * argument to the server behind it.
 */
#include "client/query/BloomScript.h"

#include "client/query/qSrv.h"
#include "platform/browser/ScriptMembers.h"
#include "platform/rtx/Bloom.h"

namespace {

using BloomMembers = ScriptMembers<const KxRtxOle::Bloom>;

const BloomMembers& NumbersMembers() {
    // Built at the first call and shared by all script objects; the numbers are passed in at each
    // run.
    static const BloomMembers members{
        {"Size", "", [](const KxRtxOle::Bloom& b, ScriptCall& c) { c.Result = b.Size(); }},
        {"Count", "", [](const KxRtxOle::Bloom& b, ScriptCall& c) { c.Result = b.Count(); }},
        {"IsMember", "n",
         [](const KxRtxOle::Bloom& b, ScriptCall& c) {
             // BadArg stays negative while the argument converts; otherwise Result is left alone.
             const qint32 n = c.Long(0);
             if (c.BadArg < 0)
                 c.Result = b.IsMember(n);
         }},
        {"NextMember", "n",
         [](const KxRtxOle::Bloom& b, ScriptCall& c) {
             const qint32 n = c.Long(0);
             if (c.BadArg < 0)
                 c.Result = b.NextMember(n);
         }},
        {"PreviousMember", "n",
         [](const KxRtxOle::Bloom& b, ScriptCall& c) {
             const qint32 n = c.Long(0);
             if (c.BadArg < 0)
                 c.Result = b.PreviousMember(n);
         }},
    };
    return members;
}

}  // namespace

std::shared_ptr<qSrv> BloomScript::From(const ScriptCall& call, qsizetype i) {
    // The cast gives null for a missing object as well as for one of another class.
    auto* script = dynamic_cast<BloomScript*>(call.Object(i).get());
    return script != nullptr ? script->server_ : nullptr;
}

const void* BloomScript::Identity() const {
    // The address of the numbers, not of this wrapper, so two wrappers over one filter count as
    // the same object.
    return &server_->Filter();
}

bool BloomScript::Invoke(ScriptCall& call) {
    const KxRtxOle::Bloom& numbers = server_->Filter();
    return NumbersMembers().Run(numbers, call);
}
