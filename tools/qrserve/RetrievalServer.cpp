#include "tools/qrserve/RetrievalServer.h"

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cstdio>

#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/ServerErrors.h"
#include "platform/session/TcpTransport.h"
#include "tools/qrserve/RetrievalService.h"
#include "tools/qrserve/SearchPool.h"
#include "tools/qrserve/WaitingConnections.h"

using KxRegSvr::TcpFrame::Header;
using KxRegSvr::TcpFrame::kHeaderSize;
using KxRegSvr::TcpFrame::kMaxRequestBody;

namespace {

// What a connection keeps of a file in its send buffer at a time.
constexpr qint64 kPiece = 256 << 10;
// Threads that answer file requests whose check reads a file whole, and threads that answer
// only the short ones (small files, verdicts known): a page never waits behind a large file.
constexpr qint32 kFileThreads = 2;
constexpr qint32 kQuickFileThreads = 2;
// The connections taken from the listener in one turn of the event loop: each costs an accept
// and a look, no socket of the server's, so that the kernel's queue is emptied faster than a
// flood of addresses fills it while the loop still serves the others' events between turns.
constexpr qint32 kAcceptBurst = 32;
// And the time a turn's accepts take, at most (the one that passes it ends the turn): a full line
// of connections that spoke hands one on for each newcomer, over TLS a handshake's set-up, so
// that a burst counted alone would hold a terminal's request behind thirty-two of them.
constexpr qint64 kAcceptTurnNs = 2000000;
// The connections the kernel holds for the listener meanwhile (`somaxconn` allowing).
constexpr qint32 kListenBacklog = 4096;
// Open files kept beside the connections and the waiting ones: the catalogue's, the served
// files', the log's.
constexpr rlim_t kOtherFiles = 256;
// What a connection that has spoken costs the server's memory, at most: its socket, buffers,
// timers and entries, about 19 KiB measured; over TLS its handshake's state too, about 110 KiB.
// And the share of the machine's memory the places take at most.
constexpr qint64 kPlaceBytes = 20 << 10;
constexpr qint64 kTlsPlaceBytes = 112 << 10;
constexpr qint64 kPlacesMemoryShare = 8;
// The places when nothing else tells, at least and at most.
constexpr qint32 kLeastPlaces = 64;
constexpr qint32 kMostPlaces = 100000;
// The connections that wait for their first bytes, when the open files allow no more.
constexpr qint32 kLeastWaiting = 64;
// How long the listener rests when no file is left for a connection.
constexpr qint32 kNoFilesRestMs = 100;
// How often the log tells the lines it left out, when their time has come.
constexpr qint32 kLogTickMs = 10000;
// Threads beside the search threads that run light searches only; the judging of which
// searches are light has a thread of its own and never waits for a search.
constexpr qint32 kLightThreads = 1;
constexpr qint32 kJudgeThreads = 1;
// The frame's header and the request's command: what a request is judged by before its packet
// is read.
constexpr qint32 kCommandHead = kHeaderSize + 4;
// The first byte a TLS client sends: the content type of a handshake record.
constexpr char kTlsHandshakeRecord = 0x16;

// Why a TLS connection was closed before its handshake ended. The TLS library reads a first
// record that is no TLS at all (a plain request) as of a wrong version, or as an HTTP request:
// then the client speaks plain TCP, which the line says in the words of the workstation's own
// message, as it is a setting to mend.
QString handshakeFault(const QString& said) {
    if (said.contains(QLatin1String("wrong version number"), Qt::CaseInsensitive) ||
        said.contains(QLatin1String("http request"), Qt::CaseInsensitive))
        return QStringLiteral(
                   "closed: it speaks plain TCP, not TLS (%1), and this server has a certificate "
                   "and speaks TLS only: the workstation must ask for it (\"Tls=1\" of its "
                   "section \"QRSERVER\")")
            .arg(said);
    return QStringLiteral("closed: the TLS handshake failed: %1").arg(said);
}
// The socket holds at most one whole request: once full, the kernel's window closes and the
// client waits, instead of the server's memory growing.
constexpr qint64 kReadBuffer = kHeaderSize + kMaxRequestBody;

// The bytes a socket holds unsent: the plain ones and, over TLS, the enciphered ones.
qint64 unsent(const QTcpSocket* socket) {
    qint64 bytes = socket->bytesToWrite();
    if (const auto* tls = qobject_cast<const QSslSocket*>(socket))
        bytes += tls->encryptedBytesToWrite();
    return bytes;
}

// A client as the log names it.
QString clientName(const QHostAddress& peer, quint16 port) {
    return QStringLiteral("%1:%2").arg(peer.toString(), QString::number(port));
}

QString perAddressRefusal(qint32 most) {
    return QStringLiteral("refused: %1 connections from this address are open, the most taken")
        .arg(most);
}

QString seconds(qint32 ms) {
    return QString::number(ms / 1000.0, 'g', 3);
}

}  // namespace

