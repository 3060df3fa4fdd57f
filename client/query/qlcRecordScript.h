#pragma once

#include <QString>
#include <memory>

#include "client/database/SetFilePlaces.h"
#include "platform/browser/ScriptObject.h"

class qlcRecord;

// A record set as page scripts hold it (from qSrv.WebBrowseRecordOpen): its cursor, its
// current record's fields and its check marks. The names of the files the program writes for it
// are read-only to scripts; the fields cache is saved and loaded only where the server's set
// files may lie.
class qlcRecordScript final : public ScriptObject {
public:
    qlcRecordScript(std::shared_ptr<qlcRecord> record, SetFilePlaces setFiles)
        : record_(std::move(record)), setFiles_(std::move(setFiles)) {}

    static qlcRecord* From(const ScriptCall& call, qsizetype i);
    static ScriptObjectRef Wrap(std::shared_ptr<qlcRecord> record, const SetFilePlaces& setFiles);

    QString ClassName() const override { return QStringLiteral("qlcRecord"); }
    const void* Identity() const override { return record_.get(); }
    bool Invoke(ScriptCall& call) override;
    qlcRecord& Target() { return *record_; }

private:
    std::shared_ptr<qlcRecord> record_;
    SetFilePlaces setFiles_;
};
