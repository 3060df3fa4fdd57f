#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace KxRegSvr {

// The road to the remote retrieval server. Failure flags are true on failure with the reason as
// the pending error. Every wait has a time-out.
class RemoteTransport {
public:
    virtual ~RemoteTransport() = default;

    [[nodiscard]] virtual bool Connect(const QString& server) = 0;
    // Sends `packet` as request `command`; the reply replaces the packet.
    [[nodiscard]] virtual bool SendRequest(qint32 command, QByteArray& packet) = 0;
    // Ends the current exchange; harmless when not connected.
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
};

// A transport that answers through a function: for tests and for a server in the same process.
class CallbackTransport final : public RemoteTransport {
public:
    // Returns true on failure; replaces the packet with the reply.
    using Handler = std::function<bool(qint32 command, QByteArray& packet)>;

    explicit CallbackTransport(Handler handler) : handler_(std::move(handler)) {}

    [[nodiscard]] bool Connect(const QString& server) override;
    [[nodiscard]] bool SendRequest(qint32 command, QByteArray& packet) override;
    void Disconnect() override { connected_ = false; }
    bool IsConnected() const override { return connected_; }

    // How many connects and requests were made (tests read them).
    qint32 Connects() const { return connects_; }
    qint32 Requests() const { return requests_; }

private:
    Handler handler_;
    bool connected_ = false;
    qint32 connects_ = 0;
    qint32 requests_ = 0;
};

}  // namespace KxRegSvr