// The timers belong to the socket: a timer that ends its connection goes with the socket, later.
struct RetrievalServer::Connection {
    quint64 Id = 0;  // a reply from the pool finds its connection by it, not by the socket
    // Set when the connection ends: a search queued for it need not run.
    std::shared_ptr<std::atomic<bool>> Gone = std::make_shared<std::atomic<bool>>(false);
    QHostAddress Peer;
    QString Name;  // "address:port", for the log
    QTimer* Idle = nullptr;
    QTimer* Frame = nullptr;
    QTimer* Drain = nullptr;
    bool Writing = false;       // a reply is under way: no further request is read
    bool AwaitsMemory = false;  // in line for the reply memory
    bool Received = false;      // the client has sent something
    qint64 LastActive = 0;      // when it last sent or took something, on the server's clock
    qint64 Admitted = 0;        // when it took its place, on the server's clock
    qint32 Requests = 0;
    // The file of the reply under way and how much of it is still to send.
    std::shared_ptr<QFile> Stream;
    qint64 StreamLeft = 0;
    // The bytes of a request refused at its header that are still to come: passed over unread.
    qint64 Skip = 0;
};

RetrievalServer::RetrievalServer(RetrievalService& service, ServerLimits limits, QObject* parent)
    : QObject(parent), service_(service), limits_(limits) {
    clock_.start();
    if (limits_.SearchThreads <= 0)
        limits_.SearchThreads = std::clamp(QThread::idealThreadCount(), 2, 8);
    // One thread more, for light searches only: however many heavy ones run, a small search
    // finds a thread. And one that judges them, so that judging waits for no search.
    service_.SetSearching(limits_.SearchThreads + kLightThreads + kJudgeThreads,
                          limits_.SearchBudgetUs);
    pool_ = std::make_unique<SearchPool>(limits_.SearchThreads, kLightThreads, kJudgeThreads);
    files_ = std::make_unique<QThreadPool>();
    files_->setMaxThreadCount(kFileThreads);
    quickFiles_ = std::make_unique<QThreadPool>();
    quickFiles_->setMaxThreadCount(kQuickFileThreads);
    logTick_ = new QTimer(this);
    connect(logTick_, &QTimer::timeout, this, [this] { log_.Tick(); });
    logTick_->start(kLogTickMs);
}

RetrievalServer::~RetrievalServer() {
    // No connection is taken or handed on any more.
    delete listening_;
    listening_ = nullptr;
    waiting_.reset();
    // The searches and file checks that run end before the service and the connections go.
    pool_.reset();
    // A short check may hand its request on to the long ones: those end last.
    quickFiles_->waitForDone();
    quickFiles_.reset();
    files_->waitForDone();
    files_.reset();
    log_.Flush();
}

bool RetrievalServer::Listen(const QHostAddress& address, quint16 port, QString& error,
                             const QSslConfiguration& tls) {
    tls_ = tls;
    limits_.MaxConnections = Places(limits_.MaxConnections, !tls_.localCertificate().isNull());
    server_ = std::make_unique<QTcpServer>();
    server_->setListenBacklogSize(kListenBacklog);
    if (!server_->listen(address, port)) {
        error = server_->errorString();
        return true;
    }
    // The connections are taken here, not by the listener: each waits, a bare descriptor, for its
    // first bytes before it asks for a place.
    server_->pauseAccepting();
    waiting_ = std::make_unique<WaitingConnections>(
        mostWaiting(), firstRequestTimeout(),
        [this](int descriptor, const QHostAddress& peer, quint16 peerPort) {
            admit(descriptor, peer, peerPort);
        },
        [this](const QHostAddress& peer, quint16 peerPort, WaitingConnections::Why why) {
            waitedInVain(peer, peerPort, why);
        },
        [this](const QHostAddress& peer) { return places_.Terminal(peer); });
    if (!waiting_->Open(error))
        return true;
    listening_ = new QSocketNotifier(server_->socketDescriptor(), QSocketNotifier::Read, this);
    connect(listening_, &QSocketNotifier::activated, this, [this] { accept(); });
    return false;
}

