// Feeds arbitrary query-form strings (as a page or a link hands them over) to the parser of the
// query execution, over a form of seven fields: each string is read or refused, no row above
// 999 is read (a page may have more rows than its form has fields, not thousands), and what was
// read keeps through the query back-file that saves it.
#include <cstdlib>

#include "FuzzSevenFields.h"
#include "client/mainwindow/QueryBackFile.h"
#include "client/mainwindow/QueryFormString.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// Rows 0 to 999 at most.
constexpr size_t kRowsRead = 1000;

const KxRegSvr::QueryForm& SevenFields() {
    return FuzzSevenFields::Form();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QueryFormString::Parsed parsed;
    QString items;
    const bool failed = QueryFormString::SplitName(text, parsed.FormName, items) ||
                        QueryFormString::Parse(items, SevenFields(), {}, parsed);
    if (parsed.Records.size() > kRowsRead)
        std::abort();
    if (!failed) {
        QueryBackFileData saved;
        saved.FormName = parsed.FormName;
        saved.FormBrowse = SevenFields().BrowseName;
        saved.ComboFlag = parsed.ComboFlag ? -1 : 0;
        saved.LowBound = 0;
        saved.Records = parsed.Records;
        QByteArray bytes;
        QueryBackFileData back;
        if (QueryBackFile::Compose(saved, bytes) || QueryBackFile::Parse(bytes, back) ||
            back.Records != saved.Records || back.FormName != saved.FormName)
            std::abort();
    }
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
