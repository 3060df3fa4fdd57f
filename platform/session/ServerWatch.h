#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QTcpSocket;

namespace KxRegSvr {

class Registry;

// Watches for a retrieval server that went away to listen again. It tries a connection after a
// first pause, then after a pause twice as long each time, up to a longest one; the tries never
// wait in a caller's event loop. The first connection that opens is closed at once and `back`
// is called; the watch then rests until started again.
class ServerWatch final : public QObject {
public:
    static constexpr int kFirstPauseMs = 1000;
    static constexpr int kLongestPauseMs = 30000;

    ServerWatch(QString host, quint16 port, std::function<void()> back, QObject* parent = nullptr);
    ~ServerWatch() override;
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // The watch for the session's server over TCP; none when the session has no such server.
    static std::unique_ptr<ServerWatch> ForSession(const Registry& registry,
                                                   std::function<void()> back);

    // Starts watching; a watch under way goes on with its own pauses.
    void Start();
    void Stop();
    bool Watching() const { return timer_.isActive(); }
    // The pause before the next try.
    int PauseMs() const { return pauseMs_; }

private:
    void attempt();
    void dropProbe();

    QString host_;
    quint16 port_ = 0;
    std::function<void()> back_;
    QTimer timer_;
    std::unique_ptr<QTcpSocket> probe_;
    int pauseMs_ = kFirstPauseMs;
};

}  // namespace KxRegSvr
