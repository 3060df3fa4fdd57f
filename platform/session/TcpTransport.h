#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <functional>
#include <memory>

#include "platform/rtx/ErrorNumbers.h"
#include "platform/session/RemoteFileStore.h"
#include "platform/session/RemoteTransport.h"

class QTcpSocket;

namespace KxRegSvr {

class Registry;

// The frames the retrieval server and its clients exchange over TCP (docs/formats.md,
// "Retrieval server frames"): "QRF1", the body's length (32-bit, little-endian), the body. A
// request's body is its command and the request packet, a reply's body its status (0 = answered)
// and the reply packet, or the server's error text.
namespace TcpFrame {

inline constexpr char kMagic[] = "QRF1";
inline constexpr qint32 kHeaderSize = 8;
// The largest body a server takes: requests are names and a few numbers.
inline constexpr qint32 kMaxRequestBody = 1 << 20;
// The largest body a client takes: a record or an occurrence block, or a configuration file.
inline constexpr qint32 kMaxReplyBody = 64 << 20;
// Commands of the transport itself, outside the retrieval range 10000..19999. Both take the
// remote path (text); the date answers its date, the transfer its date and the file's bytes.
inline constexpr qint32 kFileDate = 1;
inline constexpr qint32 kFileGet = 2;
// The status of an answered request.
inline constexpr qint32 kAnswered = 0;

// Header, code (command or status) and payload as one frame.
QByteArray Encode(qint32 code, const QByteArray& payload);

enum class Header { Incomplete, Complete, BadMagic, BadLength };
// Looks at the start of `buffer`: Complete when a whole header is there and its length lies in
// 4..maxBody (the body's length goes to `bodyLength`).
Header ReadHeader(const QByteArray& buffer, qint32 maxBody, qint32& bodyLength);
// Splits a body into its code and payload; false when it is shorter than the code.
bool SplitBody(const QByteArray& body, qint32& code, QByteArray& payload);

// Dates travel as UTC text with milliseconds ("2024-05-01T10:20:30.123Z").
QString DateText(const QDateTime& date);
QDateTime DateFromText(const QString& text);

}  // namespace TcpFrame

// Where the retrieval server is and how long to wait for it: section "QRSERVER" of the INI file
// (docs/registry.md).
struct TcpSettings {
    static constexpr qint32 kDefaultTimeoutMs = 10000;

    // "host:port" ("[v6]:port"); "" = the server's name (RemoteServer) is its address.
    QString Address;
    // Every wait (connect, send, the whole reply) ends after this many milliseconds.
    qint32 TimeoutMs = kDefaultTimeoutMs;
    // TLS ("Tls" = 1): the connection is enciphered and the server shows a certificate of one
    // of the authorities in "CaCertificates" (PEM; none: the system's), made out to
    // "ServerName" (none: the host of the address). "Certificate" and "PrivateKey" (PEM) are
    // the workstation's own, for a server that asks for one.
    bool Tls = false;
    QString CaCertificates;
    QString ServerName;
    QString Certificate;
    QString PrivateKey;
    // Called with true before each wait for the server and with false after it: the program
    // shows its busy pointer meanwhile. None: nothing is shown.
    std::function<void(bool waiting)> Waiting;

    // Reads "Address", "Timeout" and the TLS keys of `section`; a missing or unusable time-out
    // keeps the default.
    static TcpSettings FromIni(const QString& iniFile, const QString& section = "QRSERVER");
};

// The transport to a retrieval server over TCP. One connection at a time; a connection that
// failed in any way is dropped, so that a late answer can never be taken for the next one. A
// request on a connection kept from an earlier request is sent again once on a new connection
// when the old one turns out closed before any answer came (the server restarted meanwhile);
// every request is a read, so sending it twice is harmless.
class TcpTransport final : public RemoteTransport {
public:
    explicit TcpTransport(TcpSettings settings = {});
    ~TcpTransport() override;
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    [[nodiscard]] bool Connect(const QString& server) override;
    [[nodiscard]] bool SendRequest(qint32 command, QByteArray& packet) override;
    void Disconnect() override;
    bool IsConnected() const override;

    const TcpSettings& Settings() const { return settings_; }

    // "host:port" or "[v6]:port" with a port 1..65535; false when `text` is not one.
    [[nodiscard]] static bool ParseAddress(const QString& text, QString& host, quint16& port);

