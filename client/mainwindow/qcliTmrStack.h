#pragma once

#include <QString>

#include "client/navigation/ActionRecord.h"

// One entry of the main window's deferred-action queue (MainFrm::TimerActionAdd): an action for
// the dispatcher, or a command keyword for the command router when Cmd is not empty. The entry
// keeps its own copy of the action record and hands out only copies.
class qcliTmrStack final {
public:
    bool FromHtml = false;
    qint32 Flags = 0;  // the dispatcher's browse-open options; the queue always leaves 0
    QString Cmd;

    void SetRecord(const ActionRecord& Rec) { record_ = Rec; }
    ActionRecord GetRecord() const { return record_; }

private:
    ActionRecord record_;
};
