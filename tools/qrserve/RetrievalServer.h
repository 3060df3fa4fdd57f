#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

#include "tools/qrserve/ConnectionPlaces.h"
#include "tools/qrserve/ServerLog.h"
#include "tools/qrserve/WaitingConnections.h"

class QFile;
class QSocketNotifier;
class QTcpSocket;
class QThread;
class QThreadPool;
class QTimer;
class RetrievalService;
class SearchPool;

// What one client may hold of the server: the defaults suit a reading room of workstations, each
// with one or two connections open at a time.
struct ServerLimits {
    // The places for connections in all; 0: as many as memory and the open files allow
    // (RetrievalServer::Places, as it listens). When every place is taken, a client of an address
    // that holds fewer than another may take the place of one of its connections, by
    // ConnectionPlaces' one rule: the places are shared by address.
    qint32 MaxConnections = 0;
    qint32 MaxPerAddress = 6;
    // Connections that have sent nothing yet wait outside the places, at most this many at once
    // (0: as many as the open files allow beside the places); when as many wait, the oldest of
    // them is closed for the next.
    qint32 MaxWaiting = 0;
    // A connection with nothing received or sent for this long is closed.
    qint32 IdleTimeoutMs = 120000;
    // One that has sent nothing at all, sooner (at most the idle time-out).
    qint32 FirstRequestTimeoutMs = 10000;
    // A request frame must arrive whole within this long of its first byte.
    qint32 FrameTimeoutMs = 15000;
    // The reply bytes that all connections together may hold unsent: while they hold more, no
    // further request is answered until some are taken.
    qint64 ReplyMemory = qint64{256} << 20;
    // A connection whose client takes none of its reply for this long is closed, so that it
    // cannot hold its share of the reply memory from the others.
    qint32 DrainTimeoutMs = 20000;
    // Threads that run searches, off the event loop (0: as many as the machine has cores, from
    // 2 to 8); one more runs only the light ones (RetrievalService::Light), and one more judges
    // which are light.
    qint32 SearchThreads = 0;
    // A search that runs longer is stopped and answered with "too costly"; below the
    // workstations' own time-out (10 s by default), so that they hear why.
    qint64 SearchBudgetUs = 5000000;
};

// The network side of the retrieval server: takes the frames of each connection
// (docs/formats.md, "Retrieval server frames"), hands each request to the service and writes
// its reply, or the error text with the error's number as status. A connection that sends what
// is not a request frame, or a request larger than a server takes, is closed. A request of a
// number not served, or whose header announces more than its kind needs
// (RetrievalService::MostRequestBytes), is refused on its header: its packet is passed over as
// it comes, never kept or read.
//
// One request per connection is answered at a time, one per turn of the event loop, and nothing
// more is read from a connection while its reply is unsent or its search runs. File requests
// (their check reads the file whole) run on threads of their own: small files, and files whose
// verdict is known, on two threads that no large file's check takes. A search that may be light
// by its first bytes (RetrievalService::MayBeLight) is judged on a thread of its own, or, while no
// heavy search runs or waits, on the light searches' thread, which then runs one judged light at
// once; every search runs on a pool of threads (SearchPool), the light ones first, fairly between
// addresses, never on the event loop: a client that
// pipelines requests or stops reading holds at most one request and one reply, and the others are
// served meanwhile. A file goes out in pieces as the client takes them, so that a connection holds
// at most one piece of it. Each connection opened, refused or closed and each request that failed
// is logged (ServerLog), with the client's address.
class RetrievalServer final : public QObject {
    Q_OBJECT

public:
    explicit RetrievalServer(RetrievalService& service, ServerLimits limits = {},
                             QObject* parent = nullptr);
    ~RetrievalServer() override;

    // Listens on `address` and `port` (0: any free port), over TLS with `tls` when it holds a
    // certificate; true on failure, the reason in `error`.
    [[nodiscard]] bool Listen(const QHostAddress& address, quint16 port, QString& error,
                              const QSslConfiguration& tls = {});
    quint16 Port() const { return server_->serverPort(); }
    // The places for connections: `asked` when given (above 0), else as many as an eighth of the
    // memory holds at what a connection that has spoken costs the server (about 20 KiB, over
    // `tls` 112 KiB) and half the open files allow (the other half for the connections that wait
    // for their first bytes), from 64 to 100,000.
    static qint32 Places(qint32 asked, bool tls);
    // The places this server holds, once listening.
    qint32 MostConnections() const { return limits_.MaxConnections; }
    QHostAddress Address() const { return server_->serverAddress(); }

    // The stages of a search off the event loop: whether it is light, judged on the judging
    // thread (or the light thread of a quiet pool), and its run on a search thread; and a file's
    // long check, on a thread of the long ones.
    enum class Stage { Judging, Running, LongFileCheck };
    // Called on the stage's thread as the stage begins for a request, with its packet: lets a
    // test hold a stage (made to wait) and see what is served meanwhile. Set before Listen.
    using StageProbe = std::function<void(Stage stage, const QByteArray& request)>;
    void SetStageProbe(StageProbe probe) { probe_ = std::move(probe); }

