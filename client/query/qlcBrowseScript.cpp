/*
 * Gives page scripts a browse list to walk, select in and load keys from. A call arrives at
 * Invoke, which finds the member by name in one shared table and runs it on the list behind the
 * script object. Lists go out to scripts through Wrap and come back as arguments through From; the
 * script objects share ownership of the list, so it lives as long as one of them holds it.
 */
#include "client/query/qlcBrowseScript.h"

#include "client/database/qlcBrowse.h"
#include "client/query/qlcBrowseCacheScript.h"
#include "platform/browser/ScriptMembers.h"
#include "platform/rtx/UtilityCodec.h"

namespace {

using P = qlcBrowse;
namespace Prop = ScriptProperty;

const ScriptMembers<qlcBrowse>& BrowseMembers() {
    // Built on the first call and shared by all browse objects, so the lambdas take the list as an
    // argument and must keep no state of their own.
    static const ScriptMembers<qlcBrowse> members{
        {"BackupFile", Prop::ReadOnly(&P::BackupFile)},
        {"SecFilterFile", Prop::ReadOnly(&P::SecFilterFile)},
        {"BrowseFlags", Prop::ReadWrite(&P::BrowseFlags)},
        {"DbName", Prop::ReadOnly(&P::DbName)},
        {"EndSel", Prop::ReadWrite(&P::EndSel)},
        {"IndexName", Prop::ReadOnly(&P::IndexName)},
        {"IdxHndl", Prop::ReadOnly(&P::IdxHndl)},
        {"IdxSortFlags", Prop::ReadOnly(&P::IdxSortFlags)},
        {"Keys", Prop::ReadOnly(&P::Keys)},
        {"LastAccessed", Prop::ReadOnly(&P::LastAccessed)},
        {"LstHndl", Prop::ReadOnly(&P::LstHndl)},
        {"Name", Prop::ReadOnly(&P::Name)},
        {"SelectedItems", Prop::ReadOnly(&P::SelectedItems)},
        {"SelType", Prop::ReadWrite(&P::SelType)},
        {"StartSel", Prop::ReadWrite(&P::StartSel)},
        {"CurrKey", Prop::ReadWrite(&P::CurrKey)},
        {"CurrRow", Prop::ReadWrite(&P::CurrRow)},
        {"DisplayFlags", Prop::ReadWrite(&P::DisplayFlags)},
        {"TidFile", Prop::ReadOnly(&P::TidFile)},
        {"IsTop", Prop::ReadOnly(&P::IsTop)},
        {"IsBottom", Prop::ReadOnly(&P::IsBottom)},
        {"WebItemNo", Prop::ReadWrite(&P::WebItemNo)},
        {"WebEOF", Prop::ReadWrite(&P::WebEOF)},
        {"WebBOF", Prop::ReadWrite(&P::WebBOF)},
        {"WebBrowse", "",
         [](P& b, ScriptCall& c) {
             // An argument is refused as bad argument 0. Each read wraps the list anew, but
             // Identity compares the list itself, so two reads of the same list still count as one
             // object.
             if (c.Count() != 0)
                 c.BadArg = 0;
             else
                 c.Result = QVariant::fromValue(qlcBrowseScript::Wrap(b.WebBrowse));
         }},
        {"Terminate", "", [](P& b, ScriptCall&) { b.Terminate(); }},
        {"NextItem", "n", [](P& b, ScriptCall& c) { c.Result = b.NextItem(c.Long(0)); }},
        {"SkipItem", "nn",
         [](P& b, ScriptCall& c) { c.Result = b.SkipItem(c.Long(0), c.Long(1)); }},
        {"PreviousItem", "n", [](P& b, ScriptCall& c) { c.Result = b.PreviousItem(c.Long(0)); }},
        {"PreviousSelectedItem", "n",
         [](P& b, ScriptCall& c) { c.Result = b.PreviousSelectedItem(c.Long(0)); }},
        {"NextSelectedItem", "n",
         [](P& b, ScriptCall& c) { c.Result = b.NextSelectedItem(c.Long(0)); }},
        {"Checked", "nb",
         [](P& b, ScriptCall& c) {
             // The argument count picks read or write: Checked(3) returns the state of item 3,
             // while Checked(3, true) sets it and leaves Result untouched.
             if (c.Count() < 2)
                 c.Result = b.Checked(c.Long(0));
             else
                 b.SetChecked(c.Long(0), c.Bool(1));
         }},
        {"Size", "", [](P& b, ScriptCall& c) { c.Result = b.Size(); }},
        {"SizeSelected", "", [](P& b, ScriptCall& c) { c.Result = b.SizeSelected(); }},
        // LoadKey(ItemNo, [CurrDbName], [Cache]): a row cache made by the script answers its
        // rows from one request of the retrieval server.
        {"LoadKey", "nso",
         [](P& b, ScriptCall& c) {
             qint32 itemNo = c.Long(0);
             QString dbName = c.Missing(1) ? QString() : c.Text(1);
             qlcBrowseCache* cache = nullptr;
             if (!c.Missing(2)) {
                 cache = qlcBrowseCacheScript::From(c, 2);
                 // An object of another class stops the call here, before the list is touched,
                 // rather than being taken for no cache.
                 if (cache == nullptr) {
                     c.BadArg = 2;
                     return;
                 }
             }
             QByteArray value;
             qint32 occs = 0;
             // An omitted database name goes down as a null pointer, not as an empty string:
             // LoadKey(5) passes null for both the name and the cache.
             const bool failed =
                 b.LoadKey(itemNo, value, occs, c.Missing(1) ? nullptr : &dbName, cache);
             c.Result = failed;
             if (!failed) {
                 c.Out.insert(QStringLiteral("ItemNo"), itemNo);
                 c.Out.insert(QStringLiteral("Value"), KxRtxOle::Utility::FromCp1252(value));
                 c.Out.insert(QStringLiteral("Occs"), occs);
             }
         }},
    };
    return members;
}

}  // namespace

qlcBrowse* qlcBrowseScript::From(const ScriptCall& call, qsizetype i) {
    // The pointer is borrowed and adds no owner, so it must not outlive the script's hold on the
    // list.
    auto* script = dynamic_cast<qlcBrowseScript*>(call.Object(i).get());
    return script != nullptr ? &script->Target() : nullptr;
}

ScriptObjectRef qlcBrowseScript::Wrap(std::shared_ptr<qlcBrowse> browse) {
    // Invoke and Target dereference the list unchecked, so a null one must yield no script object
    // at all.
    if (!browse)
        return {};
    return std::make_shared<qlcBrowseScript>(std::move(browse));
}

bool qlcBrowseScript::Invoke(ScriptCall& call) {
    return BrowseMembers().Run(*browse_, call);
}