qint32 RetrievalServer::Places(qint32 asked, bool tls) {
    if (asked > 0)
        return asked;
    qint64 most = kMostPlaces;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        most = std::min(most, qint64{pages} * pageSize / kPlacesMemoryShare /
                                  (tls ? kTlsPlaceBytes : kPlaceBytes));
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        const auto room = static_cast<qint64>(files.rlim_cur) - static_cast<qint64>(kOtherFiles);
        most = std::min(most, room / 2);
    }
    return static_cast<qint32>(std::max<qint64>(most, kLeastPlaces));
}

qint32 RetrievalServer::mostWaiting() const {
    // As many as the open files allow beside the connections and the server's own files: a
    // connection that finds no file is left in the kernel's queue, where it stops the others.
    qint32 most = kLeastWaiting;
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        const rlim_t room = files.rlim_cur == RLIM_INFINITY ? rlim_t{1} << 20 : files.rlim_cur;
        const rlim_t kept = static_cast<rlim_t>(limits_.MaxConnections) + kOtherFiles;
        if (room > kept + kLeastWaiting)
            most = static_cast<qint32>(std::min<rlim_t>(room - kept, rlim_t{1} << 20));
    }
    return limits_.MaxWaiting > 0 ? std::min(most, limits_.MaxWaiting) : most;
}

void RetrievalServer::waitedInVain(const QHostAddress& peer, quint16 port,
                                   WaitingConnections::Why why) {
    const QString name = clientName(peer, port);
    switch (why) {
        case WaitingConnections::Why::Client:
            // Nothing was asked: nothing to tell.
            break;
        case WaitingConnections::Why::TimedOut:
            log(peer, name,
                QStringLiteral("closed: no request within %1 s")
                    .arg(seconds(firstRequestTimeout())));
            break;
        case WaitingConnections::Why::Full:
            log(peer, name,
                QStringLiteral("closed: it sent no request, and %1 connections that sent nothing "
                               "wait, the most taken")
                    .arg(waiting_->Count() + 1));
            break;
    }
}

void RetrievalServer::log(const QHostAddress& address, const QString& who, const QString& text) {
    log_.Client(address.toString(), who, text);
}

qint32 RetrievalServer::firstRequestTimeout() const {
    return std::min(limits_.FirstRequestTimeoutMs, limits_.IdleTimeoutMs);
}

void RetrievalServer::touch(Connection& connection) {
    connection.LastActive = clock_.elapsed();
    connection.Idle->start(connection.Received ? limits_.IdleTimeoutMs : firstRequestTimeout());
}

void RetrievalServer::makeRoom(const QString& newcomer, const QHostAddress& peer) {
    const ConnectionPlaces::Choice chosen =
        places_.GiveWay(peer, [this](quint64 id) { return look(byId_.at(id)); });
    if (chosen.Reason == ConnectionPlaces::Why::None)
        return;
    QTcpSocket* socket = byId_.at(chosen.Id);
    switch (chosen.Reason) {
        case ConnectionPlaces::Why::None:
            break;
        case ConnectionPlaces::Why::Closed:
            drop(socket, QStringLiteral("closed by the client"));
            break;
        case ConnectionPlaces::Why::Share: {
            const Connection& connection = *connections_.at(socket);
            drop(socket,
                 QStringLiteral("closed: idle for %1 s, its address holding %2 of the places, "
                                "and %3 of an address holding %4 needed its place")
                     .arg(seconds(static_cast<qint32>(clock_.elapsed() - connection.LastActive)),
                          QString::number(places_.From(connection.Peer)), newcomer,
                          QString::number(places_.From(peer))));
            break;
        }
    }
}

void RetrievalServer::dropClosedFrom(const QHostAddress& peer) {
    for (const quint64 id : places_.Of(peer)) {
        QTcpSocket* socket = byId_.at(id);
        if (look(socket) == ConnectionLook::Seen::Closed)
            drop(socket, QStringLiteral("closed by the client"));
    }
}

ConnectionLook::Seen RetrievalServer::look(QTcpSocket* socket) {
    if (socket->bytesAvailable() > 0)
        return ConnectionLook::Seen::Bytes;
    return ConnectionLook::At(static_cast<int>(socket->socketDescriptor()));
}

qint64 RetrievalServer::ReplyBytesHeld() const {
    qint64 held = 0;
    for (const auto& [socket, connection] : connections_)
        held += unsent(socket);
    return held;
}

