#include "client/query/qlcRecordScript.h"

#include "client/database/qlcRecord.h"
#include "platform/browser/ScriptMembers.h"
#include "platform/rtx/UtilityCodec.h"

namespace {

using P = qlcRecord;
namespace Prop = ScriptProperty;
using KxRtxOle::Utility::FromCp1252;
using KxRtxOle::Utility::ToCp1252;

std::optional<qint32> Item(ScriptCall& c) {
    if (c.Missing(0))
        return std::nullopt;
    return c.Long(0);
}

// The field accessors: one argument reads entry Index, two write it.
template <typename Get, typename Set>
ScriptMembers<qlcRecord>::Member Field(const char* kinds, Get get, Set set) {
    return {kinds, [get, set](P& r, ScriptCall& c) {
                const qint32 index = c.Long(0);
                if (c.Count() < 2)
                    c.Result = get(r, index);
                else
                    c.Result = set(r, index, c);
            }};
}

}  // namespace

bool qlcRecordScript::Invoke(ScriptCall& call) {
    static const ScriptMembers<qlcRecord> members{
        {"BackupFile", Prop::ReadOnly(&P::BackupFile)},
        {"CookField", Prop::ReadWrite(&P::CookField)},
        {"DbiHndl", Prop::ReadOnly(&P::DbiHndl)},
        {"DbrHndl", Prop::ReadOnly(&P::DbrHndl)},
        {"FieldsFile", Prop::ReadWrite(&P::FieldsFile)},
        {"FontName", Prop::ReadWrite(&P::FontName)},
        {"Format", Prop::ReadWrite(&P::Format)},
        {"FrameFile", Prop::ReadOnly(&P::FrameFile)},
        {"HasFrame", Prop::ReadOnly(&P::HasFrame)},
        {"HtmlLoan", "", [](P& r, ScriptCall& c) { c.Result = FromCp1252(r.HtmlLoan); }},
        {"HtmlTemplate", "", [](P& r, ScriptCall& c) { c.Result = FromCp1252(r.HtmlTemplate); }},
        {"LoanFile", Prop::ReadOnly(&P::LoanFile)},
        {"LoanVisible", Prop::ReadOnly(&P::LoanVisible)},
        {"Name", Prop::ReadOnly(&P::Name)},
        {"RecordBuffer", "", [](P& r, ScriptCall& c) { c.Result = FromCp1252(r.RecordBuffer); }},
        {"RecordFile", Prop::ReadOnly(&P::RecordFile)},
        {"RecordCount", Prop::ReadOnly(&P::RecordCount)},
        {"RecordNum", Prop::ReadOnly(&P::RecordNum)},
        {"Records", Prop::ReadOnly(&P::Records)},
        {"SelectedItems", Prop::ReadOnly(&P::SelectedItems)},
        {"TableFlags", Prop::ReadOnly(&P::TableFlags)},
        {"TableName", Prop::ReadOnly(&P::TableName)},
        {"TidFile", Prop::ReadOnly(&P::TidFile)},
        {"Version", Prop::ReadOnly(&P::Version)},
        {"WebCurrRec", Prop::ReadWrite(&P::WebCurrRec)},
        {"WebBOF", Prop::ReadWrite(&P::WebBOF)},
        {"WebEOF", Prop::ReadWrite(&P::WebEOF)},
        {"Read", "nns",
         [](P& r, ScriptCall& c) {
             QString db = c.Text(2);
             c.Result = r.Read(c.Long(0), c.Long(1), &db);
         }},
        {"Checked", "nb",
         [](P& r, ScriptCall& c) {
             if (c.Count() < 2)
                 c.Result = r.Checked(Item(c));
             else
                 r.SetChecked(Item(c), c.Bool(1));
         }},
        {"PreviousItem", "n", [](P& r, ScriptCall& c) { c.Result = r.PreviousItem(Item(c)); }},
        {"NextItem", "n", [](P& r, ScriptCall& c) { c.Result = r.NextItem(Item(c)); }},
        {"Terminate", "", [](P& r, ScriptCall&) { r.Terminate(); }},
        {"FieldTag",
         Field(
             "nn", [](P& r, qint32 i) { return QVariant(r.FieldTag(i)); },
             [](P& r, qint32 i, ScriptCall& c) { return r.SetFieldTag(i, c.Long(1)); })},
        {"FieldFlags",
         Field(
             "nn", [](P& r, qint32 i) { return QVariant(r.FieldFlags(i)); },
             [](P& r, qint32 i, ScriptCall& c) { return r.SetFieldFlags(i, c.Long(1)); })},
        {"FieldValue",
         Field(
             "ns", [](P& r, qint32 i) { return QVariant(FromCp1252(r.FieldValue(i))); },
             [](P& r, qint32 i, ScriptCall& c) {
                 return r.SetFieldValue(i, ToCp1252(c.Text(1)));
             })},
        {"FieldsCount", "n",
         [](P& r, ScriptCall& c) {
             if (c.Count() == 0)
                 c.Result = r.FieldsCount();
             else
                 c.Result = r.SetFieldsCount(c.Long(0));
         }},
        {"CloseFiles", "", [](P& r, ScriptCall&) { r.CloseFiles(); }},
    };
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

qlcRecord* qlcRecordScript::From(const ScriptCall& call, qsizetype i) {
    auto* script = dynamic_cast<qlcRecordScript*>(call.Object(i).get());
    return script != nullptr ? &script->Target() : nullptr;
}

ScriptObjectRef qlcRecordScript::Wrap(std::shared_ptr<qlcRecord> record,
                                      const SetFilePlaces& setFiles) {
    if (!record)
        return {};
    return std::make_shared<qlcRecordScript>(std::move(record), setFiles);
}
