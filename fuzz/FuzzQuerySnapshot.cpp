// Feeds arbitrary snapshots that a query page pushes ("QRYFORM:" and the page's JSON, as the
// main window reads them) to the query string's composer, quiet (a navigation leaving the page)
// and not, over a form of seven fields: a snapshot is composed or refused, and what is composed
// reads back through the parser of the query execution without a row above 999.
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "FuzzSevenFields.h"
#include "client/mainwindow/QueryFormString.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// Rows 0 to 999 at most.
constexpr size_t kSnapshotRowsRead = 1000;

// A field text's position: "F1".."F7" their own, any other text refused as the form's lookup
// refuses it (with its error recorded).
qint32 Ordinal(const QString&, const QString& fieldText) {
    const KxRegSvr::QueryForm& form = FuzzSevenFields::Form();
    for (qint32 n = 1; n <= FuzzSevenFields::kFields; ++n) {
        if (form.Fields.Item(n) != nullptr && (*form.Fields.Item(n))->Name == fieldText)
            return n;
    }
    Err::Raise(20000, QStringLiteral("FuzzQuerySnapshot"), QStringLiteral("No such field."));
    return -1;
}

void ComposeAndRead(const QueryFormSnapshot& page, bool quiet) {
    QueryFormString::Composed composed;
    if (QueryFormString::Compose(page, quiet, QStringLiteral("QF"), Ordinal, {}, composed) ||
        composed.Quit)
        return;
    QueryFormString::Parsed parsed;
    QString items;
    if (QueryFormString::SplitName(composed.Text, parsed.FormName, items))
        std::abort();  // the composer always writes the name and its "&"
    (void)QueryFormString::Parse(items, FuzzSevenFields::Form(), {}, parsed);
    if (parsed.Records.size() > kSnapshotRowsRead)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument document = QJsonDocument::fromJson(message);
    if (document.isObject()) {
        const QueryFormSnapshot page = QueryFormSnapshot::FromJson(document.object());
        ComposeAndRead(page, true);
        ComposeAndRead(page, false);
    }
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