void RetrievalServer::accept() {
    const int listener = static_cast<int>(server_->socketDescriptor());
    const qint64 began = clock_.nsecsElapsed();
    for (qint32 taken = 0; taken < kAcceptBurst && clock_.nsecsElapsed() - began < kAcceptTurnNs;
         ++taken) {
        sockaddr_storage from{};
        socklen_t size = sizeof(from);
        const int descriptor = ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &size,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (errno == EMFILE || errno == ENFILE) {
                // No file for it: the listener rests a moment rather than spin on the queue.
                log_.Client(QStringLiteral("server"), QStringLiteral("server"),
                            QStringLiteral("no connection taken for %1 ms: %2 (%3 open, %4 "
                                           "waiting for their first bytes)")
                                .arg(QString::number(kNoFilesRestMs),
                                     errno == EMFILE
                                         ? QStringLiteral("the server's open files are at their "
                                                          "limit")
                                         : QStringLiteral("the system's open files are at their "
                                                          "limit"),
                                     QString::number(connections_.size()),
                                     QString::number(waiting_->Count())));
                listening_->setEnabled(false);
                QTimer::singleShot(kNoFilesRestMs, this, [this] { listening_->setEnabled(true); });
            }
            return;
        }
        quint16 port = 0;
        const QHostAddress peer(reinterpret_cast<const sockaddr*>(&from));
        if (from.ss_family == AF_INET)
            port = ntohs(reinterpret_cast<const sockaddr_in*>(&from)->sin_port);
        else if (from.ss_family == AF_INET6)
            port = ntohs(reinterpret_cast<const sockaddr_in6*>(&from)->sin6_port);
        // An address holds its share of the places and of the waiting connections together; at
        // its share it first lets go of the connections that its client closed.
        const auto held = [&] { return places_.From(peer) + waiting_->From(peer); };
        if (held() >= limits_.MaxPerAddress)
            dropClosedFrom(peer);
        if (held() >= limits_.MaxPerAddress) {
            ::close(descriptor);
            log(peer, clientName(peer, port), perAddressRefusal(limits_.MaxPerAddress));
            continue;
        }
        waiting_->Add(descriptor, peer, port);
    }
}

