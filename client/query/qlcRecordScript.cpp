/*
 * Answers page script calls on a qlcRecord by member name. Invoke handles Save and Load itself,
 * because they first need the set file check, and passes other names to a static table whose
 * entries act on the wrapped record. Field values, the record buffer and the HTML texts leave as
 * Unicode converted from code page 1252. Wrap puts a shared record into a script object, and From
 * gets the record back from a call's argument.
 */
#include "client/query/qlcRecordScript.h"

#include "client/database/qlcRecord.h"
#include "platform/browser/ScriptMembers.h"
#include "platform/rtx/UtilityCodec.h"

namespace {

using Rec = qlcRecord;
namespace Prop = ScriptProperty;
using KxRtxOle::Utility::FromCp1252;
using KxRtxOle::Utility::ToCp1252;

// Keeps an omitted item distinct from item 0: the record receives an empty optional and settles
// itself what that means.
std::optional<qint32> RecordItem(ScriptCall& c) {
    if (c.Missing(0))
        return std::nullopt;
    return c.Long(0);
}

// The field accessors: one argument reads entry Index, two write it.
template <typename Get, typename Set>
ScriptMembers<qlcRecord>::Member Field(const char* kinds, Get get, Set set) {
    // The callables are captured by value because the lambda outlives this call in the static
    // table. FieldTag(3) reads entry 3; FieldTag(3, 7) calls SetFieldTag(3, 7) and returns its
    // result.
    return {kinds, [get, set](Rec& r, ScriptCall& c) {
                const qint32 index = c.Long(0);
                if (c.Count() < 2)
                    c.Result = get(r, index);
                else
                    c.Result = set(r, index, c);
            }};
}

}  // namespace

