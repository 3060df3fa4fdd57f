#include "platform/session/TcpTransport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QVariant>
#include <QtEndian>

#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/Registry.h"
#include "platform/session/RemoteFileStore.h"

namespace KxRegSvr {

namespace {

constexpr qint32 kError = 20000;
// A server's error text is shown to the reader: a long one is cut.
constexpr qsizetype kMaxServerText = 2000;
constexpr qint32 kMaxTimeoutMs = 3600 * 1000;

bool fail(const char* procedure, const QString& description, qint32 number = kError) {
    KxRtxOle::Utility::ErrorArgs e;
    e.number = number;
    e.source = QStringLiteral("KxRegSvr.TcpTransport.") + QLatin1String(procedure);
    e.description = description;
    KxRtxOle::Utility::ErrorPush(e);
    return true;
}

qint64 remaining(const QDeadlineTimer& deadline) {
    return std::max<qint64>(0, deadline.remainingTime());
}

// Tells the settings' watcher that a wait for the server lasts as long as this lives.
class Wait final {
public:
    explicit Wait(const TcpSettings& settings) : settings_(settings) {
        if (settings_.Waiting)
            settings_.Waiting(true);
    }
    ~Wait() {
        if (settings_.Waiting)
            settings_.Waiting(false);
    }
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

private:
    const TcpSettings& settings_;
};

// The private key of a PEM file, RSA or EC; null when there is none.
QSslKey keyFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pem = file.readAll();
    QSslKey key(pem, QSsl::Rsa);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Ec);
    return key;
}

}  // namespace

// --- Frames ------------------------------------------------------------------------------------

