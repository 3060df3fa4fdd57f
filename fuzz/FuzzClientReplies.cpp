// Feeds arbitrary replies of the retrieval server to the client's readers of them, in a session
// whose database is served remotely: the first byte picks the request (a record read, a query, a
// key search, a file's date, a file's transfer), the second its flags, the rest is the reply
// packet as the transport hands it over. Each read either succeeds or fails with an error; none
// may allocate by a count the reply does not carry, and a downloaded file lands where it was
// asked to, nowhere else.
#include <memory>

#include "FuzzFolder.h"
#include "RepliedSession.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/query/QueryArgRecord.h"
#include "client/query/QueryContext.h"
#include "client/query/qlcModuleQueryRun.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "platform/session/RemoteFileStore.h"
#include "platform/session/TcpTransport.h"

namespace {

void ReadRecord(KxRegSvr::Registry& registry, quint8 flags) {
    qlcContext context;
    context.Registry = &registry;
    context.TempDir = FuzzFolder::Dir().path();
    context.RecordFormatSet = [](const qlcContext&, qlcRecord& record, qint32& format, qint32,
                                 const QString&) {
        record.Format = format == 0 ? 1 : format;
        return false;
    };
    qlcRecord record(context);
    record.Name = QStringLiteral("RECORDS");
    record.Format = 1;
    record.TableName = QStringLiteral("RECORDS");
    QByteArray buffer;
    QByteArray bid;
    (void)record.Read(1 + (flags >> 4), 0, nullptr, (flags & 1) != 0, &buffer, &bid);
}

void RunQuery(KxRegSvr::Registry& registry) {
    QueryContext context;
    context.Catalog.Registry = &registry;
    QueryArgs args(1);
    QueryArgRecord row;
    row.FieldNo = 1;
    row.Value = QStringLiteral("mare") + QChar(0);
    row.Indexes = QStringLiteral("TITLES");
    args.push_back(row);
    KxRtxOle::Bloom result;
    (void)qlcModule::QueryRun(context, QStringLiteral("SIMPLE"), args, result, QString(), nullptr,
                              0);
}

void SeekKey(KxRegSvr::Registry& registry, quint8 flags) {
    qlcContext context;
    context.Registry = &registry;
    qlcBrowse browse;
    browse.BrowseRef = *(*registry.Databases().Item("DB"))->Browses.Item("TITLES");
    browse.SetRegistry(&registry);
    if (browse.BloSet.Dimension(10) || browse.BloSet.Fill(4) || browse.BloSet.SetMember(9, true))
        return;
    QString text = QStringLiteral("mare");
    const qint32 seekFlags =
        ((flags & 1) ? qlcModule::SeekPrefix : 0) | ((flags & 2) ? qlcModule::SeekNoAdjust : 0);
    (void)qlcModule::BrowseSeek(context, browse, text, seekFlags, QString(), (flags >> 2) % 5,
                                false);
    (void)qlcModule::BrowseClose(browse);
}

void ReadFile(const QByteArray& reply, bool whole) {
    QDateTime date;
    if (!whole) {
        (void)KxRegSvr::TcpFileStore::ReadDateReply(reply, date);
        return;
    }
    QByteArray bytes;
    if (KxRegSvr::TcpFileStore::ReadFileReply(reply, date, bytes))
        return;
    static const QString folder = FuzzFolder::Dir().filePath(QStringLiteral("files"));
    const QString target = folder + QStringLiteral("/remote.ini");
    QString why;
    if (!KxRegSvr::StoreDownloadedCopy(target, bytes, date, why) &&
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) !=
            QStringList{QStringLiteral("remote.ini")})
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || !FuzzFolder::Dir().isValid())
        return 0;
    static RepliedSession session;
    if (!session.ready)
        return 0;
    session.reply =
        QByteArray(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    switch (data[0] % 5) {
        case 0:
            ReadRecord(session.remote->registry, data[1]);
            break;
        case 1:
            RunQuery(session.remote->registry);
            break;
        case 2:
            SeekKey(session.remote->registry, data[1]);
            break;
        default:
            ReadFile(session.reply, data[0] % 5 == 4);
            break;
    }
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
