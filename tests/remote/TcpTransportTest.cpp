#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "FakeServer.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/TcpTransport.h"

using namespace KxRegSvr;

namespace {

constexpr qint32 kShortTimeoutMs = 1000;

TcpSettings settingsFor(quint16 port) {
    TcpSettings settings;
    settings.Address = QStringLiteral("127.0.0.1:%1").arg(port);
    settings.TimeoutMs = kShortTimeoutMs;
    return settings;
}

QByteArray littleEndian(quint32 value) {
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    return QByteArray(bytes, 4);
}

// --- Frames -----------------------------------------------------------------------------------

TEST(TcpFrameTest, ARequestComesBackWhole) {
    const QByteArray frame = TcpFrame::Encode(10001, QByteArray("abc"));
    EXPECT_EQ(frame.toHex(), "515246310700000011270000616263");
    qint32 length = 0;
    ASSERT_EQ(TcpFrame::ReadHeader(frame, TcpFrame::kMaxRequestBody, length),
              TcpFrame::Header::Complete);
    EXPECT_EQ(length, 7);
    qint32 code = 0;
    QByteArray payload;
    ASSERT_TRUE(TcpFrame::SplitBody(frame.mid(TcpFrame::kHeaderSize), code, payload));
    EXPECT_EQ(code, 10001);
    EXPECT_EQ(payload, "abc");
}

TEST(TcpFrameTest, TheDocumentedKeyLoadHolds) {
    QByteArray packet;
    ASSERT_FALSE(KxRtxOle::Utility::PacketAppend(packet, QStringLiteral("DEMO")));
    ASSERT_FALSE(KxRtxOle::Utility::PacketAppend(packet, QStringLiteral("DEMO_I.TIT")));
    ASSERT_FALSE(KxRtxOle::Utility::PacketAppend(packet, QVariant::fromValue<qint32>(7)));
    EXPECT_EQ(TcpFrame::Encode(10001, packet).toHex(' ').toUpper(),
              "51 52 46 31 21 00 00 00 11 27 00 00 05 04 00 00 00 44 45 4D 4F 05 0A 00 00 00 44 "
              "45 4D 4F 5F 49 2E 54 49 54 03 07 00 00 00");
}

// The same frame read back from bytes written out by hand.
TEST(TcpFrameTest, TheDocumentedKeyLoadIsRead) {
    const QByteArray frame = QByteArray::fromHex(
        "51524631"  // "QRF1"
        "21000000"  // body length 33
        "11270000"  // command 10001, QRC_KEYLOAD
        "0504000000"
        "44454D4F"  // text of 4 bytes: "DEMO"
        "050A000000"
        "44454D4F5F492E544954"  // text of 10 bytes: "DEMO_I.TIT"
        "0307000000");          // 32-bit number 7
    qint32 length = 0;
    ASSERT_EQ(TcpFrame::ReadHeader(frame, TcpFrame::kMaxRequestBody, length),
              TcpFrame::Header::Complete);
    ASSERT_EQ(length, frame.size() - TcpFrame::kHeaderSize);
    qint32 code = 0;
    QByteArray packet;
    ASSERT_TRUE(TcpFrame::SplitBody(frame.mid(TcpFrame::kHeaderSize), code, packet));
    EXPECT_EQ(code, 10001);
    qsizetype position = 1;
    QVariant value;
    ASSERT_TRUE(KxRtxOle::Utility::PacketRead(packet, position, value));
    EXPECT_EQ(value.toString(), "DEMO");
    ASSERT_TRUE(KxRtxOle::Utility::PacketRead(packet, position, value));
    EXPECT_EQ(value.toString(), "DEMO_I.TIT");
    ASSERT_TRUE(KxRtxOle::Utility::PacketRead(packet, position, value));
    EXPECT_EQ(value.toInt(), 7);
    EXPECT_EQ(position, packet.size() + 1);
}

TEST(TcpFrameTest, HeadersAreJudgedFromTheirFirstBytes) {
    struct Case {
        QByteArray bytes;
        TcpFrame::Header expected;
    };
    const Case cases[] = {
        {"", TcpFrame::Header::Incomplete},
        {"QR", TcpFrame::Header::Incomplete},
        {QByteArray("QRF1") + littleEndian(4).left(3), TcpFrame::Header::Incomplete},
        {"HTTP/1.1 400", TcpFrame::Header::BadMagic},
        {"QX", TcpFrame::Header::BadMagic},
        {QByteArray("QRF1") + littleEndian(3), TcpFrame::Header::BadLength},
        {QByteArray("QRF1") + littleEndian(0), TcpFrame::Header::BadLength},
        {QByteArray("QRF1") + littleEndian(TcpFrame::kMaxRequestBody + 1),
         TcpFrame::Header::BadLength},
        {QByteArray("QRF1") + littleEndian(0xFFFFFFFFu), TcpFrame::Header::BadLength},
        {QByteArray("QRF1") + littleEndian(TcpFrame::kMaxRequestBody), TcpFrame::Header::Complete},
    };
    for (const Case& c : cases) {
        qint32 length = 0;
        EXPECT_EQ(TcpFrame::ReadHeader(c.bytes, TcpFrame::kMaxRequestBody, length), c.expected)
            << c.bytes.toHex().constData();
    }
}

TEST(TcpFrameTest, DatesTravelWithTheirMilliseconds) {
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1714558830123);
    EXPECT_EQ(TcpFrame::DateText(date), "2024-05-01T10:20:30.123Z");
    EXPECT_EQ(TcpFrame::DateFromText(TcpFrame::DateText(date)), date);
    EXPECT_FALSE(TcpFrame::DateFromText("yesterday").isValid());
}

