#pragma once

#include <QString>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/session/TextTable.h"

namespace KxRegSvr {

// A field of a query form; its ordinal is its 1-based position in `QueryForm::Fields`.
class QueryField final {
public:
    QString Name;
    // Per language. For a hidden field, the first entry's Desc is its default condition.
    KxRegSvr::Captions Captions;
    qint32 Flags = 0;  // bit 2: hidden
    qint32 DefaultRow = 0;
    QString BrowseName;  // the index searched for a hidden field
    QString Tables;      // the index names searched for the field's terms
    bool Words = false;  // the value is a list of words
    QString StopWord;    // translation table applied to the terms; "" = none
};

using QueryFields = KxRtxOle::Collection<std::shared_ptr<QueryField>>;

}  // namespace KxRegSvr
