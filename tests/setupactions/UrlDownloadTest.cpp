/*
 * Drives UrlDownload::Fetch and CurlGet against small HTTP and HTTPS servers on the loopback
 * address, and checks both the bytes delivered and the words a failure leaves behind. A test
 * scripts its answers as lists of pieces, ScriptedHttp sends them with a set gap, and the
 * fixture's fetch downloads over a file that already holds "keep", so that an unwanted write
 * shows. Servers and downloads share the test's thread: a download has to process Qt events while
 * it waits, or no answer would be sent. The last test calls two readers of CurlGet directly, with
 * no network.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "TestFiles.h"
#include "platform/rtx/UtilityErrors.h"
#include "setupactions/CurlGet.h"
#include "setupactions/UrlDownload.h"

namespace {

// A server of the test's own. Each request is answered by `answer` from its head: pieces sent
// `gapMs` apart, then the connection closed.
class ScriptedHttp final {
public:
    using Answer = std::function<QList<QByteArray>(const QByteArray& request)>;

    // A null `server` gives a plain TCP server; a QSslServer passed in makes the same script speak
    // TLS. This object takes ownership. The system picks the port at listen, so several servers
    // can run side by side.
    ScriptedHttp(Answer answer, int gapMs, std::unique_ptr<QTcpServer> server = nullptr)
        : answer_(std::move(answer)),
          gapMs_(gapMs),
          server_(server ? std::move(server) : std::make_unique<QTcpServer>()) {
        // This signal comes once a socket is in the queue, which for a QSslServer is after the TLS
        // handshake; newConnection could come before there is a socket to take.
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(),
                         [this] {
                             // Empties the queue: nextPendingConnection returns null when no
                             // socket is left.
                             while (QTcpSocket* socket = server_->nextPendingConnection())
                                 serve(socket);
                         });
        (void)server_->listen(QHostAddress::LocalHost);
    }
    QString Url(const QString& path) const {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(qobject_cast<QSslServer*>(server_.get()) != nullptr ? QStringLiteral("https")
                                                                     : QStringLiteral("http"))
            .arg(server_->serverPort())
            .arg(path);
    }
    // One entry for each answer begun, in order. The size therefore counts the steps of a redirect
    // chain, and an empty list proves that the server was never asked.
    QByteArrayList requests;

private:
    // The timer is the socket's child and the two buffers are held by the lambdas connected to it,
    // so all of them go with the connection.
    void serve(QTcpSocket* socket) {
        auto* timer = new QTimer(socket);
        auto request = std::make_shared<QByteArray>();
        auto pieces = std::make_shared<QList<QByteArray>>();
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, pieces] {
            // The tick after the last piece closes the connection, which is also what ends a body
            // without a declared length. disconnectFromHost still sends what is buffered.
            if (pieces->isEmpty()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(pieces->takeFirst());
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [this, socket, timer, request, pieces] {
                             *request += socket->readAll();
                             // A request may come in several reads, and its answer waits for the
                             // blank line that ends the head. A running timer means an answer is
                             // under way, which later bytes must not restart.
                             if (timer->isActive() || !request->contains("\r\n\r\n"))
                                 return;
                             requests.append(*request);
                             *pieces = answer_(*request);
                             // The first piece leaves at once, so three pieces with a gap of 400
                             // ms go at about 0, 400 and 800 ms and the close follows at 1,200. An
                             // answer needs at least one piece, as takeFirst requires a non-empty
                             // list.
                             socket->write(pieces->takeFirst());
                             timer->start(gapMs_);
                         });
    }

    Answer answer_;
    int gapMs_;
    // Declared last and so destroyed first, together with its sockets and their timers, while
    // answer_ and requests, which the lambdas use, still exist.
    std::unique_ptr<QTcpServer> server_;
};

// Every byte of `bytes` a piece of its own.
QList<QByteArray> Bytewise(const QByteArray& bytes) {
    QList<QByteArray> pieces;
    for (const char c : bytes)
        pieces.append(QByteArray(1, c));
    return pieces;
}

// A status line of 23 bytes, 150 fields of 23 and the blank line make 3,475 bytes. Five heads come
// to 17,375 bytes, well within libcurl's bound; 200 come to 695,000, well past it.
QByteArray ProvisionalHead() {
    return "HTTP/1.1 100 Continue\r\n" + QByteArray("X-Padding: 0123456789\r\n").repeated(150) +
           "\r\n";
}

// Gives a test a folder of its own with one file in it, so that both a changed target and a file
// left beside it can be noticed.
class UrlDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        target = dir.filePath(QStringLiteral("f.bin"));
        ASSERT_TRUE(TestFiles::WriteAll(target, "keep"));
        // Drops an error recorded earlier, which could otherwise be read as this test's own.
        KxRtxOle::Utility::ErrorClear();
    }
    // Fetch with a time-out of 1,000 ms and a limit of 1 MB; the description recorded on failure.
    bool fetch(const QString& url, QString& told) {
        // True means failure, for Fetch and for this helper alike. The limit, 1 << 20, is the
        // 1,048,576 that the refusal for size quotes.
        const bool failed = UrlDownload::Fetch(QUrl(url), target, 1000, 1 << 20);
        // Emptied on success, since tests pass the same string to several fetches.
        told = failed ? KxRtxOle::Utility::LastErrorDescription() : QString();
        return failed;
    }

    QTemporaryDir dir;
    QString target;
};

// Each answer as libcurl reads it. What a case fetches is the target's bytes after; a failure
// leaves the target as it was and is told by a part of its words.
TEST_F(UrlDownloadTest, AnswersAreReadAndRefusedForWhatTheyAre) {
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    // `gapMs` set against the time-out of 1,000 ms decides the slow cases: at 500 ms a byte, the
    // status line has barely begun when time is up, and five heads 400 ms apart put the final one
    // at 2,000 ms.
    const struct {
        const char* name;
        ScriptedHttp::Answer answer;
        int gapMs;
        const char* fetched;  // nullptr: refused
        QString told;
    } cases[] = {
        // The time-out bounds the head from its request, however it trickles in.
        {"status line a byte each 500 ms", [&](const QByteArray&) { return Bytewise(ok); }, 500,
         nullptr, QStringLiteral("Nessuna risposta da ")},
        {"five provisional heads of 150 lines, 400 ms apart",
         [&](const QByteArray&) { return QList<QByteArray>(5, ProvisionalHead()) << ok; }, 400,
         nullptr, QStringLiteral("Nessuna risposta da ")},
        {"five provisional heads of 150 lines at once",
         [&](const QByteArray&) { return QList<QByteArray>{ProvisionalHead().repeated(5) + ok}; },
         0, "ok", QString()},
        // All the heads of one request are bounded together (libcurl: 300 KB).
        {"provisional heads without end",
         [&](const QByteArray&) { return QList<QByteArray>{ProvisionalHead().repeated(200) + ok}; },
         0, nullptr, QStringLiteral("risposta non valida")},
        // A line of 16 KB is one field: no length is declared and the body runs to the end.
        {"a header line of 16 KB",
         [&](const QByteArray&) {
             // "X-Pad: " and the filler are 7 + 16,376 = 16,383 bytes, so a reader that cut lines
             // there would find "Content-Length: 3" at the start of the next piece and keep just
             // "123". All eight digits must arrive.
             return QList<QByteArray>{"HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(16376, 'a') +
                                      "Content-Length: 3\r\n\r\n12345678"};
         },
         0, "12345678", QString()},
        {"a header line of 200 KB",
         [&](const QByteArray&) {
             // 200,000 bytes are less than the 300 KB allowed for the heads together, so it is the
             // bound on a single line that refuses this answer.
             return QList<QByteArray>{"HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(200000, 'a') +
                                      "\r\nContent-Length: 2\r\n\r\nok"};
         },
         0, nullptr, QStringLiteral("risposta non valida")},
        {"two different lengths",
         [&](const QByteArray&) {
             // Eight bytes do follow, so trusting either number would yield a plausible file, of
             // three bytes or of eight. The disagreement itself has to be the reason for refusal.
             return QList<QByteArray>{
                 "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 8\r\n\r\n12345678"};
         },
         0, nullptr, QStringLiteral("lunghezze discordi")},
        {"a length list",
         [&](const QByteArray&) {
             return QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Length: 3, 8\r\n\r\n12345678"};
         },
         0, nullptr, QStringLiteral("lunghezze discordi")},
        {"the same length twice",
         [&](const QByteArray&) {
             // A repeated but identical length is unambiguous and accepted, as LengthsAgree({"3",
             // "3"}) is below.
             return QList<QByteArray>{
                 "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok"};
         },
         0, "ok", QString()},
        {"chunk size -0",
         [&](const QByteArray&) {
             // The chunk "ok" is complete before the bad size comes, so this also checks that data
             // already received does not reach the target when the answer fails later.
             return QList<QByteArray>{
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n-0\r\n\r\n"};
         },
         0, nullptr, QStringLiteral("risposta non valida")},
        // The limit is on a successful answer: a failing one is told by its status.
        {"404 declaring 10 GB",
         [&](const QByteArray&) {
             return QList<QByteArray>{
                 "HTTP/1.1 404 Not Found\r\nContent-Length: 10737418240\r\n\r\nnope"};
         },
         0, nullptr, QStringLiteral("non riuscito: HTTP 404")},
        {"200 declaring 10 GB",
         [&](const QByteArray&) {
             // Three bytes are sent in fact, so the refusal can come from nothing but the declared
             // length. That number does not fit in 32 bits.
             return QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n\r\nbig"};
         },
         0, nullptr, QStringLiteral("il file supera i 1048576 byte")},
        // Signs in when asked to, with the user and password the URL names.
        {"401, then signed in",
         [&](const QByteArray& request) {
             // A request without the right Authorization field gets the 401 and its challenge, and
             // one that carries it gets `ok`. The expected value is encoded here from the same
             // user and password that the loop below puts in the URL.
             return QList<QByteArray>{
                 request.contains("\r\nAuthorization: Basic " +
                                  QByteArray("lettore:segreto").toBase64() + "\r\n")
                     ? ok
                     : "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
                       "Content-Length: 4\r\n\r\nnope"};
         },
         0, "ok", QString()},
        // A body that keeps coming is held by its silences, not its length.
        {"a body a byte each 300 ms",
         [&](const QByteArray&) {
             // The five bytes leave at 300 to 1,500 ms. The whole takes longer than the time-out
             // of 1,000 ms, but no silence exceeds 300 ms, so the fetch succeeds.
             return QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"}
                    << Bytewise("slow!");
         },
         300, "slow!", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that succeeded has replaced the content, so "keep" is written again before the
        // next one.
        ASSERT_TRUE(TestFiles::WriteAll(target, "keep"));
        ScriptedHttp http(c.answer, c.gapMs);
        // The credentials go into the URL of all the cases, not just the one that signs in, so
        // that the check below for a password in the message covers each kind of failure.
        const QString url =
            http.Url(QStringLiteral("/f"))
                .replace(QStringLiteral("http://"), QStringLiteral("http://lettore:segreto@"));
        QString told;
        EXPECT_EQ(fetch(url, told), c.fetched == nullptr) << told.toStdString();
        EXPECT_TRUE(told.contains(c.told)) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("segreto")));
        EXPECT_EQ(TestFiles::ReadAll(target),
                  QByteArray(c.fetched != nullptr ? c.fetched : "keep"));
        // Hidden files are listed too, so that a temporary file with a leading dot would also be
        // found.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("f.bin")});
    }
}

// Redirects: 20 in a row are followed, the 21st is refused; none leads to another scheme.
TEST_F(UrlDownloadTest, RedirectsAreFollowedTwentyTimesAtMost) {
    // The server keeps no count: the number left is in the path, and each answer points to the
    // path with one less until "/hop/0" delivers the body.
    ScriptedHttp http(
        [](const QByteArray& request) {
            // "GET /hop/N ": N more redirects to go.
            const QByteArray path = request.split(' ').value(1);
            // Skips the five characters of "/hop/", so "/hop/20" gives 20.
            const int left = path.mid(5).toInt();
            if (left == 0)
                return QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nhere"};
            return QList<QByteArray>{"HTTP/1.1 302 Found\r\nLocation: /hop/" +
                                     QByteArray::number(left - 1) +
                                     "\r\nContent-Length: 0\r\n\r\n"};
        },
        0);
    QString told;
    EXPECT_FALSE(fetch(http.Url(QStringLiteral("/hop/20")), told)) << told.toStdString();
    EXPECT_EQ(TestFiles::ReadAll(target), QByteArray("here"));
    // The paths 20 down to 0 are 21 requests: 20 redirects and the final answer.
    EXPECT_EQ(http.requests.size(), 21);

    // The first chain left "here" in the target; without this reset the last check could not tell
    // a refused chain from an untouched file.
    ASSERT_TRUE(TestFiles::WriteAll(target, "keep"));
    EXPECT_TRUE(fetch(http.Url(QStringLiteral("/hop/21")), told));
    EXPECT_TRUE(told.contains(QStringLiteral("reindirizzamento rifiutato verso http://127.0.0.1")))
        << told.toStdString();
    EXPECT_EQ(TestFiles::ReadAll(target), QByteArray("keep"));

    // Schemes other than http and https. The refusal has to name the redirect as the cause, so a
    // connection that merely failed would not pass.
    for (const char* to : {"ftp://127.0.0.1/x", "file:///etc/passwd", "dict://127.0.0.1/x"}) {
        SCOPED_TRACE(to);
        ScriptedHttp elsewhere(
            [to](const QByteArray&) {
                return QList<QByteArray>{QByteArray("HTTP/1.1 301 Moved\r\nLocation: ") + to +
                                         "\r\n\r\n"};
            },
            0);
        EXPECT_TRUE(fetch(elsewhere.Url(QStringLiteral("/x")), told));
        EXPECT_TRUE(told.contains(QStringLiteral("reindirizzamento rifiutato")))
            << told.toStdString();
    }
}

// A target that cannot take what arrives (here: a file size limit) is told as such, and nothing
// of the answer is left beside it.
TEST_F(UrlDownloadTest, ATargetThatCannotBeWrittenIsTold) {
    ScriptedHttp http(
        [](const QByteArray&) {
            // 524,288 bytes stay below the download's own limit of 1,048,576, so the failure can
            // only come from writing.
            return QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Length: 524288\r\n\r\n" +
                                     QByteArray(512 << 10, 'x')};
        },
        0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The soft limit alone is lowered, to 65,536 bytes. With the hard limit as it was, an ordinary
    // process may raise it again afterwards.
    small.rlim_cur = 64 << 10;
    // By default SIGXFSZ ends the process. Ignored, it lets the write that passes the limit fail
    // with an error that the download can report.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString told;
    // The limit holds for the whole process, so the result is kept and the old limit and handler
    // are put back before the checks, which may write output themselves.
    const bool failed = fetch(http.Url(QStringLiteral("/f")), told);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Impossibile scrivere il file ") + target))
        << told.toStdString();
    EXPECT_EQ(TestFiles::ReadAll(target), QByteArray("keep"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("f.bin")});
}

// A certificate authority, and certificates for this machine made by the test.
class TestCertificates final {
public:
    // The authority comes first because the next two are signed with its key; the chain stops at
    // the first failure and leaves ok_ false. "other" differs from "host" in the name it covers,
    // and "self" covers the right address but lacks the authority's signature, so each of the two
    // has one reason to be refused.
    explicit TestCertificates(const QString& folder) : folder_(folder) {
        ok_ =
            make({"-x509", "-subj", "/CN=Test CA", "-keyout", "ca.key", "-out", "ca.pem"}) &&
            make({"-x509", "-CA", "ca.pem", "-CAkey", "ca.key", "-subj", "/CN=127.0.0.1", "-addext",
                  "subjectAltName=IP:127.0.0.1", "-keyout", "host.key", "-out", "host.pem"}) &&
            make({"-x509", "-CA", "ca.pem", "-CAkey", "ca.key", "-subj", "/CN=other.example",
                  "-addext", "subjectAltName=DNS:other.example", "-keyout", "other.key", "-out",
                  "other.pem"}) &&
            make({"-x509", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                  "-keyout", "self.key", "-out", "self.pem"});
    }
    bool Ok() const { return ok_; }
    QString Authorities() const { return folder_ + QStringLiteral("/ca.pem"); }
    // A server that answers over TLS with the certificate `name` ("host", "other", "self").
    std::unique_ptr<QTcpServer> Server(const QString& name) const {
        QFile cert(folder_ + u'/' + name + QStringLiteral(".pem"));
        QFile key(folder_ + u'/' + name + QStringLiteral(".key"));
        auto server = std::make_unique<QSslServer>();
        // Even without its files this returns a QSslServer, not null: from null, ScriptedHttp
        // would make a plain HTTP server.
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return server;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(&cert, QSsl::Pem));
        // The key type has to match the "ec" that make asks for.
        configuration.setPrivateKey(QSslKey(&key, QSsl::Ec, QSsl::Pem));
        // The server asks no certificate of its client; the checking under test is the client's.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        return server;
    }

private:
    // Puts the shared options before the caller's. "-nodes" leaves the key unencrypted, so Server
    // can load it without a passphrase.
    bool make(QStringList arguments) const {
        arguments = QStringList{QStringLiteral("req"),
                                QStringLiteral("-newkey"),
                                QStringLiteral("ec"),
                                QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"),
                                QStringLiteral("-nodes"),
                                QStringLiteral("-days"),
                                QStringLiteral("2")} +
                    arguments;
        QProcess openssl;
        openssl.setWorkingDirectory(folder_);
        openssl.start(QStringLiteral("openssl"), arguments);
        // waitForFinished also returns false when openssl cannot be started or takes longer than
        // 30 seconds, so a machine without the tool shows up as Ok() being false.
        return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
               openssl.exitCode() == 0;
    }

    QString folder_;
    bool ok_ = false;
};

// One road for http and https: a certificate the authorities vouch for, for this host, is
// taken; one for another host, one signed by itself, or a step back to http is refused.
TEST_F(UrlDownloadTest, HttpsIsCheckedAgainstTheAuthorities) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    TestCertificates certificates(dir.path());
    ASSERT_TRUE(certificates.Ok());
    // The place the downgrade points to. It would answer properly, so its empty list of requests
    // at the end shows that the client never went there.
    ScriptedHttp plain(
        [](const QByteArray&) {
            return QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nplain"};
        },
        0);
    const QByteArray plainUrl = plain.Url(QStringLiteral("/p")).toUtf8();
    const auto answer = [&](const QByteArray& request) {
        if (request.startsWith("GET /down "))
            return QList<QByteArray>{"HTTP/1.1 302 Found\r\nLocation: " + plainUrl +
                                     "\r\nContent-Length: 0\r\n\r\n"};
        return QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret"};
    };
    // A bad certificate has an outcome of its own, apart from the general Failed that the refused
    // step to http gives.
    const struct {
        const char* certificate;
        const char* path;
        CurlGet::Outcome outcome;
        const char* received;
    } cases[] = {
        {"host", "/f", CurlGet::Outcome::Done, "secret"},
        {"host", "/down", CurlGet::Outcome::Failed, ""},
        {"other", "/f", CurlGet::Outcome::Certificate, ""},
        {"self", "/f", CurlGet::Outcome::Certificate, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.certificate) + c.path);
        ScriptedHttp https(answer, 0, certificates.Server(QLatin1String(c.certificate)));
        QByteArray received;
        CurlGet::Handlers handlers;
        handlers.data = [&](const char* bytes, qsizetype size) {
            received.append(bytes, size);
            return true;
        };
        CurlGet get;
        // The test's authority is handed in here, so "host" can be trusted without touching the
        // system's store.
        EXPECT_EQ(get.Run(QUrl(https.Url(QLatin1String(c.path))), 5000, handlers,
                          certificates.Authorities()),
                  c.outcome)
            << get.ErrorText().toStdString();
        EXPECT_EQ(received, QByteArray(c.received));
        if (c.outcome == CurlGet::Outcome::Done) {
            EXPECT_EQ(get.Status(), 200);
        }
    }
    EXPECT_TRUE(plain.requests.isEmpty());

    // With the system's authorities, through the download itself.
    ScriptedHttp self(answer, 0, certificates.Server(QStringLiteral("self")));
    QString told;
    // Fetch is given no authorities, and the certificate just made is signed by nobody the system
    // knows.
    EXPECT_TRUE(fetch(self.Url(QStringLiteral("/f")), told));
    EXPECT_TRUE(told.contains(QStringLiteral("non riuscito: certificato del server rifiutato")))
        << told.toStdString();
    EXPECT_EQ(TestFiles::ReadAll(target), QByteArray("keep"));
}

// How a head's lines stand and when its lengths agree, for the few words that stay ours.
TEST(CurlGetReading, HeadLinesAndLengths) {
    // End is a bare line break and nothing more, Status begins with "HTTP/" in capitals, and the
    // rest are Fields, even a lone space or two line breaks in one piece.
    EXPECT_EQ(CurlGet::ClassifyHeadLine("\r\n"), CurlGet::HeadLine::End);
    EXPECT_EQ(CurlGet::ClassifyHeadLine("\n"), CurlGet::HeadLine::End);
    EXPECT_EQ(CurlGet::ClassifyHeadLine("HTTP/1.1 200 OK\r\n"), CurlGet::HeadLine::Status);
    EXPECT_EQ(CurlGet::ClassifyHeadLine("HTTP/2 200 \r\n"), CurlGet::HeadLine::Status);
    EXPECT_EQ(CurlGet::ClassifyHeadLine(" \r\n"), CurlGet::HeadLine::Field);
    EXPECT_EQ(CurlGet::ClassifyHeadLine("\r\n\r\n"), CurlGet::HeadLine::Field);
    EXPECT_EQ(CurlGet::ClassifyHeadLine("Http/1.1 200\r\n"), CurlGet::HeadLine::Field);
    // The explicit length keeps the NUL in the view; measured as a C string, the text would be
    // "\r\n" and count as End.
    EXPECT_EQ(CurlGet::ClassifyHeadLine(std::string_view("\r\n\0", 3)), CurlGet::HeadLine::Field);

    // Lengths agree when there is at least one, each is made of digits alone, and all are the same
    // text: "3" and "03" differ although the numbers are equal.
    EXPECT_TRUE(CurlGet::LengthsAgree({"3"}));
    EXPECT_TRUE(CurlGet::LengthsAgree({"3", "3"}));
    EXPECT_TRUE(CurlGet::LengthsAgree({"0"}));
    EXPECT_FALSE(CurlGet::LengthsAgree({}));
    EXPECT_FALSE(CurlGet::LengthsAgree({"3", "8"}));
    EXPECT_FALSE(CurlGet::LengthsAgree({"3", "03"}));
    EXPECT_FALSE(CurlGet::LengthsAgree({"3, 3"}));
    EXPECT_FALSE(CurlGet::LengthsAgree({"-0"}));
    EXPECT_FALSE(CurlGet::LengthsAgree({"+3"}));
    EXPECT_FALSE(CurlGet::LengthsAgree({""}));
    EXPECT_FALSE(CurlGet::LengthsAgree({"3", ""}));
}

}  // namespace