// --- Settings ---------------------------------------------------------------------------------

TEST(TcpTransportTest, AddressesAreHostAndPort) {
    struct Case {
        const char* text;
        bool valid;
        const char* host;
        quint16 port;
    };
    const Case cases[] = {
        {"127.0.0.1:7070", true, "127.0.0.1", 7070},
        {"catalog.example.org:1", true, "catalog.example.org", 1},
        {" server:65535 ", true, "server", 65535},
        {"[::1]:7070", true, "::1", 7070},
        {"::1:7070", false, "", 0},
        {"server", false, "", 0},
        {"server:", false, "", 0},
        {":7070", false, "", 0},
        {"server:0", false, "", 0},
        {"server:65536", false, "", 0},
        {"server:70x", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        QString host;
        quint16 port = 0;
        EXPECT_EQ(TcpTransport::ParseAddress(QString::fromLatin1(c.text), host, port), c.valid)
            << c.text;
        EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

TEST(TcpTransportTest, TheIniNamesAddressAndTimeOut) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("client.ini");
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[QRSERVER]\r\nAddress = 10.0.0.5:7070\r\nTimeout=2500\r\n"
        "[OTHER]\r\nTimeout=x\r\n");
    file.close();
    const TcpSettings settings = TcpSettings::FromIni(ini);
    EXPECT_EQ(settings.Address, "10.0.0.5:7070");
    EXPECT_EQ(settings.TimeoutMs, 2500);
    const TcpSettings other = TcpSettings::FromIni(ini, "OTHER");
    EXPECT_EQ(other.Address, "");
    EXPECT_EQ(other.TimeoutMs, TcpSettings::kDefaultTimeoutMs);
}

TEST(TcpTransportTest, TheIniNamesTheTlsFiles) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("client.ini");
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[QRSERVER]\r\nAddress=10.0.0.5:7070\r\nTls=1\r\nCaCertificates=/etc/site/ca.crt\r\n"
        "ServerName=catalog.example\r\nCertificate=ws.crt\r\nPrivateKey=ws.key\r\n");
    file.close();
    const TcpSettings settings = TcpSettings::FromIni(ini);
    EXPECT_TRUE(settings.Tls);
    EXPECT_EQ(settings.CaCertificates, "/etc/site/ca.crt");
    EXPECT_EQ(settings.ServerName, "catalog.example");
    EXPECT_EQ(settings.Certificate, "ws.crt");
    EXPECT_EQ(settings.PrivateKey, "ws.key");
    EXPECT_FALSE(TcpSettings::FromIni(ini, "OTHER").Tls);
}

TEST(TcpTransportTest, EachWaitForTheServerIsAnnounced) {
    FakeServer server([](FakeServer& self, int fd) {
        qint32 command = 0;
        QByteArray payload;
        while (self.ReadFrame(fd, command, payload))
            FakeServer::Write(fd, FakeServer::Reply(0, payload));
    });
    TcpSettings settings = settingsFor(server.Port());
    QList<bool> told;
    settings.Waiting = [&told](bool waiting) { told.append(waiting); };
    TcpTransport transport(settings);
    ASSERT_FALSE(transport.Connect("catalog"));
    QByteArray packet("abc");
    ASSERT_FALSE(transport.SendRequest(10001, packet));
    EXPECT_EQ(told, (QList<bool>{true, false, true, false}));
    // A server that is not there: the wait ends all the same.
    told.clear();
    TcpSettings nowhere = settingsFor(1);
    nowhere.Waiting = settings.Waiting;
    TcpTransport lost(nowhere);
    EXPECT_TRUE(lost.Connect("catalog"));
    EXPECT_EQ(told, (QList<bool>{true, false}));
}