    // An answer too large to hold whole (a file) is taken in pieces: StartRequest sends the
    // request as SendRequest does and reads the answer up to its payload, whose size it gives;
    // ReadAnswer then reads the payload's next `size` bytes (never more than are left), and
    // EndAnswer, once all are read, checks that nothing came after them. Each is true on failure
    // (a server's error text as with SendRequest); a failure drops the connection. Only
    // StartRequest announces its wait: the pieces are the caller's to announce.
    [[nodiscard]] bool StartRequest(qint32 command, const QByteArray& packet, qint64& payloadSize);
    [[nodiscard]] bool ReadAnswer(char* into, qint64 size);
    [[nodiscard]] bool EndAnswer();

private:
    enum class Outcome { Answered, Refused, Failed, Stale };
    // The answer being read: what it answers, when its time runs out, how many of its frame's
    // bytes came so far and how many there are (0 while the header is incomplete).
    struct Reading {
        qint32 command = 0;
        QDeadlineTimer deadline;
        bool reused = false;
        qint64 taken = 0;
        qint64 frameSize = 0;
        qint64 payloadLeft = 0;
    };
    // Opens a connection to host_:port_; true on failure, recorded under `procedure`.
    bool open(const char* procedure);
    // The TLS connection; true on failure, with why in `reason`: a sentence of its own in
    // `sentence` when the server was reached and the failure is no matter of reaching it (a
    // server without TLS, a certificate of another name or authority).
    bool openTls(QString& reason, QString& sentence);
    // Why the server of a TLS connection whose handshake found fault with its certificate
    // (`errors`) is not taken, as a whole sentence.
    QString certificateFault(const QList<QSslError>& errors, const QSslCertificate& shown) const;
    Outcome exchange(qint32 command, QByteArray& packet);
    // Sends the request and reads its answer's header and status: Answered leaves the payload
    // to read (reading_.payloadLeft); an error's text is read here, Refused.
    Outcome begin(qint32 command, const QByteArray& packet);
    // `step` once, and again on a new connection when the kept one turned out to be gone.
    Outcome retriedIfStale(qint32 command, const std::function<Outcome()>& step);
    // Reads exactly `size` bytes of the answer, as they come.
    Outcome receive(char* into, qint64 size);
    // Reads what is left of the payload into `into`.
    Outcome receiveRest(QByteArray& into);
    // Waits until more of the answer is there; Answered once it is.
    Outcome await();
    // Answered when nothing came after the answer's frame.
    Outcome finish();
    // Drops the connection and records `description` under `number` (kErrServerGone: the
    // server went away or fell silent, which a later request may find mended; kErrReplyDamaged:
    // it answered with what is no reply); Failed.
    Outcome dropWith(const QString& description, qint32 number = kErrGeneral);
    // The server by its name, and its address when that is another, for messages.
    QString named() const;
    // The server and the request, for messages.
    QString what(qint32 command) const;
    // Why a server closed a new TLS connection before its first answer: it did not take the
    // workstation's certificate, or asked for one and got none. "" for a plain connection.
    QString certificateRefusal() const;

    TcpSettings settings_;
    std::unique_ptr<QTcpSocket> socket_;
    QString server_;
    QString host_;
    quint16 port_ = 0;
    qint32 answered_ = 0;  // requests answered on the open connection
    Reading reading_;
};

// The remote configuration files, fetched from the retrieval server over a connection of their
// own, so that they never disturb a retrieval exchange that is under way.
class TcpFileStore final : public RemoteFileStore {
public:
    // `serverName` gives the session's server name at each transfer.
    TcpFileStore(TcpSettings settings, std::function<QString()> serverName);

    [[nodiscard]] bool FileDate(const QString& remotePath, QDateTime& date) override;
    // Writes the file as it comes to a new copy, which takes the name, with the remote date, only
    // once the whole reply has come and its lengths agree: a reader never sees half of it, and a
    // transfer cut short leaves the old copy.
    [[nodiscard]] bool FileDownload(const QString& remotePath, const QString& localPath) override;

    // The server's replies read: the date of a file, and the date and bytes of a transfer. False
    // when the reply carries them, true when it is damaged.
    [[nodiscard]] static bool ReadDateReply(const QByteArray& reply, QDateTime& date);
    [[nodiscard]] static bool ReadFileReply(const QByteArray& reply, QDateTime& date,
                                            QByteArray& bytes);

private:
    bool fetch(qint32 command, const QString& remotePath, QByteArray& reply);

    TcpSettings settings_;
    std::function<QString()> serverName_;
};

// Puts the session's remote retrieval on TCP: the transport always, the file store when the
// session has none of its own (the registry's "RemoteFiles" folder wins).
void InstallTcpRemote(Registry& registry, const TcpSettings& settings);

}  // namespace KxRegSvr
