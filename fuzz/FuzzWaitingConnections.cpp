// Drives the line of connections that wait for their first bytes (WaitingConnections) by a script
// of events, over pairs of local sockets: connections come from a terminal's address or a few
// strangers', silent or with their first bytes, then speak or hang up, and the event loop turns.
// The line is small, so that it is often full, and strangers come faster than a turn hands them
// on. The target aborts when a connection is handed on or closed twice, or both; when the line,
// or an address, counts otherwise than what is still waiting; when the line holds more than it
// may; when a terminal's connection that spoke is not handed on at once (with its connect) or in
// the turn that reads it; or when one that spoke is still waiting once the loop is quiet.
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include "tools/qrserve/WaitingConnections.h"

namespace {

constexpr qint32 kMost = 8;
constexpr int kAddresses = 4;  // the first is a terminal's

QHostAddress address(int peer) {
    return QHostAddress(QStringLiteral("127.8.0.%1").arg(peer + 1));
}

struct Client {
    int Descriptor = -1;
    int Peer = 0;
    bool Spoke = false;
    bool Hung = false;
    int HandedOn = 0;
    int Closed = 0;
};

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "fuzz_waiting_connections";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)App();
    std::vector<Client> clients;
    // Ports stand for the clients: the index plus one.
    const auto byPort = [&](quint16 port) -> Client& { return clients.at(port - 1u); };
    WaitingConnections line(
        kMost, 600000,
        [&](int descriptor, const QHostAddress&, quint16 port) {
            ++byPort(port).HandedOn;
            ::close(descriptor);
        },
        [&](const QHostAddress&, quint16 port, WaitingConnections::Why) { ++byPort(port).Closed; },
        [](const QHostAddress& peer) { return peer == address(0); });
    QString error;
    if (!line.Open(error))
        return 0;
    const auto check = [&] {
        qint32 waiting = 0;
        std::map<int, qint32> perPeer;
        for (const Client& client : clients) {
            if (client.HandedOn + client.Closed > 1)
                std::abort();
            if (client.HandedOn + client.Closed == 0) {
                ++waiting;
                ++perPeer[client.Peer];
            }
        }
        if (line.Count() != waiting || waiting > kMost)
            std::abort();
        for (int peer = 0; peer < kAddresses; ++peer) {
            if (line.From(address(peer)) != perPeer[peer])
                std::abort();
        }
    };
    const auto turn = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    const auto pick = [&]() -> Client* {
        const uint8_t which = next();
        return clients.empty() ? nullptr : &clients[which % clients.size()];
    };
    while (at < size && clients.size() < 4000) {
        const uint8_t op = next();
        switch (op % 6) {
            case 0:
            case 1: {  // a connection, silent or with its first bytes
                const int peer = next() % kAddresses;
                int ends[2] = {-1, -1};
                if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
                    break;
                const bool speaks = op % 6 == 1;
                if (speaks && ::send(ends[1], "x", 1, MSG_NOSIGNAL) != 1)
                    std::abort();
                clients.push_back(Client{ends[1], peer, speaks});
                line.Add(ends[0], address(peer), static_cast<quint16>(clients.size()));
                // A terminal's request with its connect waits for nothing.
                if (speaks && peer == 0 && clients.back().HandedOn != 1)
                    std::abort();
                break;
            }
            case 2:  // its first bytes
                if (Client* client = pick();
                    client != nullptr && !client->Hung && client->HandedOn + client->Closed == 0) {
                    if (::send(client->Descriptor, "x", 1, MSG_NOSIGNAL) == 1)
                        client->Spoke = true;
                    // Read in the next turn: a terminal's goes on in it.
                    if (client->Peer == 0) {
                        turn();
                        if (client->HandedOn + client->Closed != 1)
                            std::abort();
                    }
                }
                break;
            case 3:  // it hangs up
                if (Client* client = pick(); client != nullptr && !client->Hung) {
                    ::close(client->Descriptor);
                    client->Hung = true;
                }
                break;
            case 4:
                turn();
                break;
            case 5: {  // the loop goes on until quiet: none that spoke is left waiting
                const auto waitingSpoke = [&] {
                    for (const Client& client : clients) {
                        if ((client.Spoke || client.Hung) && client.HandedOn + client.Closed == 0)
                            return true;
                    }
                    return false;
                };
                // Each burst of strangers a turn's end after the last: far within this.
                const QDeadlineTimer quiet(10000);
                while (waitingSpoke() && !quiet.hasExpired()) {
                    turn();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                if (waitingSpoke())
                    std::abort();
                break;
            }
        }
        check();
    }
    for (const Client& client : clients) {
        if (!client.Hung)
            ::close(client.Descriptor);
    }
    return 0;
}