TEST(TcpTransportTest, AServerNameWithoutAddressIsRefused) {
    KxRtxOle::Utility::ErrorClear();
    TcpTransport transport;
    EXPECT_TRUE(transport.Connect("catalog"));
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains("host:port"));
    EXPECT_TRUE(transport.Connect(""));
    EXPECT_FALSE(transport.IsConnected());
}

// --- Exchanges --------------------------------------------------------------------------------

TEST(TcpTransportTest, TheReplyReplacesThePacket) {
    FakeServer server([](FakeServer& self, int fd) {
        qint32 command = 0;
        QByteArray payload;
        while (self.ReadFrame(fd, command, payload)) {
            QByteArray answer = payload;
            std::reverse(answer.begin(), answer.end());
            FakeServer::Write(fd, FakeServer::Reply(0, QByteArray::number(command) + answer));
        }
    });
    TcpTransport transport(settingsFor(server.Port()));
    ASSERT_FALSE(transport.Connect("catalog"));
    QByteArray packet("abc");
    ASSERT_FALSE(transport.SendRequest(10001, packet));
    EXPECT_EQ(packet, "10001cba");
    packet = QByteArray();
    ASSERT_FALSE(transport.SendRequest(10006, packet));
    EXPECT_EQ(packet, "10006");
    EXPECT_TRUE(transport.IsConnected());
    transport.Disconnect();
    EXPECT_FALSE(transport.IsConnected());
    EXPECT_EQ(server.Connections(), 1);
}

TEST(TcpTransportTest, AServerErrorKeepsItsNumberAndText) {
    FakeServer server([](FakeServer& self, int fd) {
        qint32 command = 0;
        QByteArray payload;
        if (self.ReadFrame(fd, command, payload))
            FakeServer::Write(fd, FakeServer::Reply(20016, "Definition not found: DB"));
        self.WaitForClose(fd);
    });
    KxRtxOle::Utility::ErrorClear();
    TcpTransport transport(settingsFor(server.Port()));
    ASSERT_FALSE(transport.Connect("catalog"));
    QByteArray packet("abc");
    EXPECT_TRUE(transport.SendRequest(10000, packet));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20016);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains("Definition not found: DB"));
    EXPECT_EQ(packet, "abc");
    // The exchange itself went right: the connection stays usable.
    EXPECT_TRUE(transport.IsConnected());
}

TEST(TcpTransportTest, NoServerIsAClearErrorAtConnect) {
    quint16 port = 0;
    {
        FakeServer gone([](FakeServer&, int) {});
        port = gone.Port();
    }
    KxRtxOle::Utility::ErrorClear();
    TcpTransport transport(settingsFor(port));
    EXPECT_TRUE(transport.Connect("catalog"));
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains("non è raggiungibile"));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrServerGone);
    EXPECT_FALSE(transport.IsConnected());
    QByteArray packet;
    EXPECT_TRUE(transport.SendRequest(10000, packet));
}

// A server that answers wrongly in one way each, and the words the client's error must carry.
// A server gone or silent may be back for a later request (kErrServerGone); an answer that is no
// reply is a damaged reply (kErrReplyDamaged), which breaks nothing on the workstation either.
struct Fault {
    const char* name;
    std::function<void(FakeServer&, int)> behaviour;
    const char* words;
    qint32 number;
};

void readAndThen(FakeServer& self, int fd, const std::function<void()>& then) {
    qint32 command = 0;
    QByteArray payload;
    if (self.ReadFrame(fd, command, payload))
        then();
}

const Fault kFaults[] = {
    {"closes before answering", [](FakeServer& self, int fd) { readAndThen(self, fd, [] {}); },
     "ha chiuso la connessione", kErrServerGone},
    {"announces more than it sends, then closes",
     [](FakeServer& self, int fd) {
         readAndThen(self, fd, [fd] {
             FakeServer::Write(fd, FakeServer::Reply(0, QByteArray(100, 'x')).left(30));
         });
     },
     "a metà della risposta", kErrServerGone},
    {"announces more than it sends, then stays silent",
     [](FakeServer& self, int fd) {
         readAndThen(self, fd, [&self, fd] {
             FakeServer::Write(fd, FakeServer::Reply(0, QByteArray(100, 'x')).left(30));
             self.WaitForClose(fd);
         });
     },
     "risposta completa entro 1000 ms", kErrServerGone},
    {"announces a length no reply can have",
     [](FakeServer& self, int fd) {
         readAndThen(self, fd, [&self, fd] {
             FakeServer::Write(fd, QByteArray("QRF1") + littleEndian(0x7FFFFFF0u));
             self.WaitForClose(fd);
         });
     },
     "lunghezza impossibile", kErrReplyDamaged},
    {"announces a length shorter than a status",
     [](FakeServer& self, int fd) {
         readAndThen(self, fd, [&self, fd] {
             FakeServer::Write(fd, QByteArray("QRF1") + littleEndian(2) + "ab");
             self.WaitForClose(fd);
         });
     },
     "lunghezza impossibile", kErrReplyDamaged},
    {"answers what is no reply frame",
     [](FakeServer& self, int fd) {
         readAndThen(self, fd, [&self, fd] {
             FakeServer::Write(fd, "HTTP/1.1 400 Bad Request\r\n\r\n");
             self.WaitForClose(fd);
         });
     },
     "non sono una risposta", kErrReplyDamaged},
    {"sends two answers",
     [](FakeServer& self, int fd) {
         readAndThen(self, fd, [&self, fd] {
             FakeServer::Write(fd, FakeServer::Reply(0, "a") + FakeServer::Reply(0, "b"));
             self.WaitForClose(fd);
         });
     },
     "più di una risposta", kErrReplyDamaged},
    {"never answers",
     [](FakeServer& self, int fd) {
         readAndThen(self, fd, [&self, fd] { self.WaitForClose(fd); });
     },
     "risposta completa entro 1000 ms", kErrServerGone},
};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

class TcpFaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(TcpFaultTest, IsAClearErrorWithinTheTimeOut) {
    FakeServer server(GetParam().behaviour);
    KxRtxOle::Utility::ErrorClear();
    TcpTransport transport(settingsFor(server.Port()));
    ASSERT_FALSE(transport.Connect("catalog"));
    QByteArray packet("request");
    EXPECT_TRUE(transport.SendRequest(10001, packet));
    const QString text = KxRtxOle::Utility::LastErrorDescription();
    EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().words))) << text.toStdString();
    EXPECT_TRUE(text.contains("\"catalog\" (127.0.0.1:")) << text.toStdString();
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), GetParam().number);
    EXPECT_EQ(packet, "request");
    // A failed exchange leaves no connection from which a late answer could be read.
    EXPECT_FALSE(transport.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Servers, TcpFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST(TcpTransportTest, AKeptConnectionThatTheServerDroppedIsOpenedAgain) {
    // One answer per connection, as a server that restarted between two requests looks.
    FakeServer server([](FakeServer& self, int fd) {
        readAndThen(self, fd, [fd] { FakeServer::Write(fd, FakeServer::Reply(0, "ok")); });
    });
    TcpTransport transport(settingsFor(server.Port()));
    ASSERT_FALSE(transport.Connect("catalog"));
    QByteArray packet;
    ASSERT_FALSE(transport.SendRequest(10006, packet));
    EXPECT_EQ(packet, "ok");
    packet = "again";
    ASSERT_FALSE(transport.SendRequest(10001, packet));
    EXPECT_EQ(packet, "ok");
    EXPECT_EQ(server.Connections(), 2);
}

TEST(TcpTransportTest, BytesThatCameUnaskedAreNoAnswer) {
    // The late bytes are sent once the first answer has been taken, and the second request
    // waits for them: sent a fixed time after it, on a busy machine they could come with the
    // first answer, or after the second request.
    std::promise<void> firstTaken;
    const std::shared_future<void> taken = firstTaken.get_future().share();
    std::promise<void> lateSent;
    std::future<void> sent = lateSent.get_future();
    std::atomic<bool> lateDone{false};
    FakeServer server([&taken, &lateSent, &lateDone](FakeServer& self, int fd) {
        readAndThen(self, fd, [&self, fd, &taken, &lateSent, &lateDone] {
            FakeServer::Write(fd, FakeServer::Reply(0, "first"));
            if (!lateDone.exchange(true) &&
                taken.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
                FakeServer::Write(fd, FakeServer::Reply(0, "late"));
                lateSent.set_value();
            }
            self.WaitForClose(fd);
        });
    });
    TcpTransport transport(settingsFor(server.Port()));
    ASSERT_FALSE(transport.Connect("catalog"));
    QByteArray packet;
    ASSERT_FALSE(transport.SendRequest(10006, packet));
    EXPECT_EQ(packet, "first");
    firstTaken.set_value();
    ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    packet.clear();
    ASSERT_FALSE(transport.SendRequest(10006, packet));
    EXPECT_EQ(packet, "first");
    EXPECT_EQ(server.Connections(), 2);
}

TEST(TcpTransportTest, AFreshConnectionIsNotTriedTwice) {
    FakeServer server([](FakeServer& self, int fd) { readAndThen(self, fd, [] {}); });
    TcpTransport transport(settingsFor(server.Port()));
    ASSERT_FALSE(transport.Connect("catalog"));
    QByteArray packet;
    EXPECT_TRUE(transport.SendRequest(10001, packet));
    EXPECT_EQ(server.Connections(), 1);
}

}  // namespace