void RetrievalServer::admit(int descriptor, const QHostAddress& peer, quint16 port) {
    const QString name = clientName(peer, port);
    QString refusal;
    // A full server first lets go of the address's connections that their client closed.
    if (static_cast<qint32>(connections_.size()) >= limits_.MaxConnections)
        dropClosedFrom(peer);
    const qint32 fromPeer = places_.From(peer);
    // An address that holds fewer than another may find room (ConnectionPlaces' rule).
    if (static_cast<qint32>(connections_.size()) >= limits_.MaxConnections &&
        fromPeer < limits_.MaxPerAddress)
        makeRoom(name, peer);
    if (static_cast<qint32>(connections_.size()) >= limits_.MaxConnections)
        refusal = QStringLiteral("refused: %1 connections are open, the most taken")
                      .arg(connections_.size());
    else if (fromPeer >= limits_.MaxPerAddress)
        refusal = perAddressRefusal(limits_.MaxPerAddress);
    if (!refusal.isEmpty()) {
        log(peer, name, refusal);
        ::close(descriptor);
        return;
    }
    QTcpSocket* socket =
        tls_.localCertificate().isNull() ? new QTcpSocket(this) : new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    socket->setReadBufferSize(kReadBuffer);
    auto connection = std::make_unique<Connection>();
    connection->Id = ++lastId_;
    connection->Peer = peer;
    connection->Name = name;
    connection->Admitted = clock_.elapsed();
    connection->Idle = new QTimer(socket);
    connection->Frame = new QTimer(socket);
    connection->Drain = new QTimer(socket);
    for (QTimer* timer : {connection->Idle, connection->Frame, connection->Drain})
        timer->setSingleShot(true);
    connect(connection->Idle, &QTimer::timeout, this, [this, socket] {
        const auto found = connections_.find(socket);
        if (found != connections_.end() && !found->second->Received)
            drop(socket, QStringLiteral("closed: no request within %1 s")
                             .arg(seconds(firstRequestTimeout())));
        else
            drop(socket,
                 QStringLiteral("closed: idle for %1 s").arg(seconds(limits_.IdleTimeoutMs)));
    });
    connect(connection->Frame, &QTimer::timeout, this, [this, socket] {
        drop(socket, QStringLiteral("closed: a request did not arrive whole within %1 s")
                         .arg(seconds(limits_.FrameTimeoutMs)));
    });
    connect(connection->Drain, &QTimer::timeout, this, [this, socket] {
        // A client whose next piece waits in line for the reply memory has taken all it
        // was given: the wait is the others', not its own.
        const auto found = connections_.find(socket);
        if (found != connections_.end() && found->second->AwaitsMemory && unsent(socket) == 0) {
            found->second->Drain->start(limits_.DrainTimeoutMs);
            return;
        }
        drop(socket, QStringLiteral("closed: the client took none of its reply for %1 s")
                         .arg(seconds(limits_.DrainTimeoutMs)));
    });
    // A connection that sends nothing holds a place that a working client could use.
    touch(*connection);
    byId_.emplace(connection->Id, socket);
    places_.Add(connection->Id, peer, connection->Admitted);
    connections_.emplace(socket, std::move(connection));
    log(peer, name, QStringLiteral("connected (%1 open)").arg(connections_.size()));
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const auto found = connections_.find(socket);
        if (found == connections_.end())
            return;
        found->second->Received = true;
        places_.Spoke(found->second->Id, clock_.elapsed());
        touch(*found->second);
        pump(socket);
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { written(socket); });
    connect(socket, &QTcpSocket::disconnected, this,
            [this, socket] { drop(socket, QStringLiteral("closed by the client")); });
    if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
        // Where the site asks for certificates, a handshake ends only with one its authority
        // signed: the one mark a stranger cannot make.
        if (tls_.peerVerifyMode() == QSslSocket::VerifyPeer) {
            connect(tls, &QSslSocket::encrypted, this, [this, tls] {
                const auto found = connections_.find(tls);
                if (found != connections_.end() && !tls->peerCertificate().isNull())
                    places_.Certified(found->second->Id);
            });
        }
        connect(tls, &QSslSocket::encryptedBytesWritten, this, [this, socket] { written(socket); });
        connect(tls, &QSslSocket::sslErrors, this, [this, socket](const QList<QSslError>& e) {
            const auto found = connections_.find(socket);
            if (found == connections_.end() || e.isEmpty())
                return;
            QStringList causes;
            for (const QSslError& error : e)
                causes << error.errorString();
            log(found->second->Peer, found->second->Name,
                QStringLiteral("TLS refused: %1").arg(causes.join(QLatin1String("; "))));
        });
    }
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) {
                if (error == QAbstractSocket::RemoteHostClosedError)
                    return;
                // Whatever stops a handshake (the client's refusal, or a key the library would
                // not take as it began) is logged with its cause.
                const auto* tls = qobject_cast<const QSslSocket*>(socket);
                if (tls != nullptr && !tls->isEncrypted()) {
                    drop(socket, handshakeFault(socket->errorString()));
                    return;
                }
                drop(socket, QStringLiteral("closed: %1").arg(socket->errorString()));
            });
    // A TLS connection begins its handshake at once, before it has a request: the server's
    // limits and time-outs hold for a client that never ends it. Begun only now that every
    // handler is connected: a handshake that fails as it starts (a key the library will not take)
    // is heard, logged with its cause and closed, never left to the client's time-out.
    if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
        tls->setSslConfiguration(tls_);
        tls->startServerEncryption();
    }
}

void RetrievalServer::drop(QTcpSocket* socket, const QString& reason) {
    const auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    Connection& connection = *found->second;
    log(connection.Peer, connection.Name,
        QStringLiteral("%1, after %2 requests").arg(reason, QString::number(connection.Requests)));
    connection.Idle->stop();
    connection.Frame->stop();
    connection.Drain->stop();
    connection.Gone->store(true);
    // A search of its that waits for a thread lets its request go now.
    if (connection.Writing)
        pool_->Withdraw(connection.Peer.toString());
    const QHostAddress peer = connection.Peer;
    places_.Remove(connection.Id);
    byId_.erase(connection.Id);
    connections_.erase(found);
    if (places_.From(peer) == 0)
        log_.Ended(peer.toString());
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    // Its unsent reply no longer counts.
    serveMemoryQueue();
}

bool RetrievalServer::overBudget() const {
    return ReplyBytesHeld() >= limits_.ReplyMemory;
}

void RetrievalServer::queueForMemory(Connection& connection) {
    if (connection.AwaitsMemory)
        return;
    connection.AwaitsMemory = true;
    memoryQueue_.push_back(connection.Id);
}

