// Feeds arbitrary replies of the retrieval server to the remote key reader: the first byte picks
// the read (header, key, key through the row cache, occurrences), the rest is the reply packet.
// Every read either succeeds or fails with an error; none may allocate by a count the reply
// does not carry.
#include <memory>

#include "client/database/RemoteIndexReader.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcBrowseCache.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "platform/session/RemoteTransport.h"

namespace {

class ReplyTransport final : public KxRegSvr::RemoteTransport {
public:
    QByteArray reply;
    bool Connect(const QString&) override {
        connected_ = true;
        return false;
    }
    bool SendRequest(qint32, QByteArray& packet) override {
        packet = reply;
        return false;
    }
    void Disconnect() override { connected_ = false; }
    bool IsConnected() const override { return connected_; }

private:
    bool connected_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static KxRegSvr::Registry registry;
    static ReplyTransport* transport = [] {
        auto owned = std::make_unique<ReplyTransport>();
        ReplyTransport* raw = owned.get();
        registry.SetTransport(std::move(owned));
        return raw;
    }();
    transport->reply =
        QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    qlcBrowse browse;
    browse.IndexName = "/local/DB_I.TIT";
    RemoteIndexReader reader(registry, "DB", browse);
    qint32 item = 1;
    QByteArray value;
    qint32 occs = 0;
    switch (data[0] % 4) {
        case 0: {
            qint16 flags = 0;
            (void)reader.LoadHeader(item, flags);
            break;
        }
        case 1:
            (void)reader.LoadKey(item, value, occs, nullptr);
            break;
        case 2: {
            qlcBrowseCache cache;
            bool added = true;
            for (qint32 key = 1; key <= 8; ++key)
                added = added && !cache.RowAdd("KEY", key);
            if (added)
                (void)reader.LoadKey(item, value, occs, &cache);
            break;
        }
        default:
            occs = 4;
            (void)reader.LoadOccs(1, value, occs);
            break;
    }
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
