/*
 * Probes a host and port with throwaway TCP connections, driven by one single-shot timer, until
 * one opens. Each timeout drops the previous probe, doubles the pause, arms the timer again and
 * then starts the next connection, so the loop goes on without handling any failure signal. A
 * connection that opens stops the timer before the callback runs.
 */
#include "platform/session/ServerWatch.h"

#include <QTcpSocket>
#include <algorithm>

#include "platform/session/Registry.h"
#include "platform/session/TcpTransport.h"

namespace KxRegSvr {

ServerWatch::ServerWatch(QString host, quint16 port, std::function<void()> back, QObject* parent)
    : QObject(parent), host_(std::move(host)), port_(port), back_(std::move(back)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { attempt(); });
}

ServerWatch::~ServerWatch() {
    dropProbe();
}

std::unique_ptr<ServerWatch> ServerWatch::ForSession(const Registry& registry,
                                                     std::function<void()> back) {
    const auto* tcp = dynamic_cast<const TcpTransport*>(registry.Transport());
    if (tcp == nullptr || registry.RemoteServer().isEmpty())
        return nullptr;
    const QString address =
        tcp->Settings().Address.isEmpty() ? registry.RemoteServer() : tcp->Settings().Address;
    QString host;
    quint16 port = 0;
    if (!TcpTransport::ParseAddress(address, host, port))
        return nullptr;
    return std::make_unique<ServerWatch>(host, port, std::move(back));
}

void ServerWatch::Start() {
    if (timer_.isActive())
        return;
    pauseMs_ = kFirstPauseMs;
    timer_.start(pauseMs_);
}

void ServerWatch::Stop() {
    timer_.stop();
    dropProbe();
    pauseMs_ = kFirstPauseMs;
}

void ServerWatch::dropProbe() {
    if (!probe_)
        return;
    // Disconnected before the abort, so that no signal of the dying socket reaches this object.
    probe_->disconnect(this);
    probe_->abort();
    // The socket may be inside one of its own signals: it goes once that has returned.
    probe_.release()->deleteLater();
}

void ServerWatch::attempt() {
    // A try still under way when the pause is over counts as failed.
    dropProbe();
    // The pauses run 1000, 2000, 4000, 8000, 16000 and then 30000 ms, the cap.
    pauseMs_ = std::min(pauseMs_ * 2, kLongestPauseMs);
    timer_.start(pauseMs_);
    probe_ = std::make_unique<QTcpSocket>();
    connect(probe_.get(), &QTcpSocket::connected, this, [this] {
        // Stopped first, so that a Start() from within the callback begins afresh.
        Stop();
        if (back_)
            back_();
    });
    probe_->connectToHost(host_, port_);
}

}  // namespace KxRegSvr