    // The reply bytes that the connections hold unsent now.
    qint64 ReplyBytesHeld() const;
    // The log of the connections and failed requests (standard error unless opened on a file).
    ServerLog& Log() { return log_; }

private:
    struct Connection;

    // Takes the connections the listener holds, at most a burst of them a turn and no more than
    // its first two milliseconds' work allows, to wait for their first bytes (WaitingConnections).
    void accept();
    // Gives the connection that spoke a place, or refuses it (ConnectionPlaces::GiveWay).
    void admit(int descriptor, const QHostAddress& peer, quint16 port);
    // The connections that may wait for their first bytes at once: what the open files allow.
    qint32 mostWaiting() const;
    // Logs a waiting connection's end.
    void waitedInVain(const QHostAddress& peer, quint16 port, WaitingConnections::Why why);
    void pump(QTcpSocket* socket);
    void written(QTcpSocket* socket);
    void drop(QTcpSocket* socket, const QString& reason);
    bool overBudget() const;
    // Puts the connection in line for the reply memory.
    void queueForMemory(Connection& connection);
    // Serves the connections in line for the reply memory, in turn, while there is room.
    void serveMemoryQueue();
    // Lets the socket read again up to one whole request.
    static void rearm(QTcpSocket* socket);
    // Answers the request whose header is in hand with its refusal when it is not served or
    // announces more than its kind needs (RetrievalService::RefusedAtHeader), and passes over
    // its packet; true when refused.
    bool refuseAtHeader(QTcpSocket* socket, Connection& connection, qint32 command,
                        qint32 bodyLength);
    // Hands the costly request to the pool; its reply comes back through `deliver`.
    void search(QTcpSocket* socket, Connection& connection, qint32 command,
                const QByteArray& request);
    void deliver(QTcpSocket* socket, quint64 id, const QByteArray& reply);
    // Writes the reply of the connection's request and what follows it.
    void send(QTcpSocket* socket, Connection& connection, const QByteArray& reply);
    bool sendPieces(QTcpSocket* socket, Connection& connection);
    qint32 firstRequestTimeout() const;
    // Closes a connection for a client of `peer` in a full server, the one ConnectionPlaces::
    // GiveWay chooses, if any.
    void makeRoom(const QString& newcomer, const QHostAddress& peer);
    // Closes the connections of `peer` whose client closed them and the event loop has not seen
    // closed yet: a terminal that closed its last operation's connection and opens the next one
    // holds no more than before. A look at each of them, never at another address's.
    void dropClosedFrom(const QHostAddress& peer);
    // What the kernel holds of a connection the event loop has seen nothing of: bytes sent a
    // moment ago (which a full server's burst of new connections may come before), or its end.
    static ConnectionLook::Seen look(QTcpSocket* socket);
    // Hands the file request to the file threads; its reply comes back through `deliverFile`.
    void readFile(QTcpSocket* socket, Connection& connection, qint32 command,
                  const QByteArray& request);
    // Answers a file request on a file thread: `quickOnly` on the threads of short checks, which
    // hand a long one on to the threads of long ones.
    void checkFile(QTcpSocket* socket, quint64 id, qint32 command, const QByteArray& request,
                   const std::shared_ptr<std::atomic<bool>>& gone, const QString& who,
                   const QString& address, QThread* home, bool quickOnly);
    // `file` (with `size` bytes to send after `reply`) may be null.
    void deliverFile(QTcpSocket* socket, quint64 id, const QByteArray& reply,
                     const std::shared_ptr<QFile>& file, qint64 size);
    // The connection sent or took something now: its idle time begins again.
    void touch(Connection& connection);
    QByteArray answer(Connection& connection, qint32 command, const QByteArray& request);
    // The error reply of the failed request (the pending error of the calling thread), logged
    // (a client's repeats counted); any thread.
    QByteArray failure(const QString& address, const QString& who, qint32 command,
                       const QString& detail);
    // A line of the log that the client at `address` caused.
    void log(const QHostAddress& address, const QString& who, const QString& text);

    RetrievalService& service_;
    ServerLimits limits_;
    QElapsedTimer clock_;
    std::unique_ptr<QTcpServer> server_;
    QSslConfiguration tls_;
    // Tells when the listener holds connections; they are taken by accept().
    QSocketNotifier* listening_ = nullptr;
    std::unique_ptr<WaitingConnections> waiting_;
    std::unordered_map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
    // The sockets by their connections' ids, and who holds which place.
    std::unordered_map<quint64, QTcpSocket*> byId_;
    ConnectionPlaces places_;
    quint64 lastId_ = 0;
    // The connections in line for the reply memory, by id, the first in line first.
    std::deque<quint64> memoryQueue_;
    bool servingMemoryQueue_ = false;
    std::unique_ptr<SearchPool> pool_;
    std::unique_ptr<QThreadPool> files_;
    std::unique_ptr<QThreadPool> quickFiles_;
    ServerLog log_;
    // Tells the log's lines left out once their time has come, also when all is quiet.
    QTimer* logTick_ = nullptr;
    StageProbe probe_;
};
