/*
 * Speaks the retrieval server's framed request-and-answer protocol over TCP or TLS, blocking under
 * a time limit, and fetches files through it. A request runs through begin(), which sends the
 * frame and judges header and status, then receive() or receiveRest() for the payload, then
 * finish(); reading_ carries the counts and the deadline between them. SendRequest makes the whole
 * run in one call, while StartRequest, ReadAnswer and EndAnswer, called in that order, let a
 * caller take a large payload in pieces. Connecting, requesting and fetching return true on
 * failure, not on success.
 */
#include "platform/session/TcpTransport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QVariant>
#include <QtEndian>

#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/Registry.h"
#include "platform/session/RemoteFileStore.h"
#include "platform/session/ServerErrors.h"

namespace KxRegSvr {

namespace {

// The number of a failure that has no more exact one; fail() falls back on it.
constexpr qint32 kError = 20000;
// A server's error text is shown to the reader: a long one is cut.
constexpr qsizetype kMaxServerText = 2000;
constexpr qint32 kMaxTimeoutMs = 3600 * 1000;
// A file's date is a short text; a reply that announces a long one is damaged.
constexpr qint32 kMaxDateText = 64;
// The most of an answer the socket gathers before it is read: a large answer waits in the
// system's buffers meanwhile, and the server's sending with it.
constexpr qint64 kReadBuffer = 1 << 20;

// The result is true in every case, so that "return fail(...)" both pushes the error and reports
// the failure in a function where true means failed.
bool fail(const char* procedure, const QString& description, qint32 number = kError) {
    KxRtxOle::Utility::ErrorArgs e;
    e.number = number;
    e.source = QStringLiteral("KxRegSvr.TcpTransport.") + QLatin1String(procedure);
    e.description = description;
    KxRtxOle::Utility::ErrorPush(e);
    return true;
}

// The handshake's fault the reader is told: a certificate out of its dates first, since TLS also
// reports such a certificate as unknown to the authorities when the authorities hold it, and
// renewing it is what the site must do.
const QSslError& chiefFault(const QList<QSslError>& errors) {
    for (const QSslError& error : errors) {
        if (error.error() == QSslError::CertificateExpired ||
            error.error() == QSslError::CertificateNotYetValid)
            return error;
    }
    // The list must hold at least one error; both callers test that first. The reference points
    // into their list and is valid only as long as it is.
    return errors.first();
}

// Kept from going below 0, because the socket's wait calls take a negative time as no limit at
// all.
qint64 remaining(const QDeadlineTimer& deadline) {
    return std::max<qint64>(0, deadline.remainingTime());
}

// Tells the settings' watcher that a wait for the server lasts as long as this lives.
class Wait final {
public:
    explicit Wait(const TcpSettings& settings) : settings_(settings) {
        // Waits can nest: SendRequest holds one while a reconnection in open() makes another. The
        // watcher then hears true twice before the first false, and the wait is over only when
        // each true has had its false.
        if (settings_.Waiting)
            settings_.Waiting(true);
    }
    ~Wait() {
        if (settings_.Waiting)
            settings_.Waiting(false);
    }
    // A copy would report the end of the same wait a second time.
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

private:
    // A reference, so the settings must outlive the wait.
    const TcpSettings& settings_;
};

// Why a file of the INI file's TLS settings cannot be read, in words; "" when it can: a file
// that is not there is told as such, not as a file without a certificate.
QString fileFault(const QString& path) {
    switch (KxRtxOle::Utility::FileReadFault(path)) {
        case KxRtxOle::Utility::ReadFault::None:
            break;
        case KxRtxOle::Utility::ReadFault::Missing:
            return QCoreApplication::translate("TcpTransport", "non esiste");
        case KxRtxOle::Utility::ReadFault::Folder:
            return QCoreApplication::translate("TcpTransport", "è una cartella, non un file");
        case KxRtxOle::Utility::ReadFault::NotAFile:
            return QCoreApplication::translate("TcpTransport", "non è un file");
        case KxRtxOle::Utility::ReadFault::Unreadable:
            return QCoreApplication::translate("TcpTransport",
                                               "non può essere letto (permesso negato)");
    }
    return {};
}

// The private key of a PEM file, RSA or EC; null when there is none.
QSslKey keyFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pem = file.readAll();
    // QSslKey must be told the algorithm beforehand and stays null when the PEM text holds a key
    // of another kind, so RSA is tried first and EC after it.
    QSslKey key(pem, QSsl::Rsa);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Ec);
    return key;
}

}  // namespace

// --- Frames ------------------------------------------------------------------------------------

