/*
 * Fetches one URL over a Qt socket and parses the HTTP/1.x answer by hand, passing the body on in
 * pieces. Run makes one round per request: it opens a new socket, sends what requestFor builds,
 * and lets the socket's signals and a silence timer drive a local event loop. The parser moves an
 * Answer through its phases as bytes arrive, and can stop halfway and resume at the next signal.
 * The first event to settle the outcome ends the loop; Run then returns, or starts another round
 * for a sign-in or a redirect.
 */
#include "setupactions/HttpGet.h"

#include <QEventLoop>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <optional>

namespace {

// A status or header line longer than this, or a head of more lines, is no answer to read.
constexpr qsizetype kMostLineBytes = 16 << 10;
constexpr int kMostHeadLines = 200;

// Body and ChunkData are read as raw bytes, the phases before Done otherwise line by line. A
// chunked answer goes round ChunkSize, ChunkData and ChunkEnd until a chunk of size 0 leads to
// Trailers.
enum class Phase { Status, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

// The reading of one answer from the bytes as they come.
struct Answer {
    Phase phase = Phase::Status;
    int status = 0;
    int lines = 0;
    bool chunked = false;
    std::optional<qint64> length;  // the body's declared length, when not chunked
    // Negative while a body without a declared length is read, which then runs until the
    // connection closes.
    qint64 left = 0;               // of the body or of the chunk being read
    QByteArray location;
};

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// These answers end with their head, even one that carries a Content-Length; waiting for a body
// would last until the timeout or the close.
bool bodyless(int status) {
    return status == 204 || status == 304 || (status >= 100 && status < 200);
}

// The request for `url`; with `signIn`, the user and password the URL names, as the basic
// scheme sends them.
QByteArray requestFor(const QUrl& url, bool signIn) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    // QUrl gives -1 when the URL names no port. The Host field carries a port when it differs from
    // the scheme's own: https with 443 leaves it out, https with 80 sends :80.
    const bool defaultPort =
        url.port() < 0 ||
        (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? url.port() == 443
                                                                                : url.port() == 80);
    // QUrl returns an IPv6 address without its brackets; they go back on, or its colons would run
    // into the port's.
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (!defaultPort)
        host += ':' + QByteArray::number(url.port());
    QByteArray authorization;
    if (signIn && !url.userName().isEmpty())
        authorization = "Authorization: Basic " +
                        (url.userName(QUrl::FullyDecoded) + u':' + url.password(QUrl::FullyDecoded))
                            .toUtf8()
                            .toBase64() +
                        "\r\n";
    // The pieces are handed on undecoded, hence the request for identity. Closing after the answer
    // fits one request per socket and lets the end of the connection mark the end of a body that
    // declares no length.
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + authorization +
           "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
}

}  // namespace