void RetrievalServer::serveMemoryQueue() {
    // Served from the loop below already: it goes on with the next in turn.
    if (servingMemoryQueue_)
        return;
    servingMemoryQueue_ = true;
    // One connection at a time, in the order they began to wait, while there is room: a file
    // under way waits its turn like a new request, so that every client is served in turn.
    while (!memoryQueue_.empty() && !overBudget()) {
        const quint64 id = memoryQueue_.front();
        memoryQueue_.pop_front();
        const auto found = byId_.find(id);
        if (found == byId_.end())
            continue;
        QTcpSocket* socket = found->second;
        Connection& connection = *connections_.at(socket);
        connection.AwaitsMemory = false;
        if (connection.Stream)
            (void)sendPieces(socket, connection);
        else
            pump(socket);
    }
    servingMemoryQueue_ = false;
}

bool RetrievalServer::sendPieces(QTcpSocket* socket, Connection& connection) {
    while (connection.StreamLeft > 0 && unsent(socket) < kPiece) {
        // The reply memory is spent: the next piece waits its turn with the new requests.
        if (overBudget()) {
            queueForMemory(connection);
            return false;
        }
        const QByteArray piece = connection.Stream->read(std::min(kPiece, connection.StreamLeft));
        // A file cut short under the server cannot fill the length already sent.
        if (piece.isEmpty()) {
            drop(socket, QStringLiteral("closed: the file %1 could not be read whole")
                             .arg(connection.Stream->fileName()));
            return true;
        }
        connection.StreamLeft -= piece.size();
        if (socket->write(piece) != piece.size()) {
            drop(socket, QStringLiteral("closed: %1").arg(socket->errorString()));
            return true;
        }
    }
    if (connection.StreamLeft == 0)
        connection.Stream.reset();
    return false;
}

void RetrievalServer::written(QTcpSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    Connection& connection = *found->second;
    touch(connection);
    if (connection.Stream && sendPieces(socket, connection))
        return;
    if (!connection.Writing)
        return;
    if (unsent(socket) > 0 || connection.Stream) {
        // The client took something: it has the whole drain time again.
        connection.Drain->start(limits_.DrainTimeoutMs);
        serveMemoryQueue();
        return;
    }
    connection.Writing = false;
    connection.Drain->stop();
    // Its reply is out: between requests it is idle, its next one begun when bytes of it came.
    places_.Done(connection.Id, clock_.elapsed());
    if (socket->bytesAvailable() > 0)
        places_.Spoke(connection.Id, clock_.elapsed());
    serveMemoryQueue();
    // The next request waits its turn behind the other connections' events.
    QTimer::singleShot(0, this, [this, socket] { pump(socket); });
}

void RetrievalServer::pump(QTcpSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    Connection& connection = *found->second;
    // The packet of a request refused at its header is passed over as it comes, never kept.
    if (connection.Skip > 0) {
        const qint64 skipped = socket->skip(std::min(connection.Skip, socket->bytesAvailable()));
        connection.Skip -= std::max<qint64>(skipped, 0);
        if (connection.Skip > 0) {
            rearm(socket);
            return;
        }
        connection.Frame->stop();
    }
    if (connection.Writing)
        return;
    const QByteArray head = socket->peek(kCommandHead);
    qint32 bodyLength = 0;
    const Header header = KxRegSvr::TcpFrame::ReadHeader(head, kMaxRequestBody, bodyLength);
    if (header == Header::BadMagic || header == Header::BadLength) {
        // A workstation that asks for TLS begins with a handshake record: told as such, in the
        // words its own message uses, as it is a setting to mend on one side or the other.
        if (header == Header::BadMagic && head.startsWith(kTlsHandshakeRecord) &&
            qobject_cast<QSslSocket*>(socket) == nullptr) {
            drop(socket,
                 QStringLiteral("closed: it asks for TLS, and this server has no certificate "
                                "(\"Certificate\" of section \"QRSERVE\") and speaks plain TCP; "
                                "with TLS on both sides (\"Tls=1\" of the workstation's section "
                                "\"QRSERVER\"), or on neither, the connection succeeds"));
            return;
        }
        // Not one of our clients, or one gone wrong: nothing it sends can be trusted.
        drop(socket, QStringLiteral("closed: it sent what is not a request"));
        return;
    }
    // A request not served, or larger than its kind needs, is refused on its header: its packet
    // is neither kept nor read.
    if (header != Header::Incomplete && head.size() == kCommandHead &&
        refuseAtHeader(socket, connection,
                       qFromLittleEndian<qint32>(head.constData() + kHeaderSize), bodyLength))
        return;
    if (header == Header::Incomplete || socket->bytesAvailable() < kHeaderSize + bodyLength) {
        if (socket->bytesAvailable() > 0 && !connection.Frame->isActive())
            connection.Frame->start(limits_.FrameTimeoutMs);
        rearm(socket);
        return;
    }
    // A whole request has come: the connection is busy until its reply is out.
    places_.Asked(connection.Id, clock_.elapsed());
    // The reply memory is spent, or others wait for it: the request waits its turn.
    if (connection.AwaitsMemory || overBudget() ||
        (!memoryQueue_.empty() && !servingMemoryQueue_)) {
        queueForMemory(connection);
        return;
    }
    connection.Frame->stop();
    const QByteArray frame = socket->read(kHeaderSize + bodyLength);
    qint32 command = 0;
    QByteArray request;
    (void)KxRegSvr::TcpFrame::SplitBody(frame.mid(kHeaderSize), command, request);
    ++connection.Requests;
    connection.Writing = true;
    if (RetrievalService::Costly(command)) {
        search(socket, connection, command, request);
        return;
    }
    if (RetrievalService::ReadsFiles(command)) {
        readFile(socket, connection, command, request);
        return;
    }
    send(socket, connection, answer(connection, command, request));
}