namespace TcpFrame {

// Lays out four magic bytes, a 32-bit little-endian length, the 32-bit code and the payload. The
// length counts the code as well: a payload of 10 bytes is announced as 14, and the whole frame is
// 22 bytes long.
QByteArray Encode(qint32 code, const QByteArray& payload) {
    QByteArray frame;
    frame.reserve(kHeaderSize + 4 + payload.size());
    frame.append(kMagic, 4);
    char number[4];
    qToLittleEndian<quint32>(static_cast<quint32>(payload.size() + 4), number);
    frame.append(number, 4);
    qToLittleEndian<qint32>(code, number);
    frame.append(number, 4);
    frame.append(payload);
    return frame;
}

// Judges as much of a header as has come, so that a caller can ask again after each arrival and
// wait only while the answer is Incomplete. bodyLength is set with Complete alone and is 0
// otherwise.
Header ReadHeader(const QByteArray& buffer, qint32 maxBody, qint32& bodyLength) {
    bodyLength = 0;
    // A peer that is not one of ours shows in its first bytes already.
    const qsizetype magic = std::min<qsizetype>(buffer.size(), 4);
    // Only the bytes present are compared: one wrong byte is enough for BadMagic, while an empty
    // buffer matches and goes on to Incomplete.
    if (buffer.left(magic) != QByteArray(kMagic, magic))
        return Header::BadMagic;
    if (buffer.size() < kHeaderSize)
        return Header::Incomplete;
    const quint32 length = qFromLittleEndian<quint32>(buffer.constData() + 4);
    // A body holds at least the 4-byte code. The length is compared unsigned, so that 0x80000000
    // and above are refused as too long instead of turning negative in the cast below.
    if (length < 4 || length > static_cast<quint32>(maxBody))
        return Header::BadLength;
    bodyLength = static_cast<qint32>(length);
    return Header::Complete;
}

// Gives true on success, unlike the transport's calls. A body of exactly 4 bytes is a code with an
// empty payload; a shorter one leaves the code 0 and the payload empty.
bool SplitBody(const QByteArray& body, qint32& code, QByteArray& payload) {
    code = 0;
    payload.clear();
    if (body.size() < 4)
        return false;
    code = qFromLittleEndian<qint32>(body.constData());
    payload = body.mid(4);
    return true;
}

QString DateText(const QDateTime& date) {
    // Written in UTC, so that the text means the same moment on two computers in different time
    // zones; the milliseconds are kept for comparing dates. DateFromText turns it back into local
    // time.
    return date.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime DateFromText(const QString& text) {
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A text that is no date gives a null date, which the callers recognise with isValid().
    if (!date.isValid())
        return {};
    return date.toLocalTime();
}

}  // namespace TcpFrame

// --- Settings ----------------------------------------------------------------------------------

TcpSettings TcpSettings::FromIni(const QString& iniFile, const QString& section) {
    TcpSettings settings;
    const KxRtxOle::IniStore store(iniFile);
    settings.Address =
        KxRtxOle::Utility::GetSetting(section, QStringLiteral("Address"), {}, store).trimmed();
    bool ok = false;
    const qint32 timeout =
        KxRtxOle::Utility::GetSetting(section, QStringLiteral("Timeout"), {}, store).toInt(&ok);
    // A Timeout that is missing, not a number, 0, negative or longer than an hour is ignored, and
    // TimeoutMs stays as it was; 15000 is taken as 15 seconds.
    if (ok && timeout > 0 && timeout <= kMaxTimeoutMs)
        settings.TimeoutMs = timeout;
    const auto text = [&](const char* key) {
        return KxRtxOle::Utility::GetSetting(section, QLatin1String(key), {}, store).trimmed();
    };
    // Any whole number but 0 turns TLS on. A missing value or a word, "yes" included, reads as 0
    // and leaves it off.
    settings.Tls = text("Tls").toInt() != 0;
    settings.CaCertificates = text("CaCertificates");
    settings.ServerName = text("ServerName");
    settings.Certificate = text("Certificate");
    settings.PrivateKey = text("PrivateKey");
    return settings;
}

// --- Transport ---------------------------------------------------------------------------------

TcpTransport::TcpTransport(TcpSettings settings) : settings_(std::move(settings)) {
    // Settings that were not read from the INI file may carry any timeout. A negative one would
    // make the socket's waits endless, and 0 would end them at once.
    if (settings_.TimeoutMs <= 0)
        settings_.TimeoutMs = TcpSettings::kDefaultTimeoutMs;
}

TcpTransport::~TcpTransport() {
    Disconnect();
}

// Splits at the last colon, so that "[::1]:5000" gives the host "::1" and the port 5000. True
// means success here; after a failure the host is empty and the port 0.
bool TcpTransport::ParseAddress(const QString& text, QString& host, quint16& port) {
    host.clear();
    port = 0;
    const QString address = text.trimmed();
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    // Refuses both a text without a colon and one that begins with its only colon, which would
    // have no host.
    if (colon <= 0)
        return false;
    QString name = address.left(colon);
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    else if (name.contains(QLatin1Char(':')))
        return false;  // an IPv6 address needs its brackets
    bool ok = false;
    const uint number = address.mid(colon + 1).toUInt(&ok);
    // The range is checked before the cast to 16 bits, which would otherwise turn 65616 into port
    // 80 without notice.
    if (name.isEmpty() || !ok || number == 0 || number > 65535)
        return false;
    host = name;
    port = static_cast<quint16>(number);
    return true;
}

// Gives the end of a sentence whose beginning, the server and the request, await() puts before it;
// "" on a plain connection, which sends await() on to its other explanations.
QString TcpTransport::certificateRefusal() const {
    const auto* tls = qobject_cast<const QSslSocket*>(socket_.get());
    if (tls == nullptr)
        return {};
    const QString said = tls->errorString();
    // The socket's own words are added only when they speak of an alert or a certificate;
    // otherwise they say no more than that the connection closed.
    const QString detail = said.contains(QLatin1String("alert"), Qt::CaseInsensitive) ||
                                   said.contains(QLatin1String("certificate"), Qt::CaseInsensitive)
                               ? QStringLiteral(" (%1)").arg(said)
                               : QString();
    if (settings_.Certificate.isEmpty())
        return QCoreApplication::translate(
                   "TcpTransport",
                   "chiede il certificato della postazione, e nessuno è impostato (\"Certificate\" "
                   "e \"PrivateKey\" della sezione \"QRSERVER\" nel file INI)%1.")
            .arg(detail);
    return QCoreApplication::translate(
               "TcpTransport",
               "ha rifiutato il certificato della postazione \"%1\" (\"Certificate\" della sezione "
               "\"QRSERVER\" nel file INI): non è di una delle autorità che il server accetta%2.")
        .arg(settings_.Certificate, detail);
}

// Gives the server's name as the session passed it to Connect, followed by the host and port when
// these differ from it, as they do when the Address setting leads elsewhere.
QString TcpTransport::named() const {
    QString server = QStringLiteral("\"%1\"").arg(server_);
    const QString address = QStringLiteral("%1:%2").arg(host_, QString::number(port_));
    if (server_ != address)
        server += QStringLiteral(" (%1)").arg(address);
    return server;
}

// Gives the subject of an error message. The comma at the end belongs to it, since the messages go
// on with the verb; a new message that uses it must be built the same way.
QString TcpTransport::what(qint32 command) const {
    const QString server = named();
    if (command == TcpFrame::kFileDate)
        return QCoreApplication::translate("TcpTransport", "%1, interrogato sulla data di un file,")
            .arg(server);
    if (command == TcpFrame::kFileGet)
        return QCoreApplication::translate("TcpTransport", "%1, interrogato per un file,")
            .arg(server);
    return QCoreApplication::translate("TcpTransport", "%1, alla richiesta %2,")
        .arg(server, QString::number(command));
}

bool TcpTransport::Connect(const QString& server) {
    // Closed before anything is checked, so that after a failed Connect no earlier connection is
    // left to take a request meant for the new server.
    Disconnect();
    server_ = server;
    host_.clear();
    port_ = 0;
    // The Address setting wins over the session's name for the server, which then serves for the
    // messages only. Without an Address the name itself must have the form host:port.
    const QString address = settings_.Address.isEmpty() ? server : settings_.Address;
    if (address.isEmpty())
        return fail("Connect", QCoreApplication::translate("TcpTransport",
                                                           "Non è indicato un server di ricerca."));
    if (!ParseAddress(address, host_, port_))
        return fail("Connect",
                    QCoreApplication::translate(
                        "TcpTransport",
                        "Il server di ricerca \"%1\" non ha un indirizzo della forma host:porta "
                        "(\"Address\" della sezione \"QRSERVER\" nel file INI).")
                        .arg(address));
    return open("Connect");
}

// Words the failure of a server that was reached but whose certificate was turned down. A wrong
// name is looked for first, among all the errors, because its cure is another setting (ServerName)
// than that of an unknown authority (CaCertificates).
QString TcpTransport::certificateFault(const QList<QSslError>& errors,
                                       const QSslCertificate& shown) const {
    const QString server = named();
    for (const QSslError& error : errors) {
        if (error.error() != QSslError::HostNameMismatch)
            continue;
        // The names the certificate carries, for the one the workstation should ask by.
        QStringList names;
        const auto alternatives = shown.subjectAlternativeNames();
        for (auto it = alternatives.cbegin(); it != alternatives.cend(); ++it)
            names.append(it.value());
        // The common name is used only when the certificate lists no alternative names.
        if (names.isEmpty())
            names = shown.subjectInfo(QSslCertificate::CommonName);
        names.removeDuplicates();
        // The same name that the handshake checked: ServerName when it is set, otherwise the host
        // connected to.
        const QString asked = settings_.ServerName.isEmpty() ? host_ : settings_.ServerName;
        return QCoreApplication::translate(
                   "TcpTransport",
                   "Il certificato del server di ricerca %1 non porta il nome \"%2\" con cui la "
                   "postazione lo chiama, ma %3: \"ServerName\" della sezione \"QRSERVER\" nel "
                   "file INI deve dire uno di questi nomi (senza \"ServerName\", il nome di "
                   "\"Address\").")
            .arg(server, asked,
                 names.isEmpty()
                     ? QStringLiteral("-")
                     : QLatin1Char('"') + names.join(QStringLiteral("\", \"")) + QLatin1Char('"'));
    }
    return QCoreApplication::translate(
               "TcpTransport",
               "Il server di ricerca %1 risponde, ma la postazione non accetta il suo certificato: "
               "%2 (\"CaCertificates\" della sezione \"QRSERVER\" nel file INI nomina le autorità "
               "accettate; senza, quelle del sistema).")
        .arg(server, errors.isEmpty() ? QString() : chiefFault(errors).errorString());
}

// Connects and makes the handshake; true means failure. It explains a failure either by `reason`,
// a fragment that open() fits into its "cannot be reached" message, or by `sentence`, a full
// message that open() prefers. A fault in the settings' files returns early, before any connection
// is tried and before socket_ is touched.
bool TcpTransport::openTls(QString& reason, QString& sentence) {
    auto tls = std::make_unique<QSslSocket>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // The handshake fails when the server's certificate does not pass the check, and nothing here
    // tells the socket to ignore such an error.
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // A file of the settings that cannot be read is the workstation's own fault: told as such,
    // not as a server out of reach.
    const auto unreadable = [&sentence](const QString& path, const char* setting) {
        const QString fault = fileFault(path);
        if (!fault.isEmpty())
            sentence = QCoreApplication::translate(
                           "TcpTransport",
                           "La postazione non può chiedere TLS: il file \"%1\" (\"%2\" della "
                           "sezione \"QRSERVER\" nel file INI) %3.")
                           .arg(path, QLatin1String(setting), fault);
        return !fault.isEmpty();
    };
    if (!settings_.CaCertificates.isEmpty()) {
        if (unreadable(settings_.CaCertificates, "CaCertificates"))
            return true;
        const QList<QSslCertificate> authorities =
            QSslCertificate::fromPath(settings_.CaCertificates);
        // The path could be read but holds no certificate. Going on with an empty list of
        // authorities would fail later, with an error that does not point to this setting.
        if (authorities.isEmpty()) {
            reason = QCoreApplication::translate("TcpTransport",
                                                 "nessun certificato in \"%1\" (CaCertificates)")
                         .arg(settings_.CaCertificates);
            return true;
        }
        // This replaces the list of authorities instead of adding to it: with CaCertificates set,
        // those of the system no longer count.
        configuration.setCaCertificates(authorities);
    }
    if (!settings_.Certificate.isEmpty()) {
        // The certificate's file is tested first, so when both are at fault the message names that
        // one.
        if (unreadable(settings_.Certificate, "Certificate") ||
            unreadable(settings_.PrivateKey, "PrivateKey"))
            return true;
        const QList<QSslCertificate> own = QSslCertificate::fromPath(settings_.Certificate);
        const QSslKey key = keyFromFile(settings_.PrivateKey);
        if (own.isEmpty() || key.isNull()) {
            reason = QCoreApplication::translate("TcpTransport",
                                                 "impossibile leggere il certificato della "
                                                 "postazione \"%1\" o la sua chiave \"%2\"")
                         .arg(settings_.Certificate, settings_.PrivateKey);
            return true;
        }
        // The file's certificates go out as a chain, so that intermediate ones placed after the
        // workstation's own reach the server too.
        configuration.setLocalCertificateChain(own);
        configuration.setPrivateKey(key);
    }
    tls->setSslConfiguration(configuration);
    // Whether the server took the connection before the handshake failed: then it was reached,
    // and what failed is TLS, which a sentence of its own says.
    bool reached = false;
    QObject::connect(tls.get(), &QAbstractSocket::connected, [&reached] { reached = true; });
    tls->connectToHostEncrypted(host_, port_, settings_.ServerName);
    // One time limit covers both the TCP connection and the handshake, since this call waits for
    // the two in turn.
    const bool ready = tls->waitForEncrypted(settings_.TimeoutMs);
    if (!ready) {
        const QList<QSslError> errors = tls->sslHandshakeErrors();
        const QAbstractSocket::SocketError error = tls->error();
        // Chosen from the most exact to the least: a fault of the certificate, then the time
        // limit, given with its length, then the socket's own text.
        reason =
            !errors.isEmpty() ? chiefFault(errors).errorString()
            : error == QAbstractSocket::SocketTimeoutError
                ? QCoreApplication::translate("TcpTransport", "nessuna connessione TLS entro %1 ms")
                      .arg(settings_.TimeoutMs)
                : tls->errorString();
        if (!errors.isEmpty()) {
            sentence = certificateFault(errors, tls->peerCertificate());
        } else if (reached && (error == QAbstractSocket::RemoteHostClosedError ||
                               error == QAbstractSocket::SslHandshakeFailedError)) {
            // A server without a certificate reads the handshake as a request it does not
            // take, and closes the connection.
            const QString server = named();
            sentence =
                QCoreApplication::translate(
                    "TcpTransport",
                    "Il server di ricerca %1 risponde, ma non con TLS: \"Tls\" della sezione "
                    "\"QRSERVER\" nel file INI chiede TLS, e il server non ha un certificato "
                    "(\"Certificate\" della sua sezione \"QRSERVE\"). Con TLS da entrambe le "
                    "parti, o da nessuna, la connessione riesce (%2).")
                    .arg(server, reason);
        }
    }
    // Handed over even when the handshake failed; open() then aborts and releases it.
    socket_ = std::move(tls);
    return !ready;
}

// Makes one attempt at the host_ and port_ that Connect stored, so that retriedIfStale can call it
// to reconnect without parsing the address again. `procedure` only names the source of the error.
bool TcpTransport::open(const char* procedure) {
    const Wait wait(settings_);
    // Marks the connection as new. begin() does not take it for a kept one, so a failure on it is
    // reported instead of being tried once more.
    answered_ = 0;
    QString reason;
    QString sentence;
    if (settings_.Tls) {
        if (!openTls(reason, sentence)) {
            // Small request frames leave at once, instead of being held back by the system to be
            // joined with later data.
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            socket_->setReadBufferSize(kReadBuffer);
            return false;
        }
    } else {
        socket_ = std::make_unique<QTcpSocket>();
        socket_->connectToHost(host_, port_);
        if (socket_->waitForConnected(settings_.TimeoutMs)) {
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            socket_->setReadBufferSize(kReadBuffer);
            return false;
        }
        reason =
            socket_->error() == QAbstractSocket::SocketTimeoutError
                ? QCoreApplication::translate("TcpTransport", "nessuna connessione entro %1 ms")
                      .arg(settings_.TimeoutMs)
                : socket_->errorString();
    }
    // There may be no socket here, when openTls stopped at a settings file on a first connection;
    // on a reconnection it may still be the old one.
    if (socket_)
        socket_->abort();
    socket_.reset();
    // A full sentence already names the cause and the setting to change; the general message is
    // for the failures that left only a reason.
    if (!sentence.isEmpty())
        return fail(procedure, sentence, kErrServerGone);
    const QString server = named();
    return fail(procedure,
                QCoreApplication::translate("TcpTransport",
                                            "Il server di ricerca %1 non è raggiungibile: %2.")
                    .arg(server, reason),
                kErrServerGone);
}

// Tells the state the socket last knew. A server's close during an idle time may not have been
// noticed yet, which is why begin() checks a kept connection again.
bool TcpTransport::IsConnected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void TcpTransport::Disconnect() {
    if (!socket_)
        return;
    // An orderly close is asked for first; if data still to be sent holds it up, the abort ends it
    // at once, so that this call does not wait for the server.
    socket_->disconnectFromHost();
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
    socket_.reset();
    answered_ = 0;
}

// Ends the exchange and the connection together, for failures after which the place in the stream
// is no longer known. Later requests fail as not connected until Connect is called again. The
// caller's description is complete before the socket goes, so it may quote the socket's error
// text.
TcpTransport::Outcome TcpTransport::dropWith(const QString& description, qint32 number) {
    // Whatever the connection still carries belongs to a failed exchange.
    if (socket_)
        socket_->abort();
    socket_.reset();
    answered_ = 0;
    fail("SendRequest", description, number);
    return Outcome::Failed;
}

// Runs a step and, when it gives Stale, opens a new connection and runs it once more. Stale means
// that a kept connection proved useless before any byte of this answer was taken. The second run
// sends the whole request again, so a step must leave its input unchanged until it succeeds.
TcpTransport::Outcome TcpTransport::retriedIfStale(qint32 command,
                                                   const std::function<Outcome()>& step) {
    Outcome outcome = step();
    if (outcome != Outcome::Stale)
        return outcome;
    if (open("SendRequest"))
        return Outcome::Failed;
    outcome = step();
    // On a new connection answered_ is 0, so begin() and await() do not give Stale. The test still
    // turns a second Stale into an error, so that there is one retry at most.
    if (outcome == Outcome::Stale)
        outcome =
            dropWith(QCoreApplication::translate(
                         "TcpTransport",
                         "Il server di ricerca %1 ha chiuso la connessione prima di rispondere.")
                         .arg(what(command)),
                     kErrServerGone);
    return outcome;
}

// `packet` is the request on entry and the answer on success; after a failure it still holds the
// request. A server's refusal counts as a failure too, but leaves the connection open for the next
// request.
bool TcpTransport::SendRequest(qint32 command, QByteArray& packet) {
    if (!IsConnected())
        return fail("SendRequest",
                    QCoreApplication::translate("TcpTransport",
                                                "Richiesta %1: non connesso al server di ricerca.")
                        .arg(command));
    const Wait wait(settings_);
    const Outcome outcome = retriedIfStale(command, [&] { return exchange(command, packet); });
    return outcome != Outcome::Answered;
}

// Sends the request and returns once the header and a good status are in. The caller then reads
// exactly payloadSize bytes with ReadAnswer, in pieces of any size, and closes with EndAnswer. The
// watcher is told of a wait only within this call; whoever reads the pieces must hold a wait of
// its own, as FileDownload does.
bool TcpTransport::StartRequest(qint32 command, const QByteArray& packet, qint64& payloadSize) {
    payloadSize = 0;
    if (!IsConnected())
        return fail("SendRequest",
                    QCoreApplication::translate("TcpTransport",
                                                "Richiesta %1: non connesso al server di ricerca.")
                        .arg(command));
    const Wait wait(settings_);
    const Outcome outcome = retriedIfStale(command, [&] { return begin(command, packet); });
    if (outcome != Outcome::Answered)
        return true;
    payloadSize = reading_.payloadLeft;
    return false;
}

// Blocks until exactly `size` bytes are in `into`, which must have room for them. Asking for more
// than is left is refused without touching the connection, because the bytes beyond would not
// belong to this answer.
bool TcpTransport::ReadAnswer(char* into, qint64 size) {
    if (!socket_ || size < 0 || size > reading_.payloadLeft)
        return fail("SendRequest",
                    QCoreApplication::translate(
                        "TcpTransport", "Il server di ricerca %1 non ha annunciato altri byte.")
                        .arg(what(reading_.command)));
    if (receive(into, size) != Outcome::Answered)
        return true;
    // Counted down only after a full read. A failed one has dropped the socket, so a further call
    // stops at the first test.
    reading_.payloadLeft -= size;
    return false;
}

bool TcpTransport::EndAnswer() {
    // Bytes left unread would stand where the next answer's header is expected, so an answer is
    // not closed before its payload is used up.
    if (!socket_ || reading_.payloadLeft != 0)
        return fail("SendRequest", QCoreApplication::translate(
                                       "TcpTransport",
                                       "La risposta del server di ricerca %1 non è stata letta "
                                       "tutta.")
                                       .arg(what(reading_.command)));
    if (finish() != Outcome::Answered)
        return true;
    ++answered_;
    return false;
}

TcpTransport::Outcome TcpTransport::exchange(qint32 command, QByteArray& packet) {
    Outcome outcome = begin(command, packet);
    if (outcome != Outcome::Answered)
        return outcome;
    QByteArray payload;
    if ((outcome = receiveRest(payload)) != Outcome::Answered ||
        (outcome = finish()) != Outcome::Answered)
        return outcome;
    ++answered_;
    // Assigned last, after the whole answer has come: a retry after Stale must still find the
    // request in `packet`.
    packet = payload;
    return Outcome::Answered;
}

// Sends the request and takes in the answer's header and status. Answered leaves the payload
// unread, with its size in reading_.payloadLeft. Any other status comes with a text instead, which
// is read to its end and pushed as an error here, and gives Refused.
TcpTransport::Outcome TcpTransport::begin(qint32 command, const QByteArray& packet) {
    reading_ = Reading{};
    reading_.command = command;
    // One deadline serves the whole exchange, the pieces of a streamed file included. It is not
    // set anew when bytes arrive.
    reading_.deadline = QDeadlineTimer(settings_.TimeoutMs);
    reading_.reused = answered_ > 0;
    const QByteArray frame = TcpFrame::Encode(command, packet);
    // Asked last in the test below: the wait of 0 ms before it lets the socket notice a close that
    // came while the connection was idle.
    const auto closed = [this] { return socket_->state() != QAbstractSocket::ConnectedState; };

    // Bytes that came unasked on a kept connection could pass for this request's answer.
    if (reading_.reused &&
        (socket_->bytesAvailable() > 0 || socket_->waitForReadyRead(0) || closed()))
        return Outcome::Stale;
    // This only queues the frame in the socket's buffer; the loop after it sees the bytes out.
    if (socket_->write(frame) != frame.size())
        return reading_.reused
                   ? Outcome::Stale
                   : dropWith(QCoreApplication::translate(
                                  "TcpTransport",
                                  "Impossibile mandare la richiesta al server di ricerca %1: %2.")
                                  .arg(what(command), socket_->errorString()),
                              kErrServerGone);
    while (socket_->bytesToWrite() > 0) {
        if (socket_->waitForBytesWritten(static_cast<int>(remaining(reading_.deadline))))
            continue;
        // Tested before the closed state, so that a request that has used up its time ends here
        // and is not sent again on a new connection.
        if (reading_.deadline.hasExpired())
            return dropWith(QCoreApplication::translate(
                                "TcpTransport",
                                "Il server di ricerca %1 non ha preso la richiesta entro %2 ms.")
                                .arg(what(command), QString::number(settings_.TimeoutMs)),
                            kErrServerGone);
        if (reading_.reused && closed())
            return Outcome::Stale;
        return dropWith(
            QCoreApplication::translate(
                "TcpTransport", "Impossibile mandare la richiesta al server di ricerca %1: %2.")
                .arg(what(command), socket_->errorString()),
            kErrServerGone);
    }

    // The header is judged from its first bytes, as they come: a peer that is not a server of
    // ours, or a length no answer can have, ends the exchange before anything more is read.
    char header[TcpFrame::kHeaderSize];
    qint32 bodyLength = 0;
    for (;;) {
        // Asks for no more than the header still lacks: with 3 bytes of 8 taken, at most 5 are
        // read, and the body stays in the socket for receive().
        const qint64 got = socket_->read(
            header + reading_.taken,
            std::min<qint64>(TcpFrame::kHeaderSize - reading_.taken, socket_->bytesAvailable()));
        // A read that gives nothing or fails changes nothing here; await() finds out whether to
        // wait, to retry or to give up.
        if (got > 0)
            reading_.taken += got;
        // A view on `header` without a copy, built anew in each round because the number of bytes
        // taken grows.
        const QByteArray start = QByteArray::fromRawData(header, reading_.taken);
        const TcpFrame::Header judged =
            TcpFrame::ReadHeader(start, TcpFrame::kMaxReplyBody, bodyLength);
        if (judged == TcpFrame::Header::BadMagic)
            return dropWith(
                QCoreApplication::translate("TcpTransport",
                                            "Il server di ricerca %1 ha risposto con dati che non "
                                            "sono una risposta di un server di ricerca.")
                    .arg(what(command)),
                kErrReplyDamaged);
        if (judged == TcpFrame::Header::BadLength)
            return dropWith(
                QCoreApplication::translate("TcpTransport",
                                            "Il server di ricerca %1 ha risposto con una lunghezza "
                                            "impossibile (%2 byte; se ne accettano da 4 a %3).")
                    .arg(what(command), QString::number(qFromLittleEndian<quint32>(header + 4)),
                         QString::number(TcpFrame::kMaxReplyBody)),
                kErrReplyDamaged);
        if (judged == TcpFrame::Header::Complete)
            break;
        if (const Outcome waited = await(); waited != Outcome::Answered)
            return waited;
    }
    // Known only from here on. Until then it is 0, and await() words a broken answer as "at least"
    // the header's size.
    reading_.frameSize = TcpFrame::kHeaderSize + bodyLength;

    char code[4];
    if (const Outcome got = receive(code, 4); got != Outcome::Answered)
        return got;
    // The status is the first part of the body: a body of 14 bytes leaves a payload of 10.
    // receive() does not count payloadLeft down, so it is set after the status has been read.
    reading_.payloadLeft = bodyLength - 4;
    const qint32 status = qFromLittleEndian<qint32>(code);
    if (status == TcpFrame::kAnswered)
        return Outcome::Answered;

    // An error's text is read whole and closed off like a good payload, so that the stream stays
    // in step and the connection can carry the next request.
    QByteArray said;
    if (const Outcome got = receiveRest(said); got != Outcome::Answered)
        return got;
    if (const Outcome after = finish(); after != Outcome::Answered)
        return after;
    ++answered_;
    QString text = QString::fromUtf8(said);
    // The server's own words, when known, reach the reader in the session's language.
    if (const QString shown = ServerErrors::Shown(status, text, command, packet); !shown.isEmpty())
        text = shown;
    // Cut after the translation, so the limit holds for whichever wording is shown.
    if (text.size() > kMaxServerText)
        text = text.left(kMaxServerText) + QStringLiteral("…");
    // The server's status becomes the number of the pushed error, so that callers can tell one
    // refusal from another. The result of fail() is dropped because this function answers with an
    // Outcome.
    fail("SendRequest",
         QCoreApplication::translate("TcpTransport",
                                     "Il server di ricerca %1 ha risposto con un errore: %2")
             .arg(what(command), text),
         status);
    return Outcome::Refused;
}

// Fills `into` with exactly `size` bytes, waiting as often as needed; a size of 0 succeeds at
// once. It counts `taken` for the messages but leaves payloadLeft to its callers.
TcpTransport::Outcome TcpTransport::receive(char* into, qint64 size) {
    while (size > 0) {
        // Limited to what has already come, so the first round may read 0 bytes and go on to wait.
        const qint64 got = socket_->read(into, std::min(size, socket_->bytesAvailable()));
        if (got < 0)
            return dropWith(
                QCoreApplication::translate(
                    "TcpTransport", "Impossibile leggere la risposta del server di ricerca %1: %2.")
                    .arg(what(reading_.command), socket_->errorString()),
                kErrServerGone);
        reading_.taken += got;
        into += got;
        size -= got;
        // There is no wait after the last byte: nothing more is due then, and the wait would run
        // until the deadline.
        if (size > 0)
            if (const Outcome waited = await(); waited != Outcome::Answered)
                return waited;
    }
    return Outcome::Answered;
}

TcpTransport::Outcome TcpTransport::receiveRest(QByteArray& into) {
    // Grown as the payload comes, so that a length announced and never sent costs nothing.
    constexpr qint64 kPiece = 1 << 20;
    into.clear();
    while (reading_.payloadLeft > 0) {
        const qint64 piece = std::min(kPiece, reading_.payloadLeft);
        const qsizetype start = into.size();
        // An announced 2.5 MiB grows the buffer by 1, 1 and 0.5 MiB, each step only after the one
        // before has arrived. The address to write to is taken after the resize, which may move
        // the data.
        into.resize(start + piece);
        if (const Outcome got = receive(into.data() + start, piece); got != Outcome::Answered)
            return got;
        reading_.payloadLeft -= piece;
    }
    return Outcome::Answered;
}

// Waits until at least one byte can be read, and gives Answered for that alone. A kept connection
// closed before the answer's first byte gives Stale; each other end drops the connection with its
// error, so callers simply pass the outcome on.
TcpTransport::Outcome TcpTransport::await() {
    const qint32 command = reading_.command;
    const QDeadlineTimer& deadline = reading_.deadline;
    const auto closed = [this] { return socket_->state() != QAbstractSocket::ConnectedState; };
    for (;;) {
        // Asked before the state, because a server may send its last bytes and close at once:
        // those bytes must still be read.
        if (socket_->bytesAvailable() > 0)
            return Outcome::Answered;
        if (closed()) {
            const bool nothing = reading_.taken == 0;
            // A server may close a kept connection while it is idle, which says nothing about this
            // request; retriedIfStale sends it again. On a new connection the same close is a
            // failure.
            if (nothing && reading_.reused)
                return Outcome::Stale;
            // A server that checks the workstation's certificate does so once the workstation
            // has finished its side of the handshake: its refusal comes as a closed connection.
            const QString refusal = nothing ? certificateRefusal() : QString();
            if (!refusal.isEmpty())
                return dropWith(
                    QCoreApplication::translate("TcpTransport", "Il server di ricerca %1 %2")
                        .arg(what(command), refusal));
            // A server with a certificate takes a plain request for a handshake it cannot
            // read, and closes a new connection at once: the likely cause, told.
            if (nothing && !settings_.Tls)
                return dropWith(
                    QCoreApplication::translate(
                        "TcpTransport",
                        "Il server di ricerca %1 ha chiuso la connessione prima di rispondere: se "
                        "il server ha un certificato, parla solo TLS, e la postazione deve "
                        "chiederlo (\"Tls=1\" della sezione \"QRSERVER\" nel file INI, che ora "
                        "non lo chiede).")
                        .arg(what(command)),
                    kErrServerGone);
            return dropWith(
                nothing
                    ? QCoreApplication::translate(
                          "TcpTransport",
                          "Il server di ricerca %1 ha chiuso la connessione prima di rispondere.")
                          .arg(what(command))
                    : QCoreApplication::translate(
                          "TcpTransport",
                          "Il server di ricerca %1 ha chiuso la connessione a metà della risposta "
                          "(sono arrivati %2 byte di %3).")
                          .arg(what(command), QString::number(reading_.taken),
                               reading_.frameSize > 0
                                   ? QString::number(reading_.frameSize)
                                   : QCoreApplication::translate("TcpTransport", "almeno %1")
                                         .arg(TcpFrame::kHeaderSize)),
                kErrServerGone);
        }
        // Reached only when nothing is left to read, so bytes that have already come are still
        // taken after the time is up.
        if (deadline.hasExpired())
            return dropWith(
                QCoreApplication::translate(
                    "TcpTransport",
                    "Il server di ricerca %1 non ha dato una risposta completa entro %2 ms.")
                    .arg(what(command), QString::number(settings_.TimeoutMs)),
                kErrServerGone);
        // A false result alone is no failure: a close or the end of the time is left to the next
        // round, which has exact words for each. Other faults of the socket end here.
        if (!socket_->waitForReadyRead(static_cast<int>(remaining(deadline))) && !closed() &&
            !deadline.hasExpired())
            return dropWith(
                QCoreApplication::translate(
                    "TcpTransport", "Impossibile leggere la risposta del server di ricerca %1: %2.")
                    .arg(what(command), socket_->errorString()),
                kErrServerGone);
    }
}

// Catches surplus bytes that are already in the socket. Those that come later are found by begin()
// before the next request, which then moves to a new connection.
TcpTransport::Outcome TcpTransport::finish() {
    if (socket_->bytesAvailable() > 0)
        return dropWith(
            QCoreApplication::translate("TcpTransport",
                                        "Il server di ricerca %1 ha mandato più di una risposta.")
                .arg(what(reading_.command)),
            kErrReplyDamaged);
    return Outcome::Answered;
}

// --- File store --------------------------------------------------------------------------------

TcpFileStore::TcpFileStore(TcpSettings settings, std::function<QString()> serverName)
    : settings_(std::move(settings)), serverName_(std::move(serverName)) {}

// Makes a connection of its own for one request and closes it. `reply` first carries the request,
// the path as a packet, and then the answer. The server's name is asked for on each call, so a
// change of server takes effect at the next one.
bool TcpFileStore::fetch(qint32 command, const QString& remotePath, QByteArray& reply) {
    reply.clear();
    if (KxRtxOle::Utility::PacketAppend(reply, remotePath))
        return true;
    TcpTransport transport(settings_);
    const QString server = serverName_ ? serverName_() : QString();
    if (transport.Connect(server) || transport.SendRequest(command, reply))
        return true;
    transport.Disconnect();
    return false;
}

// Returns true when the reply holds no valid date, whether the value is missing, of another type
// or not a date. It pushes no error of its own; FileDate does that. Packet positions count from 1.
bool TcpFileStore::ReadDateReply(const QByteArray& reply, QDateTime& date) {
    date = QDateTime();
    qsizetype position = 1;
    QVariant value;
    if (KxRtxOle::Utility::PacketRead(reply, position, value) &&
        value.typeId() == QMetaType::QString)
        date = TcpFrame::DateFromText(value.toString());
    return !date.isValid();
}

// Takes two values in order, the date as text and the file as bytes, the second read going on
// where the first stopped. True means failure, as in ReadDateReply.
bool TcpFileStore::ReadFileReply(const QByteArray& reply, QDateTime& date, QByteArray& bytes) {
    date = QDateTime();
    bytes.clear();
    qsizetype position = 1;
    QVariant dateValue;
    QVariant bytesValue;
    if (KxRtxOle::Utility::PacketRead(reply, position, dateValue) &&
        dateValue.typeId() == QMetaType::QString &&
        KxRtxOle::Utility::PacketRead(reply, position, bytesValue) &&
        bytesValue.typeId() == QMetaType::QByteArray)
        date = TcpFrame::DateFromText(dateValue.toString());
    // The bytes are handed out only together with a valid date, so a damaged reply leaves both
    // results empty.
    if (date.isValid())
        bytes = bytesValue.toByteArray();
    return !date.isValid();
}

bool TcpFileStore::FileDate(const QString& remotePath, QDateTime& date) {
    date = QDateTime();
    QByteArray reply;
    if (fetch(TcpFrame::kFileDate, remotePath, reply))
        return true;
    if (ReadDateReply(reply, date))
        return fail("FileDate",
                    QCoreApplication::translate(
                        "TcpTransport", "Il server di ricerca non ha dato la data del file \"%1\".")
                        .arg(remotePath),
                    kErrReplyDamaged);
    return false;
}

// Streams a file from the server into a local copy, holding no more than one piece in memory. The
// two value heads and the date are checked first; then StoreDownloadedCopy calls `take` to fill
// the copy. A failure at any point returns true.
bool TcpFileStore::FileDownload(const QString& remotePath, const QString& localPath) {
    QByteArray request;
    if (KxRtxOle::Utility::PacketAppend(request, remotePath))
        return true;
    // One wait for the whole transfer, the pieces read under it.
    const Wait wait(settings_);
    TcpSettings quiet = settings_;
    // The transport's own waits would report to the same watcher, with gaps between them; without
    // a watcher they stay silent and only the wait above counts.
    quiet.Waiting = nullptr;
    TcpTransport transport(quiet);
    const QString server = serverName_ ? serverName_() : QString();
    qint64 payloadSize = 0;
    if (transport.Connect(server) ||
        transport.StartRequest(TcpFrame::kFileGet, request, payloadSize))
        return true;
    const auto damaged = [&remotePath] {
        return fail("FileDownload",
                    QCoreApplication::translate(
                        "TcpTransport",
                        "La risposta del server di ricerca per il file \"%1\" è danneggiata.")
                        .arg(remotePath),
                    kErrReplyDamaged);
    };

    // The reply's packet: the date (text), then the file's bytes, whose length must fill what
    // the frame announced exactly. Both are checked before anything is written.
    const QByteArray bytesStart = KxRtxOle::Utility::PacketBytesHead(0);
    constexpr qint64 kValueHead = 5;  // a type byte and a 32-bit length
    // Two heads of 5 bytes are the least a reply can be: an empty text and an empty file.
    if (payloadSize < 2 * kValueHead)
        return damaged();
    QByteArray head(kValueHead, Qt::Uninitialized);
    if (transport.ReadAnswer(head.data(), head.size()))
        return true;
    const qint32 textLength = qFromLittleEndian<qint32>(head.constData() + 1);
    // The announced length is checked before it sizes a buffer, and room must remain for the
    // second head. This also keeps the file's size, worked out below, from going negative.
    if (textLength < 0 || textLength > kMaxDateText || 2 * kValueHead + textLength > payloadSize)
        return damaged();
    // The text is read in behind its head, so that PacketRead finds one complete value in the
    // buffer.
    head.resize(kValueHead + textLength);
    if (transport.ReadAnswer(head.data() + kValueHead, textLength))
        return true;
    QDateTime date;
    qsizetype position = 1;
    QVariant value;
    if (KxRtxOle::Utility::PacketRead(head, position, value) &&
        value.typeId() == QMetaType::QString)
        date = TcpFrame::DateFromText(value.toString());
    if (!date.isValid())
        return damaged();
    QByteArray bytesHead(kValueHead, Qt::Uninitialized);
    if (transport.ReadAnswer(bytesHead.data(), bytesHead.size()))
        return true;
    // What is left after the date and the second head: of 1034 bytes with a text of 24, 1034 - 29
    // - 5 = 1000 belong to the file.
    const qint64 size = payloadSize - head.size() - kValueHead;
    // The type is compared alone first, so that the message about lengths below is used only when
    // the second value really is one of bytes.
    if (bytesHead.at(0) != bytesStart.at(0))
        return damaged();
    // Compared with the head that a value of exactly `size` bytes would have, so a length that is
    // too short or too long is refused alike. The cast fits, since the frame's length came from 32
    // bits.
    if (bytesHead != KxRtxOle::Utility::PacketBytesHead(static_cast<qint32>(size)))
        return fail("FileDownload",
                    QCoreApplication::translate(
                        "TcpTransport",
                        "La risposta del server di ricerca per il file \"%1\" è danneggiata: "
                        "annuncia %2 byte del file e ne porta %3.")
                        .arg(remotePath,
                             QString::number(qFromLittleEndian<qint32>(bytesHead.constData() + 1)),
                             QString::number(size)),
                    kErrReplyDamaged);

    // The bytes go to the new copy as they come; the transport never reads past what the frame
    // announced, which the header's check kept within kMaxReplyBody.
    qint32 number = kError;
    // Copies the payload into the file it is given; true means failure. A failed write leaves
    // `why` as it was and the number at kError, while a fault of the connection fills in both.
    const auto take = [&](QIODevice& file, QString& why) {
        // The transport has already pushed its error. Its text and number are carried out, so that
        // the error pushed at the end tells of a lost server as such and not as a general failure.
        const auto lost = [&] {
            why = KxRtxOle::Utility::LastErrorDescription();
            number = KxRtxOle::Utility::LastErrorNumber();
            return true;
        };
        // No larger than the file itself; for an empty file the buffer is empty and the loop does
        // not run.
        QByteArray piece(static_cast<qsizetype>(std::min(kCopyPiece, size)), Qt::Uninitialized);
        for (qint64 left = size; left > 0;) {
            const qint64 part = std::min(kCopyPiece, left);
            if (transport.ReadAnswer(piece.data(), part))
                return lost();
            if (file.write(piece.constData(), part) != part)
                return true;
            left -= part;
        }
        // The answer is closed before success is reported, so a reply with surplus bytes counts as
        // a failed copy.
        return transport.EndAnswer() ? lost() : false;
    };
    QString why;
    if (StoreDownloadedCopy(localPath, take, date, why))
        return fail("FileDownload", why, number);
    transport.Disconnect();
    return false;
}

void InstallTcpRemote(Registry& registry, const TcpSettings& settings) {
    registry.SetTransport(std::make_unique<TcpTransport>(settings));
    // A file store that the registry already has is kept. The new one asks the registry for the
    // server's name at each request, so a server chosen after this call is used; the captured
    // reference requires the registry to live as long as the store.
    if (registry.FileStore() == nullptr) {
        registry.SetFileStore(std::make_unique<TcpFileStore>(
            settings, [&registry] { return registry.RemoteServer(); }));
    }
}

}  // namespace KxRegSvr