bool qlcRecordScript::Invoke(ScriptCall& call) {
    // Built on the first call and shared by every wrapper, so an entry must not capture this
    // object; it works only through the record and call passed to it.
    static const ScriptMembers<qlcRecord> members{
        {"BackupFile", Prop::ReadOnly(&Rec::BackupFile)},
        {"CookField", Prop::ReadWrite(&Rec::CookField)},
        {"DbiHndl", Prop::ReadOnly(&Rec::DbiHndl)},
        {"DbrHndl", Prop::ReadOnly(&Rec::DbrHndl)},
        {"FieldsFile", Prop::ReadWrite(&Rec::FieldsFile)},
        {"FontName", Prop::ReadWrite(&Rec::FontName)},
        {"Format", Prop::ReadWrite(&Rec::Format)},
        {"FrameFile", Prop::ReadOnly(&Rec::FrameFile)},
        {"HasFrame", Prop::ReadOnly(&Rec::HasFrame)},
        {"HtmlLoan", "", [](Rec& r, ScriptCall& c) { c.Result = FromCp1252(r.HtmlLoan); }},
        {"HtmlTemplate", "", [](Rec& r, ScriptCall& c) { c.Result = FromCp1252(r.HtmlTemplate); }},
        {"LoanFile", Prop::ReadOnly(&Rec::LoanFile)},
        {"LoanVisible", Prop::ReadOnly(&Rec::LoanVisible)},
        {"Name", Prop::ReadOnly(&Rec::Name)},
        {"RecordBuffer", "", [](Rec& r, ScriptCall& c) { c.Result = FromCp1252(r.RecordBuffer); }},
        {"RecordFile", Prop::ReadOnly(&Rec::RecordFile)},
        {"RecordCount", Prop::ReadOnly(&Rec::RecordCount)},
        {"RecordNum", Prop::ReadOnly(&Rec::RecordNum)},
        {"Records", Prop::ReadOnly(&Rec::Records)},
        {"SelectedItems", Prop::ReadOnly(&Rec::SelectedItems)},
        {"TableFlags", Prop::ReadOnly(&Rec::TableFlags)},
        {"TableName", Prop::ReadOnly(&Rec::TableName)},
        {"TidFile", Prop::ReadOnly(&Rec::TidFile)},
        {"Version", Prop::ReadOnly(&Rec::Version)},
        {"WebCurrRec", Prop::ReadWrite(&Rec::WebCurrRec)},
        {"WebBOF", Prop::ReadWrite(&Rec::WebBOF)},
        {"WebEOF", Prop::ReadWrite(&Rec::WebEOF)},
        {"Read", "nns",
         [](Rec& r, ScriptCall& c) {
             // Read takes the name by pointer, so it needs a local; a change made through the
             // pointer does not reach the script.
             QString db = c.Text(2);
             c.Result = r.Read(c.Long(0), c.Long(1), &db);
         }},
        {"Checked", "nb",
         [](Rec& r, ScriptCall& c) {
             // Checked(5) asks for the mark, while Checked(5, true) sets it and leaves Result
             // untouched.
             if (c.Count() < 2)
                 c.Result = r.Checked(RecordItem(c));
             else
                 r.SetChecked(RecordItem(c), c.Bool(1));
         }},
        {"PreviousItem", "n",
         [](Rec& r, ScriptCall& c) { c.Result = r.PreviousItem(RecordItem(c)); }},
        {"NextItem", "n", [](Rec& r, ScriptCall& c) { c.Result = r.NextItem(RecordItem(c)); }},
        {"Terminate", "", [](Rec& r, ScriptCall&) { r.Terminate(); }},
        {"FieldTag",
         Field(
             "nn", [](Rec& r, qint32 i) { return QVariant(r.FieldTag(i)); },
             [](Rec& r, qint32 i, ScriptCall& c) { return r.SetFieldTag(i, c.Long(1)); })},
        {"FieldFlags",
         Field(
             "nn", [](Rec& r, qint32 i) { return QVariant(r.FieldFlags(i)); },
             [](Rec& r, qint32 i, ScriptCall& c) { return r.SetFieldFlags(i, c.Long(1)); })},
        {"FieldValue",
         Field(
             "ns", [](Rec& r, qint32 i) { return QVariant(FromCp1252(r.FieldValue(i))); },
             [](Rec& r, qint32 i, ScriptCall& c) {
                 return r.SetFieldValue(i, ToCp1252(c.Text(1)));
             })},
        {"FieldsCount", "n",
         [](Rec& r, ScriptCall& c) {
             // There is no index here, so a single argument already means a write: FieldsCount(12)
             // sets the count.
             if (c.Count() == 0)
                 c.Result = r.FieldsCount();
             else
                 c.Result = r.SetFieldsCount(c.Long(0));
         }},
        {"CloseFiles", "", [](Rec& r, ScriptCall&) { r.CloseFiles(); }},
    };
    // Scripts can assign FieldsFile, so its place is checked at each call. On refusal the || skips
    // the save and the script gets true. The table's entries cannot see setFiles_, hence the
    // handling here.
    if (call.Member.compare(QLatin1String("Save"), Qt::CaseInsensitive) == 0) {
        call.Result = setFiles_.Refused(record_->FieldsFile, QStringLiteral("qlcRecord.Save")) ||
                      record_->Save();
        return true;
    }
    if (call.Member.compare(QLatin1String("Load"), Qt::CaseInsensitive) == 0) {
        call.Result = setFiles_.Refused(record_->FieldsFile, QStringLiteral("qlcRecord.Load")) ||
                      record_->Load();
        return true;
    }
    return members.Run(*record_, call);
}

// Null when the argument is not a qlcRecordScript. The pointer is borrowed; the wrapper's shared
// pointer keeps the record alive.
qlcRecord* qlcRecordScript::From(const ScriptCall& call, qsizetype i) {
    auto* script = dynamic_cast<qlcRecordScript*>(call.Object(i).get());
    return script != nullptr ? &script->Target() : nullptr;
}

ScriptObjectRef qlcRecordScript::Wrap(std::shared_ptr<qlcRecord> record,
                                      const SetFilePlaces& setFiles) {
    // Invoke and Target dereference the record unchecked, so a null one must yield an empty
    // reference, not a wrapper.
    if (!record)
        return {};
    return std::make_shared<qlcRecordScript>(std::move(record), setFiles);
}