void RetrievalServer::rearm(QTcpSocket* socket) {
    // A socket whose buffer was once full reads no more until told that there is room again:
    // the rest of a request that it holds in part has to come in.
    socket->setReadBufferSize(0);
    socket->setReadBufferSize(kReadBuffer);
}

bool RetrievalServer::refuseAtHeader(QTcpSocket* socket, Connection& connection, qint32 command,
                                     qint32 bodyLength) {
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    if (!service_.RefusedAtHeader(command, bodyLength - 4))
        return false;
    ++connection.Requests;
    connection.Writing = true;
    places_.Asked(connection.Id, clock_.elapsed());
    // The rest of the frame, however long, is passed over as it comes, within the frame's time.
    (void)socket->skip(kCommandHead);
    connection.Skip = kHeaderSize + bodyLength - kCommandHead;
    if (connection.Skip > 0 && !connection.Frame->isActive())
        connection.Frame->start(limits_.FrameTimeoutMs);
    send(socket, connection,
         failure(connection.Peer.toString(), connection.Name, command,
                 QStringLiteral("refused on its header, %1 bytes announced").arg(bodyLength)));
    pump(socket);
    return true;
}

void RetrievalServer::search(QTcpSocket* socket, Connection& connection, qint32 command,
                             const QByteArray& request) {
    // A search waiting its turn is no idle connection.
    connection.Idle->stop();
    // Whether it is light is judged on the judging thread, never behind a search: judging reads
    // the rows and the keys' counts, as many as a light search may have. A light one goes to the
    // light ones, the least costly first; a heavy one waits its turn with the heavy ones. While
    // no heavy search runs or waits, the light thread judges too, and runs there and then a
    // search it finds light (SearchPool::SubmitJudged).
    SearchPool* pool = pool_.get();
    const auto run = [this, socket, command, request, id = connection.Id, gone = connection.Gone,
                      who = connection.Name, address = connection.Peer.toString()](qint32 place) {
        if (gone->load())
            return;
        if (probe_)
            probe_(Stage::Running, request);
        Err::Clear();
        KxRtxOle::Utility::ErrorClear();
        QString detail;
        QByteArray packet = request;
        const QByteArray reply =
            service_.Answer(command, packet, detail, place)
                ? failure(address, who, command, detail)
                : KxRegSvr::TcpFrame::Encode(KxRegSvr::TcpFrame::kAnswered, packet);
        QMetaObject::invokeMethod(
            this, [this, socket, id, reply] { deliver(socket, id, reply); }, Qt::QueuedConnection);
    };
    const QString client = connection.Peer.toString();
    // A search that cannot be light by its first bytes (more rows than a light one has, or
    // rows longer) is heavy unjudged: the judging thread never unpacks more than a light search
    // holds, and no judgment waits behind a large request's.
    if (!RetrievalService::MayBeLight(command, request)) {
        pool->Submit(client, run, SearchPool::Kind::Heavy, 0, connection.Gone);
        return;
    }
    pool->Submit(
        client,
        [this, pool, client, run, command, request, gone = connection.Gone](qint32 place) {
            if (gone->load())
                return;
            if (probe_)
                probe_(Stage::Judging, request);
            qint64 cost = 0;
            const bool light = service_.Light(command, request, place, &cost);
            pool->SubmitJudged(client, run, light, cost, place, gone);
        },
        SearchPool::Kind::Judge, 0, connection.Gone);
}