namespace TcpFrame {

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

Header ReadHeader(const QByteArray& buffer, qint32 maxBody, qint32& bodyLength) {
    bodyLength = 0;
    // A peer that is not one of ours shows in its first bytes already.
    const qsizetype magic = std::min<qsizetype>(buffer.size(), 4);
    if (buffer.left(magic) != QByteArray(kMagic, magic))
        return Header::BadMagic;
    if (buffer.size() < kHeaderSize)
        return Header::Incomplete;
    const quint32 length = qFromLittleEndian<quint32>(buffer.constData() + 4);
    if (length < 4 || length > static_cast<quint32>(maxBody))
        return Header::BadLength;
    bodyLength = static_cast<qint32>(length);
    return Header::Complete;
}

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
    return date.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime DateFromText(const QString& text) {
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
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
    if (ok && timeout > 0 && timeout <= kMaxTimeoutMs)
        settings.TimeoutMs = timeout;
    const auto text = [&](const char* key) {
        return KxRtxOle::Utility::GetSetting(section, QLatin1String(key), {}, store).trimmed();
    };
    settings.Tls = text("Tls").toInt() != 0;
    settings.CaCertificates = text("CaCertificates");
    settings.ServerName = text("ServerName");
    settings.Certificate = text("Certificate");
    settings.PrivateKey = text("PrivateKey");
    return settings;
}

// --- Transport ---------------------------------------------------------------------------------

TcpTransport::TcpTransport(TcpSettings settings) : settings_(std::move(settings)) {
    if (settings_.TimeoutMs <= 0)
        settings_.TimeoutMs = TcpSettings::kDefaultTimeoutMs;
}

TcpTransport::~TcpTransport() {
    Disconnect();
}

bool TcpTransport::ParseAddress(const QString& text, QString& host, quint16& port) {
    host.clear();
    port = 0;
    const QString address = text.trimmed();
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString name = address.left(colon);
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    else if (name.contains(QLatin1Char(':')))
        return false;  // an IPv6 address needs its brackets
    bool ok = false;
    const uint number = address.mid(colon + 1).toUInt(&ok);
    if (name.isEmpty() || !ok || number == 0 || number > 65535)
        return false;
    host = name;
    port = static_cast<quint16>(number);
    return true;
}

QString TcpTransport::certificateRefusal() const {
    const auto* tls = qobject_cast<const QSslSocket*>(socket_.get());
    if (tls == nullptr)
        return {};
    const QString said = tls->errorString();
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

QString TcpTransport::what(qint32 command) const {
    QString server = QStringLiteral("\"%1\"").arg(server_);
    const QString address = QStringLiteral("%1:%2").arg(host_, QString::number(port_));
    if (server_ != address)
        server += QStringLiteral(" (%1)").arg(address);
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
    Disconnect();
    server_ = server;
    host_.clear();
    port_ = 0;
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

bool TcpTransport::openTls(QString& reason) {
    auto tls = std::make_unique<QSslSocket>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!settings_.CaCertificates.isEmpty()) {
        const QList<QSslCertificate> authorities =
            QSslCertificate::fromPath(settings_.CaCertificates);
        if (authorities.isEmpty()) {
            reason = QCoreApplication::translate("TcpTransport",
                                                 "nessun certificato in \"%1\" (CaCertificates)")
                         .arg(settings_.CaCertificates);
            return true;
        }
        configuration.setCaCertificates(authorities);
    }
    if (!settings_.Certificate.isEmpty()) {
        const QList<QSslCertificate> own = QSslCertificate::fromPath(settings_.Certificate);
        const QSslKey key = keyFromFile(settings_.PrivateKey);
        if (own.isEmpty() || key.isNull()) {
            reason = QCoreApplication::translate("TcpTransport",
                                                 "impossibile leggere il certificato della "
                                                 "postazione \"%1\" o la sua chiave \"%2\"")
                         .arg(settings_.Certificate, settings_.PrivateKey);
            return true;
        }
        configuration.setLocalCertificateChain(own);
        configuration.setPrivateKey(key);
    }
    tls->setSslConfiguration(configuration);
    tls->connectToHostEncrypted(host_, port_, settings_.ServerName);
    const bool ready = tls->waitForEncrypted(settings_.TimeoutMs);
    if (!ready) {
        const QList<QSslError> errors = tls->sslHandshakeErrors();
        reason =
            !errors.isEmpty() ? errors.first().errorString()
            : tls->error() == QAbstractSocket::SocketTimeoutError
                ? QCoreApplication::translate("TcpTransport", "nessuna connessione TLS entro %1 ms")
                      .arg(settings_.TimeoutMs)
                : tls->errorString();
    }
    socket_ = std::move(tls);
    return !ready;
}

bool TcpTransport::open(const char* procedure) {
    const Wait wait(settings_);
    answered_ = 0;
    QString reason;
    if (settings_.Tls) {
        if (!openTls(reason)) {
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            return false;
        }
    } else {
        socket_ = std::make_unique<QTcpSocket>();
        socket_->connectToHost(host_, port_);
        if (socket_->waitForConnected(settings_.TimeoutMs)) {
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            return false;
        }
        reason =
            socket_->error() == QAbstractSocket::SocketTimeoutError
                ? QCoreApplication::translate("TcpTransport", "nessuna connessione entro %1 ms")
                      .arg(settings_.TimeoutMs)
                : socket_->errorString();
    }
    if (socket_)
        socket_->abort();
    socket_.reset();
    QString server = QStringLiteral("\"%1\"").arg(server_);
    const QString address = QStringLiteral("%1:%2").arg(host_, QString::number(port_));
    if (server_ != address)
        server += QStringLiteral(" (%1)").arg(address);
    return fail(procedure,
                QCoreApplication::translate("TcpTransport",
                                            "Il server di ricerca %1 non è raggiungibile: %2.")
                    .arg(server, reason),
                kErrServerGone);
}

bool TcpTransport::IsConnected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void TcpTransport::Disconnect() {
    if (!socket_)
        return;
    socket_->disconnectFromHost();
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
    socket_.reset();
    answered_ = 0;
}

TcpTransport::Outcome TcpTransport::dropWith(const QString& description, qint32 number) {
    // Whatever the connection still carries belongs to a failed exchange.
    if (socket_)
        socket_->abort();
    socket_.reset();
    answered_ = 0;
    fail("SendRequest", description, number);
    return Outcome::Failed;
}

bool TcpTransport::SendRequest(qint32 command, QByteArray& packet) {
    if (!IsConnected())
        return fail("SendRequest",
                    QCoreApplication::translate("TcpTransport",
                                                "Richiesta %1: non connesso al server di ricerca.")
                        .arg(command));
    const Wait wait(settings_);
    Outcome outcome = exchange(command, packet);
    if (outcome == Outcome::Stale) {
        if (open("SendRequest"))
            return true;
        outcome = exchange(command, packet);
        if (outcome == Outcome::Stale)
            outcome = dropWith(
                QCoreApplication::translate(
                    "TcpTransport",
                    "Il server di ricerca %1 ha chiuso la connessione prima di rispondere.")
                    .arg(what(command)),
                kErrServerGone);
    }
    return outcome != Outcome::Answered;
}

TcpTransport::Outcome TcpTransport::exchange(qint32 command, QByteArray& packet) {
    const bool reused = answered_ > 0;
    const QDeadlineTimer deadline(settings_.TimeoutMs);
    const QByteArray frame = TcpFrame::Encode(command, packet);
    const auto closed = [this] { return socket_->state() != QAbstractSocket::ConnectedState; };

    // Bytes that came unasked on a kept connection could pass for this request's answer.
    if (reused && (socket_->bytesAvailable() > 0 || socket_->waitForReadyRead(0) || closed()))
        return Outcome::Stale;
    if (socket_->write(frame) != frame.size())
        return reused
                   ? Outcome::Stale
                   : dropWith(QCoreApplication::translate(
                                  "TcpTransport",
                                  "Impossibile mandare la richiesta al server di ricerca %1: %2.")
                                  .arg(what(command), socket_->errorString()),
                              kErrServerGone);
    while (socket_->bytesToWrite() > 0) {
        if (socket_->waitForBytesWritten(static_cast<int>(remaining(deadline))))
            continue;
        if (deadline.hasExpired())
            return dropWith(QCoreApplication::translate(
                                "TcpTransport",
                                "Il server di ricerca %1 non ha preso la richiesta entro %2 ms.")
                                .arg(what(command), QString::number(settings_.TimeoutMs)),
                            kErrServerGone);
        if (reused && closed())
            return Outcome::Stale;
        return dropWith(
            QCoreApplication::translate(
                "TcpTransport", "Impossibile mandare la richiesta al server di ricerca %1: %2.")
                .arg(what(command), socket_->errorString()),
            kErrServerGone);
    }

    QByteArray buffer;
    qint32 bodyLength = 0;
    for (;;) {
        buffer += socket_->readAll();
        const TcpFrame::Header header =
            TcpFrame::ReadHeader(buffer, TcpFrame::kMaxReplyBody, bodyLength);
        if (header == TcpFrame::Header::BadMagic)
            return dropWith(
                QCoreApplication::translate("TcpTransport",
                                            "Il server di ricerca %1 ha risposto con dati che non "
                                            "sono una risposta di un server di ricerca.")
                    .arg(what(command)),
                kErrReplyDamaged);
        if (header == TcpFrame::Header::BadLength)
            return dropWith(
                QCoreApplication::translate("TcpTransport",
                                            "Il server di ricerca %1 ha risposto con una lunghezza "
                                            "impossibile (%2 byte; se ne accettano da 4 a %3).")
                    .arg(what(command),
                         QString::number(qFromLittleEndian<quint32>(buffer.constData() + 4)),
                         QString::number(TcpFrame::kMaxReplyBody)),
                kErrReplyDamaged);
        if (header == TcpFrame::Header::Complete &&
            buffer.size() >= TcpFrame::kHeaderSize + bodyLength)
            break;
        if (closed() && socket_->bytesAvailable() == 0) {
            if (buffer.isEmpty() && reused)
                return Outcome::Stale;
            // A server that checks the workstation's certificate does so once the workstation
            // has finished its side of the handshake: its refusal comes as a closed connection.
            const QString refusal = buffer.isEmpty() ? certificateRefusal() : QString();
            if (!refusal.isEmpty())
                return dropWith(
                    QCoreApplication::translate("TcpTransport", "Il server di ricerca %1 %2")
                        .arg(what(command), refusal));
            return dropWith(
                buffer.isEmpty()
                    ? QCoreApplication::translate(
                          "TcpTransport",
                          "Il server di ricerca %1 ha chiuso la connessione prima di rispondere.")
                          .arg(what(command))
                    : QCoreApplication::translate(
                          "TcpTransport",
                          "Il server di ricerca %1 ha chiuso la connessione a metà della risposta "
                          "(sono arrivati %2 byte di %3).")
                          .arg(what(command), QString::number(buffer.size()),
                               header == TcpFrame::Header::Complete
                                   ? QString::number(TcpFrame::kHeaderSize + bodyLength)
                                   : QCoreApplication::translate("TcpTransport", "almeno %1")
                                         .arg(TcpFrame::kHeaderSize)),
                kErrServerGone);
        }
        if (deadline.hasExpired())
            return dropWith(
                QCoreApplication::translate(
                    "TcpTransport",
                    "Il server di ricerca %1 non ha dato una risposta completa entro %2 ms.")
                    .arg(what(command), QString::number(settings_.TimeoutMs)),
                kErrServerGone);
        if (socket_->bytesAvailable() == 0 &&
            !socket_->waitForReadyRead(static_cast<int>(remaining(deadline))) && !closed() &&
            !deadline.hasExpired())
            return dropWith(
                QCoreApplication::translate(
                    "TcpTransport", "Impossibile leggere la risposta del server di ricerca %1: %2.")
                    .arg(what(command), socket_->errorString()),
                kErrServerGone);
    }
    if (buffer.size() > TcpFrame::kHeaderSize + bodyLength)
        return dropWith(
            QCoreApplication::translate("TcpTransport",
                                        "Il server di ricerca %1 ha mandato più di una risposta.")
                .arg(what(command)),
            kErrReplyDamaged);

    qint32 status = 0;
    QByteArray payload;
    (void)TcpFrame::SplitBody(buffer.mid(TcpFrame::kHeaderSize), status, payload);
    ++answered_;
    if (status == TcpFrame::kAnswered) {
        packet = payload;
        return Outcome::Answered;
    }
    QString text = QString::fromUtf8(payload);
    if (text.size() > kMaxServerText)
        text = text.left(kMaxServerText) + QStringLiteral("…");
    fail("SendRequest",
         QCoreApplication::translate("TcpTransport",
                                     "Il server di ricerca %1 ha risposto con un errore: %2")
             .arg(what(command), text),
         status);
    return Outcome::Refused;
}

// --- File store --------------------------------------------------------------------------------

TcpFileStore::TcpFileStore(TcpSettings settings, std::function<QString()> serverName)
    : settings_(std::move(settings)), serverName_(std::move(serverName)) {}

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

bool TcpFileStore::ReadDateReply(const QByteArray& reply, QDateTime& date) {
    date = QDateTime();
    qsizetype position = 1;
    QVariant value;
    if (KxRtxOle::Utility::PacketRead(reply, position, value) &&
        value.typeId() == QMetaType::QString)
        date = TcpFrame::DateFromText(value.toString());
    return !date.isValid();
}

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

bool TcpFileStore::FileDownload(const QString& remotePath, const QString& localPath) {
    QByteArray reply;
    if (fetch(TcpFrame::kFileGet, remotePath, reply))
        return true;
    QDateTime date;
    QByteArray bytes;
    if (ReadFileReply(reply, date, bytes))
        return fail("FileDownload",
                    QCoreApplication::translate(
                        "TcpTransport",
                        "La risposta del server di ricerca per il file \"%1\" è danneggiata.")
                        .arg(remotePath),
                    kErrReplyDamaged);

    QString why;
    if (StoreDownloadedCopy(localPath, bytes, date, why))
        return fail("FileDownload", why);
    return false;
}

void InstallTcpRemote(Registry& registry, const TcpSettings& settings) {
    registry.SetTransport(std::make_unique<TcpTransport>(settings));
    if (registry.FileStore() == nullptr) {
        registry.SetFileStore(std::make_unique<TcpFileStore>(
            settings, [&registry] { return registry.RemoteServer(); }));
    }
}

}  // namespace KxRegSvr
