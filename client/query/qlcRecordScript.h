#pragma once

#include <QString>
#include <memory>

#include "platform/browser/ScriptObject.h"

class qlcRecord;

// A record set as page scripts hold it (from qSrv.WebBrowseRecordOpen): its cursor, its
// current record's fields and its check marks. The names of the files the program writes for it
// are read-only to scripts; the fields cache is saved and loaded only inside the temp and
// filters folders.
class qlcRecordScript final : public ScriptObject {
public:
    qlcRecordScript(std::shared_ptr<qlcRecord> record, QString filterDir)
        : record_(std::move(record)), filterDir_(std::move(filterDir)) {}

    static qlcRecord* From(const ScriptCall& call, qsizetype i);
    static ScriptObjectRef Wrap(std::shared_ptr<qlcRecord> record, const QString& filterDir);

    QString ClassName() const override { return QStringLiteral("qlcRecord"); }
    const void* Identity() const override { return record_.get(); }
    bool Invoke(ScriptCall& call) override;
    qlcRecord& Target() { return *record_; }
    // Whether the fields cache may be written or read: inside the temp or filters folder. A
    // refusal is recorded under `source`.
    bool FieldsFileRefused(const QString& source) const;

private:
    std::shared_ptr<qlcRecord> record_;
    QString filterDir_;
};