void RetrievalServer::deliver(QTcpSocket* socket, quint64 id, const QByteArray& reply) {
    const auto found = connections_.find(socket);
    if (found == connections_.end() || found->second->Id != id)
        return;
    touch(*found->second);
    send(socket, *found->second, reply);
}

void RetrievalServer::send(QTcpSocket* socket, Connection& connection, const QByteArray& reply) {
    if (socket->write(reply) != reply.size()) {
        drop(socket, QStringLiteral("closed: %1").arg(socket->errorString()));
        return;
    }
    if (connection.Stream && sendPieces(socket, connection))
        return;
    connection.Drain->start(limits_.DrainTimeoutMs);
}

void RetrievalServer::readFile(QTcpSocket* socket, Connection& connection, qint32 command,
                               const QByteArray& request) {
    // A file being checked is no idle connection.
    connection.Idle->stop();
    quickFiles_->start([this, socket, command, request, id = connection.Id, gone = connection.Gone,
                        who = connection.Name, address = connection.Peer.toString(),
                        home = thread()] {
        checkFile(socket, id, command, request, gone, who, address, home, true);
    });
}

void RetrievalServer::checkFile(QTcpSocket* socket, quint64 id, qint32 command,
                                const QByteArray& request,
                                const std::shared_ptr<std::atomic<bool>>& gone, const QString& who,
                                const QString& address, QThread* home, bool quickOnly) {
    if (gone->load())
        return;
    if (!quickOnly && probe_)
        probe_(Stage::LongFileCheck, request);
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    QString detail;
    QByteArray reply;
    RetrievalService::FileReply found;
    std::shared_ptr<QFile> file;
    qint64 size = 0;
    if (service_.AnswerFile(command, request, quickOnly, found, detail)) {
        reply = failure(address, who, command, detail);
    } else if (found.Deferred) {
        // A long check: on the threads of long ones, the short ones meanwhile served here.
        files_->start([this, socket, id, command, request, gone, who, address, home] {
            checkFile(socket, id, command, request, gone, who, address, home, false);
        });
        return;
    } else {
        // The frame's header and the reply's start; a file's bytes follow in pieces.
        reply = KxRegSvr::TcpFrame::Encode(KxRegSvr::TcpFrame::kAnswered, found.Head);
        if (found.File) {
            qToLittleEndian<quint32>(static_cast<quint32>(4 + found.Head.size() + found.Size),
                                     reply.data() + 4);
            found.File->moveToThread(home);
            file = std::move(found.File);
            size = found.Size;
        }
    }
    QMetaObject::invokeMethod(
        this, [this, socket, id, reply, file, size] { deliverFile(socket, id, reply, file, size); },
        Qt::QueuedConnection);
}

void RetrievalServer::deliverFile(QTcpSocket* socket, quint64 id, const QByteArray& reply,
                                  const std::shared_ptr<QFile>& file, qint64 size) {
    const auto found = connections_.find(socket);
    if (found == connections_.end() || found->second->Id != id)
        return;
    Connection& connection = *found->second;
    touch(connection);
    if (file) {
        connection.Stream = file;
        connection.StreamLeft = size;
    }
    send(socket, connection, reply);
}

QByteArray RetrievalServer::answer(Connection& connection, qint32 command,
                                   const QByteArray& request) {
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    QString detail;
    QByteArray packet = request;
    if (!service_.Answer(command, packet, detail))
        return KxRegSvr::TcpFrame::Encode(KxRegSvr::TcpFrame::kAnswered, packet);
    return failure(connection.Peer.toString(), connection.Name, command, detail);
}

QByteArray RetrievalServer::failure(const QString& address, const QString& who, qint32 command,
                                    const QString& detail) {
    qint32 number = KxRtxOle::Utility::LastErrorNumber();
    if (number == KxRegSvr::TcpFrame::kAnswered)
        number = 20000;
    QString text = KxRtxOle::Utility::LastErrorDescription();
    if (text.isEmpty())
        text = KxRegSvr::ServerErrors::Wire(KxRegSvr::ServerErrors::Refusal::Failed,
                                            {QString::number(command)});
    // The server's own paths and file contents stay in the operator's log.
    log_.Failed(address, who,
                QStringLiteral("request %1 failed: error %2: %3%4")
                    .arg(command)
                    .arg(number)
                    .arg(text, detail.isEmpty() ? QString() : " (" + detail + ")"));
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return KxRegSvr::TcpFrame::Encode(number, text.toUtf8());
}