HttpGet::Outcome HttpGet::Run(const QUrl& first, qint32 timeoutMs, const Handlers& handlers) {
    status_ = 0;
    error_.clear();
    QUrl url = first;
    // A URL that names a user signs in when the server asks for it, once.
    bool signIn = false;
    for (int redirects = 0;; ++redirects) {
        // An answer that a next request replaces is read, not handed on.
        const auto passedOver = [&](int status) {
            // A 401 is passed over while the sign-in is still to be tried; a second 401 is final
            // and its body reaches the caller.
            return isRedirect(status) || (status == 401 && !signIn && !url.userName().isEmpty());
        };
        const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        std::unique_ptr<QTcpSocket> socket =
            secure ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
        // This bound is larger than kMostLineBytes, so a line without an end can reach the refusal
        // in read() before the socket stops filling.
        socket->setReadBufferSize(kReadAheadBytes);
        // Declared after the socket and so destroyed before it: the loop is the context of the
        // connections, which are gone by the time the socket's destructor runs.
        QEventLoop loop;
        QTimer silence;
        silence.setSingleShot(true);
        std::optional<Outcome> outcome;
        Answer answer;
        // The first outcome stands; later calls change neither it nor the error text, and do not
        // quit the loop again.
        const auto end = [&](Outcome how, const QString& why = {}) {
            if (outcome.has_value())
                return;
            outcome = how;
            error_ = why;
            loop.quit();
        };
        const auto fail = [&](const QString& why) { end(Outcome::Failed, why); };
        const auto deliver = [&](const QByteArray& piece) {
            if (!piece.isEmpty() && !passedOver(answer.status) && handlers.data &&
                !handlers.data(piece))
                end(Outcome::Stopped);
        };
        // Reads what the socket holds, as far as it goes; each step takes what it can.
        const auto read = [&] {
            // Runs until an outcome is set or the socket holds too little for the next step. The
            // phase lives in answer, so the next signal resumes where this call returned.
            while (!outcome.has_value()) {
                switch (answer.phase) {
                    case Phase::Status:
                    case Phase::Headers:
                    case Phase::ChunkSize:
                    case Phase::ChunkEnd:
                    case Phase::Trailers: {
                        if (!socket->canReadLine()) {
                            if (socket->bytesAvailable() > kMostLineBytes)
                                fail(QStringLiteral("risposta non valida"));
                            return;
                        }
                        const QByteArray line = socket->readLine(kMostLineBytes).trimmed();
                        if (answer.phase == Phase::Status) {
                            const QList<QByteArray> words = line.split(' ');
                            bool number = false;
                            // HTTP/1.1 200 OK gives 200. With a single word value(1) is empty, the
                            // conversion fails and the answer is refused.
                            answer.status = words.value(1).toInt(&number);
                            if (!line.startsWith("HTTP/1.") || !number || answer.status < 100 ||
                                answer.status > 999)
                                return fail(QStringLiteral("risposta non valida"));
                            answer.phase = Phase::Headers;
                        } else if (answer.phase == Phase::Headers) {
                            if (++answer.lines > kMostHeadLines)
                                return fail(QStringLiteral("risposta non valida"));
                            if (!line.isEmpty()) {
                                const qsizetype colon = line.indexOf(':');
                                const QByteArray name = line.left(colon).trimmed().toLower();
                                const QByteArray value = line.mid(colon + 1).trimmed();
                                bool number = false;
                                // indexOf gives -1 without a colon and 0 for an empty name; both
                                // are refused.
                                if (colon <= 0)
                                    return fail(QStringLiteral("risposta non valida"));
                                if (name == "content-length") {
                                    const qint64 length = value.toLongLong(&number);
                                    if (!number || length < 0)
                                        return fail(QStringLiteral("risposta non valida"));
                                    answer.length = length;
                                } else if (name == "transfer-encoding") {
                                    answer.chunked = value.toLower().endsWith("chunked");
                                } else if (name == "location") {
                                    answer.location = value;
                                }
                                // Goes on with the while loop, past the steps below, which belong
                                // to the blank line that ends the head.
                                continue;
                            }
                            // The head has ended: a provisional answer is followed by another.
                            if (answer.status >= 100 && answer.status < 200) {
                                // A fresh Answer drops the provisional head's fields and line
                                // count and returns to Phase::Status.
                                answer = Answer();
                                continue;
                            }
                            status_ = answer.status;
                            // Chunk sizes delimit the body then, so a Content-Length beside them
                            // is dropped and the length handler is not called.
                            if (answer.chunked)
                                answer.length.reset();
                            if (!passedOver(answer.status) && answer.length.has_value() &&
                                handlers.length && !handlers.length(*answer.length))
                                return end(Outcome::Stopped);
                            if (bodyless(answer.status) ||
                                (answer.length.has_value() && *answer.length == 0)) {
                                // The next pass of the while loop meets Phase::Done and calls end.
                                answer.phase = Phase::Done;
                            } else if (answer.chunked) {
                                answer.phase = Phase::ChunkSize;
                            } else {
                                answer.left = answer.length.value_or(-1);
                                answer.phase = Phase::Body;
                            }
                        } else if (answer.phase == Phase::ChunkSize) {
                            bool number = false;
                            // The size is hexadecimal and an extension may follow a semicolon:
                            // 1A;x=1 gives 26.
                            const qint64 size =
                                line.split(';').first().trimmed().toLongLong(&number, 16);
                            if (!number || size < 0)
                                return fail(QStringLiteral("risposta non valida"));
                            answer.left = size;
                            answer.phase = size == 0 ? Phase::Trailers : Phase::ChunkData;
                        } else if (answer.phase == Phase::ChunkEnd) {
                            // The line break after a chunk's data reads as an empty line; other
                            // text means the size and the data disagree.
                            if (!line.isEmpty())
                                return fail(QStringLiteral("risposta non valida"));
                            answer.phase = Phase::ChunkSize;
                        } else if (line.isEmpty()) {
                            answer.phase = Phase::Done;
                        }
                        break;
                    }
                    case Phase::Body:
                    case Phase::ChunkData: {
                        const qint64 available = socket->bytesAvailable();
                        if (available <= 0)
                            return;
                        // Stops at the end of the body or chunk, so what follows a chunk stays for
                        // the line reader. With 10 left and 6 waiting it takes 6 and leaves 4; the
                        // next 4 bring the count to 0 and change the phase.
                        const QByteArray piece = socket->read(
                            answer.left < 0 ? available : qMin(available, answer.left));
                        // A negative count stays as it is, so the test for 0 below cannot end a
                        // body of undeclared length.
                        if (answer.left > 0)
                            answer.left -= piece.size();
                        deliver(piece);
                        if (answer.left == 0)
                            answer.phase =
                                answer.phase == Phase::Body ? Phase::Done : Phase::ChunkEnd;
                        break;
                    }
                    case Phase::Done:
                        return end(Outcome::Done);
                }
            }
        };
        QObject::connect(&silence, &QTimer::timeout, &loop, [&] { end(Outcome::TimedOut); });
        QObject::connect(socket.get(), &QIODevice::readyRead, &loop, [&] {
            silence.start(timeoutMs);
            read();
        });
        QObject::connect(socket.get(), &QAbstractSocket::disconnected, &loop, [&] {
            // Bytes may still be buffered when the connection closes, so they are parsed before
            // the ending is judged. The fail call below takes effect when no outcome has been set
            // by then.
            read();
            // A body without a declared length ends with the connection.
            if (!outcome.has_value() && answer.phase == Phase::Body && answer.left < 0)
                end(Outcome::Done);
            fail(QStringLiteral("la connessione si è chiusa prima della fine della risposta"));
        });
        QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &loop, [&] {
            // A close by the server is no failure by itself: the disconnected handler reads what
            // is left and decides.
            if (socket->error() == QAbstractSocket::RemoteHostClosedError)
                return;
            fail(socket->errorString());
        });
        // With TLS this signal comes before the handshake, so there the request waits for
        // encrypted.
        QObject::connect(socket.get(), &QAbstractSocket::connected, &loop, [&] {
            if (!secure)
                socket->write(requestFor(url, signIn));
        });
        if (auto* tls = qobject_cast<QSslSocket*>(socket.get())) {
            QObject::connect(tls, &QSslSocket::encrypted, &loop,
                             [&] { socket->write(requestFor(url, signIn)); });
            tls->connectToHostEncrypted(url.host(), quint16(url.port(443)));
        } else {
            socket->connectToHost(url.host(), quint16(url.port(80)));
        }
        // Started before the first readyRead, so connecting and the TLS handshake fall under the
        // limit too.
        silence.start(timeoutMs);
        // A signal during the connect call may already have set the outcome. Its quit() had no
        // running loop to end, and end() would not call it again, so exec() must not start then.
        if (!outcome.has_value())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        // A loop ended from outside (the program quitting) ends the transfer too.
        if (!outcome.has_value())
            end(Outcome::Failed, QStringLiteral("interrotto"));
        socket->abort();
        // The same URL is asked again with the Authorization field. Status() goes back to 0, so a
        // repeat that fails before its head has come shows no old status.
        if (*outcome == Outcome::Done && status_ == 401 && passedOver(status_)) {
            signIn = true;
            status_ = 0;
            continue;
        }
        // A redirect without a Location is returned as Done with its 3xx status, its body dropped
        // by deliver.
        if (*outcome != Outcome::Done || !isRedirect(status_) || answer.location.isEmpty())
            return *outcome;

        // Location may be relative: /b/x replaces the path and keeps the current host.
        const QUrl next = url.resolved(QUrl::fromEncoded(answer.location));
        const QString scheme = next.scheme().toLower();
        // With 19 rounds behind it the test is 20 > 20 and the next request goes out; with 20 it
        // is refused.
        if (redirects + 1 > kMostRedirects || (scheme != u"http" && scheme != u"https") ||
            (secure && scheme != u"https")) {
            error_ = QStringLiteral("reindirizzamento rifiutato verso %1")
                         .arg(next.toDisplayString(QUrl::RemoveUserInfo));
            return Outcome::Failed;
        }
        url = next;
        // The next URL starts without credentials and sends them if it names a user and its server
        // answers 401.
        signIn = false;
        status_ = 0;
    }
}
