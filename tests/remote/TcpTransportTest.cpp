/*
 * Tests the client side of the retrieval protocol: frames as plain bytes, then settings, request
 * exchanges with a fake server on the loopback, and file downloads built on the same frames. A
 * typical exchange gives FakeServer a behaviour to run for a connection, builds a TcpTransport for
 * its port, calls Connect and then SendRequest, and checks the packet, the connection and the last
 * error. Connect, SendRequest, FileDownload and PacketAppend return true on failure, so
 * ASSERT_FALSE means success here. The last error outlives a call, so tests that read it call
 * ErrorClear beforehand.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "FakeServer.h"
#include "LoopbackListener.h"
#include "TestMemory.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/ServerErrors.h"
#include "platform/session/TcpTransport.h"

using namespace KxRegSvr;

namespace {

// The wait given to the client where a test does not set another. The fault table spells the same
// figure out in its expected words ("entro 1000 ms"), so changing it here means changing those
// rows too.
constexpr qint32 kShortTimeoutMs = 1000;

// Builds settings for a server on this machine. The address is numeric, so no name lookup takes
// part, and the time-out is short enough that a test of a silent server ends after about a second.
// Tests that need more time overwrite TimeoutMs afterwards.
TcpSettings settingsFor(quint16 port) {
    TcpSettings settings;
    settings.Address = QStringLiteral("127.0.0.1:%1").arg(port);
    settings.TimeoutMs = kShortTimeoutMs;
    return settings;
}

// Writes a 32-bit number in the frame's byte order without going through TcpFrame::Encode, which
// lets the tests build headers that Encode would not produce. For example 3 becomes 03 00 00 00.
QByteArray littleEndian(quint32 value) {
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    // The explicit size matters: small numbers contain zero bytes, and a QByteArray built from the
    // pointer alone would stop at the first of them.
    return QByteArray(bytes, 4);
}

// --- Frames -----------------------------------------------------------------------------------

TEST(TcpFrameTest, ARequestComesBackWhole) {
    // Four bytes of magic, four of body length, four of code, then the payload. The length counts
    // the code but not the header, so "abc" gives 4 + 3 = 7, and 10001 is 0x2711, sent low byte
    // first as 11 27 00 00.
    const QByteArray frame = TcpFrame::Encode(10001, QByteArray("abc"));
    EXPECT_EQ(frame.toHex(), "515246310700000011270000616263");
    qint32 length = 0;
    ASSERT_EQ(TcpFrame::ReadHeader(frame, TcpFrame::kMaxRequestBody, length),
              TcpFrame::Header::Complete);
    EXPECT_EQ(length, 7);
    qint32 code = 0;
    QByteArray payload;
    // ReadHeader judges the header alone; SplitBody expects the body without it, which is why the
    // header is cut off first.
    ASSERT_TRUE(TcpFrame::SplitBody(frame.mid(TcpFrame::kHeaderSize), code, payload));
    EXPECT_EQ(code, 10001);
    EXPECT_EQ(payload, "abc");
}

// Pins the packet encoding together with the frame. Each text is a type byte 05, a four-byte
// length and its characters; the number is a type byte 03 and four bytes of value. The body is
// therefore 4 for the code, 9 for "DEMO", 15 for "DEMO_I.TIT" and 5 for the number: 33, or 0x21.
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
    // Spelled out by hand so that the reading side is checked against fixed bytes. Building the
    // frame with Encode would let a matching mistake in writer and reader pass unnoticed.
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
    // The announced length has to match what follows the header exactly: 41 bytes in all, less 8
    // of header, is 33.
    ASSERT_EQ(length, frame.size() - TcpFrame::kHeaderSize);
    qint32 code = 0;
    QByteArray packet;
    ASSERT_TRUE(TcpFrame::SplitBody(frame.mid(TcpFrame::kHeaderSize), code, packet));
    EXPECT_EQ(code, 10001);
    // Packet positions count from 1, and PacketRead moves the position past the value it read.
    // Here it goes from 1 to 10, 25 and 30 for values of 9, 15 and 5 bytes.
    qsizetype position = 1;
    QVariant value;
    ASSERT_TRUE(KxRtxOle::Utility::PacketRead(packet, position, value));
    EXPECT_EQ(value.toString(), "DEMO");
    ASSERT_TRUE(KxRtxOle::Utility::PacketRead(packet, position, value));
    EXPECT_EQ(value.toString(), "DEMO_I.TIT");
    ASSERT_TRUE(KxRtxOle::Utility::PacketRead(packet, position, value));
    EXPECT_EQ(value.toInt(), 7);
    // One past the last byte in one-based counting: the packet has 29 bytes, so 30 shows that
    // nothing was left over and nothing was read beyond the end.
    EXPECT_EQ(position, packet.size() + 1);
}

TEST(TcpFrameTest, HeadersAreJudgedFromTheirFirstBytes) {
    // A beginning of a stream and the verdict it must get. Incomplete means that more bytes could
    // still make it good; the two bad verdicts are final.
    struct Case {
        QByteArray bytes;
        TcpFrame::Header expected;
    };
    // Wrong magic is recognised as soon as one byte differs: "QR" may still become a header, "QX"
    // cannot. With the magic right and the length cut to three bytes the answer is still
    // Incomplete. A full length must lie between 4, the size of the code, and the bound passed in,
    // with the bound itself accepted and one more refused. 0xFFFFFFFF would be -1 in the signed
    // length, so it also guards against a check of the upper bound alone.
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
        // Set afresh for each case so that no length carries over. Its value is not checked here,
        // since most of these headers have none to give.
        qint32 length = 0;
        EXPECT_EQ(TcpFrame::ReadHeader(c.bytes, TcpFrame::kMaxRequestBody, length), c.expected)
            << c.bytes.toHex().constData();
    }
}

// Covers both directions of the date text: milliseconds are written even though many formats drop
// them, the zone is UTC, and a text that is no date comes back as an invalid QDateTime instead of
// some default day.
TEST(TcpFrameTest, DatesTravelWithTheirMilliseconds) {
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1714558830123);
    EXPECT_EQ(TcpFrame::DateText(date), "2024-05-01T10:20:30.123Z");
    // Reading back the written text must give the same instant, down to the 123 milliseconds; a
    // loss of precision would show up here.
    EXPECT_EQ(TcpFrame::DateFromText(TcpFrame::DateText(date)), date);
    EXPECT_FALSE(TcpFrame::DateFromText("yesterday").isValid());
}

// --- Settings ---------------------------------------------------------------------------------

TEST(TcpTransportTest, AddressesAreHostAndPort) {
    // A text, whether it is accepted, and the host and port that must be in the output variables
    // afterwards. For a refused text the expected outputs are an empty host and port 0.
    struct Case {
        const char* text;
        bool valid;
        const char* host;
        quint16 port;
    };
    // The port is required and runs from 1 to 65535 with nothing but digits in it, and blanks
    // around the whole text are dropped. An IPv6 host has to stand in brackets, which are removed
    // from the result; without them "::1:7070" is refused, since its last colon could belong to
    // the address as well as to the port.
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
        // Both outputs start at the values expected of a refusal, so a refused text must not leave
        // a half-parsed host or port behind.
        QString host;
        quint16 port = 0;
        EXPECT_EQ(TcpTransport::ParseAddress(QString::fromLatin1(c.text), host, port), c.valid)
            << c.text;
        EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

// Checks two sections of one file. The first has blanks around one equals sign and none around the
// other, and both are read alike. The second has no address and a time-out that is not a number.
TEST(TcpTransportTest, TheIniNamesAddressAndTimeOut) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("client.ini");
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[QRSERVER]\r\nAddress = 10.0.0.5:7070\r\nTimeout=2500\r\n"
        "[OTHER]\r\nTimeout=x\r\n");
    // Closed before reading, because what QFile still buffers would not yet be visible to FromIni.
    file.close();
    const TcpSettings settings = TcpSettings::FromIni(ini);
    EXPECT_EQ(settings.Address, "10.0.0.5:7070");
    EXPECT_EQ(settings.TimeoutMs, 2500);
    const TcpSettings other = TcpSettings::FromIni(ini, "OTHER");
    EXPECT_EQ(other.Address, "");
    EXPECT_EQ(other.TimeoutMs, TcpSettings::kDefaultTimeoutMs);
}

// The TLS keys are carried over as written: "ws.crt" and "ws.key" come back as the same relative
// names, without being resolved against the folder of the INI file. No file has to exist at this
// point, as reading the settings does not open them.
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
    // A section that is absent from the file leaves TLS off.
    EXPECT_FALSE(TcpSettings::FromIni(ini, "OTHER").Tls);
}

// A TLS file the INI file names that cannot be read is the workstation's to mend: the message
// names the file, the setting and why, and says nothing of a certificate it does not hold or of
// a server out of reach.
TEST(TcpTransportTest, AMissingTlsFileIsNamedAsMissing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = QStringLiteral(QR_REMOTE_DATA_DIR);
    const QString missing = dir.filePath(QStringLiteral("none.crt"));
    // A pipe would hold the workstation at its read, waiting for a writer that never comes.
    const QString pipe = dir.filePath(QStringLiteral("pipe.crt"));
    // Owner read and write permission is given so that the refusal can come from the kind of file
    // and not from a lack of rights.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    // The columns are a label for the trace, the three files to configure, and then what the
    // message must name: the INI setting, the file and the reason. In the certificate and key rows
    // the files before the missing one are real, so the failure can be put down to that one alone.
    const struct {
        const char* name;
        QString authorities;
        QString certificate;
        QString key;
        const char* setting;
        QString file;
        const char* why;
    } cases[] = {
        {"authorities missing", missing, {}, {}, "CaCertificates", missing, "non esiste"},
        {"authorities a folder",
         dir.path(),
         {},
         {},
         "CaCertificates",
         dir.path(),
         "è una cartella, non un file"},
        {"authorities a pipe", pipe, {}, {}, "CaCertificates", pipe, "non è un file"},
        {"certificate missing", data + "/server.crt", missing, data + "/workstation.key",
         "Certificate", missing, "non esiste"},
        {"key missing", data + "/server.crt", data + "/workstation.crt", missing, "PrivateKey",
         missing, "non esiste"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No server is asked: the files are read before any connection.
        TcpSettings settings = settingsFor(9);
        // TLS has to be on for these files to be read at all. Each pass makes a new transport, so
        // no state from the previous case takes part.
        settings.Tls = true;
        settings.CaCertificates = c.authorities;
        settings.Certificate = c.certificate;
        settings.PrivateKey = c.key;
        TcpTransport transport(settings);
        // Without this a message left by the previous case could satisfy the checks of the next.
        KxRtxOle::Utility::ErrorClear();
        EXPECT_TRUE(transport.Connect("catalog"));
        const QString said = KxRtxOle::Utility::LastErrorDescription();
        EXPECT_TRUE(
            said.contains(QStringLiteral("il file \"%1\" (\"%2\" della sezione "
                                         "\"QRSERVER\" nel file INI) %3")
                              .arg(c.file, QLatin1String(c.setting), QString::fromUtf8(c.why))))
            << said.toStdString();
        // These two phrases belong to other failures, a file that holds no certificate and a
        // server that cannot be reached. Either would send the reader looking in the wrong place.
        EXPECT_FALSE(said.contains(QStringLiteral("nessun certificato"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("raggiungibile"))) << said.toStdString();
    }
}

// A server whose certificate is out of its dates is told as such, though the workstation's
// authorities hold that very certificate: renewing it is what the site must do, and a message
// that called it untrusted would send the site to mend the authorities instead.
TEST(TcpTransportTest, ACertificateOutOfItsDatesIsToldSo) {
    // Makes a self-signed certificate with chosen dates for each case, serves it with openssl and
    // connects to it. All the files live in the temporary folder, and the steps depend on each
    // other in order: key and request, certificate, free port, server, client.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    // Runs one openssl command in the temporary folder and tells whether it ended in time with
    // exit code 0. The working directory is what makes the relative names in ca.cnf and the name
    // ca.cnf itself resolve. A program that cannot be started also gives false.
    const auto openssl = [&folder](const QStringList& arguments) {
        QProcess run;
        run.setWorkingDirectory(folder);
        run.start(QStringLiteral("openssl"), arguments);
        return run.waitForFinished(60000) && run.exitCode() == 0;
    };
    // Start and end of validity in the form that openssl ca takes, and a word the client's message
    // must contain. One span lies wholly in the past and the other far in the future, so neither
    // result depends on the day the test runs.
    const struct {
        const char* name;
        const char* start;
        const char* end;
        const char* told;
    } cases[] = {
        {"expired", "20200101000000Z", "20210101000000Z", "expired"},
        {"not yet valid", "20990101000000Z", "21000101000000Z", "not yet valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder for key, request and certificate; the blank in "not yet
        // valid" becomes a hyphen in its name.
        const QString sub =
            folder + QLatin1Char('/') + QString::fromLatin1(c.name).replace(' ', '-');
        ASSERT_TRUE(QDir().mkpath(sub));
        ASSERT_TRUE(QDir().mkpath(sub + "/ca"));
        // The certificate database is emptied for each case. Both certificates carry the subject
        // CN=localhost, and openssl ca by default refuses a second valid entry with the same
        // subject.
        QFile::remove(folder + "/index.txt");
        QFile index(folder + "/index.txt");
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.close();
        QFile serial(folder + "/serial");
        ASSERT_TRUE(serial.open(QIODevice::WriteOnly));
        // The serial file must exist and hold a hexadecimal number before openssl ca can issue
        // anything. It is written again for each case, since issuing a certificate moves it on.
        serial.write("01\n");
        serial.close();
        QFile config(folder + "/ca.cnf");
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // The smallest configuration that openssl ca accepts here: where its database, serial and
        // issued copies are, the digest, and a policy that asks for nothing beyond a common name.
        config.write(
            "[ca]\ndefault_ca=CA\n[CA]\ndatabase=index.txt\nserial=serial\n"
            "new_certs_dir=.\ndefault_md=sha256\npolicy=p\n[p]\ncommonName=supplied\n");
        config.close();
        const QString key = sub + "/server.key";
        const QString request = sub + "/server.csr";
        const QString certificate = sub + "/server.crt";
        // The -nodes option leaves the key without a passphrase, so neither this step nor the
        // later ones stop to ask for one.
        ASSERT_TRUE(openssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                             request, "-subj", "/CN=localhost"}));
        // The ca command is used because it takes explicit start and end dates. With -selfsign the
        // certificate is signed by the key it certifies, and -batch answers the confirmations that
        // would otherwise wait for a terminal.
        ASSERT_TRUE(
            openssl({"ca", "-batch", "-config", "ca.cnf", "-selfsign", "-keyfile", key, "-in",
                     request, "-out", certificate, "-startdate", c.start, "-enddate", c.end}));
        // The listener is opened just to learn a free port number, and is closed again so that
        // openssl can bind that port itself.
        quint16 port = 0;
        const int listener = LoopbackListener::Open(1, port);
        ASSERT_GE(listener, 0);
        ::close(listener);
        QProcess server;
        // Both output channels are joined so that the wait below finds the ready message on
        // whichever of the two openssl prints it.
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral("openssl"),
                     {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert",
                      certificate, "-key", key, "-naccept", "1"});
        ASSERT_TRUE(server.waitForStarted(10000));
        QByteArray said;
        // The server prints ACCEPT once it is listening, and connecting earlier could be refused
        // for the wrong reason. Output may arrive in parts, so it is collected until the word is
        // complete; the loop also ends when nothing comes for 30 seconds or the process ends, and
        // the assertion after it then reports what was said.
        while (!said.contains("ACCEPT") && server.waitForReadyRead(30000))
            said += server.readAll();
        ASSERT_TRUE(said.contains("ACCEPT")) << said.toStdString();
        TcpSettings settings = settingsFor(port);
        // A real handshake with a separate process can take longer than the short time-out on a
        // loaded machine, and a time-out would hide the message this test is about.
        settings.TimeoutMs = 30000;
        settings.Tls = true;
        settings.ServerName = QStringLiteral("localhost");
        settings.CaCertificates = certificate;
        TcpTransport transport(settings);
        KxRtxOle::Utility::ErrorClear();
        EXPECT_TRUE(transport.Connect("catalog"));
        const QString told = KxRtxOle::Utility::LastErrorDescription();
        EXPECT_TRUE(told.contains(QLatin1String(c.told))) << told.toStdString();
        // OpenSSL can also object to a self-signed certificate, and that objection must not take
        // the place of the one about the dates.
        EXPECT_FALSE(told.contains(QLatin1String("self-signed"))) << told.toStdString();
        // The server may still be running after a refused handshake, so it is stopped here, before
        // the next case rewrites the shared files.
        server.kill();
        server.waitForFinished(10000);
    }
}

// The Waiting callback must be called in pairs, true when a wait starts and false when it ends,
// whatever its outcome. A program that shows a busy sign from it would otherwise be left with the
// sign on.
TEST(TcpTransportTest, EachWaitForTheServerIsAnnounced) {
    FakeServer server([](FakeServer& self, int fd) {
        qint32 command = 0;
        QByteArray payload;
        // Echoes each request until ReadFrame fails, so that one connection can serve several
        // exchanges.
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
    // One pair for Connect and one for SendRequest, in that order and without overlap.
    EXPECT_EQ(told, (QList<bool>{true, false, true, false}));
    // A server that is not there: the wait ends all the same.
    told.clear();
    // A loopback port on which no server is expected, so that the connection fails. The copied
    // callback still appends to the same list, which was emptied just before.
    TcpSettings nowhere = settingsFor(1);
    nowhere.Waiting = settings.Waiting;
    TcpTransport lost(nowhere);
    EXPECT_TRUE(lost.Connect("catalog"));
    EXPECT_EQ(told, (QList<bool>{true, false}));
}

// A transport built without settings has no address to go to, and the name given to Connect does
// not stand in for one. The message shows the form an address must have, and an empty name is
// refused as well.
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
    // Answers with the command number followed by the request reversed, so that the reply proves
    // that both command and payload arrived and cannot be mistaken for the packet that was sent.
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
    // The packet is both input and output: "abc" goes out and "10001cba" comes back in the same
    // variable, without the status that preceded it in the frame.
    ASSERT_FALSE(transport.SendRequest(10001, packet));
    EXPECT_EQ(packet, "10001cba");
    // A request without any payload is valid too. The reply is then just the number, which also
    // shows that nothing of the earlier packet was sent again.
    packet = QByteArray();
    ASSERT_FALSE(transport.SendRequest(10006, packet));
    EXPECT_EQ(packet, "10006");
    EXPECT_TRUE(transport.IsConnected());
    transport.Disconnect();
    EXPECT_FALSE(transport.IsConnected());
    // Both requests went over the connection that Connect opened. A client that opened one for
    // each request would still give the right answers but fail here.
    EXPECT_EQ(server.Connections(), 1);
}

// A reply with a status other than 0 carries an error text in place of a payload. SendRequest then
// fails, hands on the server's number and text as the last error, and leaves the caller's packet
// as it was.
TEST(TcpTransportTest, AServerErrorKeepsItsNumberAndText) {
    FakeServer server([](FakeServer& self, int fd) {
        qint32 command = 0;
        QByteArray payload;
        if (self.ReadFrame(fd, command, payload))
            FakeServer::Write(fd, FakeServer::Reply(20016, "Definition not found: DB"));
        // Holds the connection open after the reply, so that IsConnected at the end tells of the
        // client's own decision and not of a server that went away.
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

// --- The server's refusals in the reader's language --------------------------------------------

// The program's English catalogue installed while this lives.
class English final {
public:
    English() {
        // The catalogue is installed only if it could be loaded. Either failure leaves loaded_
        // false, which the tests assert on before comparing texts; otherwise a missing catalogue
        // would look like a wrong translation.
        loaded_ = catalogue_.load(QStringLiteral(QR_CATALOGUE_EN)) &&
                  QCoreApplication::installTranslator(&catalogue_);
    }
    ~English() { QCoreApplication::removeTranslator(&catalogue_); }
    // Copying is ruled out because the destructor removes the translator from the application: two
    // owners would each try to remove one.
    English(const English&) = delete;
    English& operator=(const English&) = delete;
    bool Loaded() const { return loaded_; }

private:
    QTranslator catalogue_;
    bool loaded_ = false;
};

// Each refusal as the server words it (the same English bytes as ever, which older workstations
// show as they come) and as a workstation shows it in Italian and in English.
TEST(ServerErrorsTest, EachRefusalOfTheServerReadsInTheSessionsLanguage) {
    using ServerErrors::Refusal;
    // One refusal with its arguments, the English text that travels, and the two texts shown to
    // the reader. The wire text is fixed for the sake of older workstations, while the English
    // shown may be worded differently, as in the NotServed and NoFiles rows.
    struct Case {
        Refusal refusal;
        qint32 number;  // as sent
        QStringList arguments;
        const char* wire;
        const char* italian;
        const char* english;
    };
    // Several arguments are chosen to be awkward. A file named "%1%2%3" would be mangled if
    // arguments were put in one after another and their own marks replaced. Quotes and commas
    // within the argument of Unanswered must not confuse the recognition, nor must the minus sign
    // in "-1". In the FieldType rows the argument is itself translated, "a number" becoming "un
    // numero", and FileUnreadable drops the system's reason from what is shown.
    const Case cases[] = {
        {Refusal::NoField,
         20000,
         {"10001", "2"},
         "Request 10001 has no field 2.",
         "Nella richiesta 10001 manca il campo 2.",
         "Request 10001 has no field 2."},
        {Refusal::FieldType,
         13,
         {"3", "10001", "a number"},
         "Type mismatch: field 3 of request 10001 is not a number.",
         "Tipo non corrispondente: il campo 3 della richiesta 10001 non è un numero.",
         "Type mismatch: field 3 of request 10001 is not a number."},
        {Refusal::FieldType,
         13,
         {"1", "10002", "a text"},
         "Type mismatch: field 1 of request 10002 is not a text.",
         "Tipo non corrispondente: il campo 1 della richiesta 10002 non è un testo.",
         "Type mismatch: field 1 of request 10002 is not a text."},
        {Refusal::NotServed,
         52,
         {"pages/%2Fnone.htm"},
         "Bad file name: \"pages/%2Fnone.htm\" is no file that is served here.",
         "Nome di file non valido: \"pages/%2Fnone.htm\" non è un file che il server distribuisce.",
         "Bad file name: \"pages/%2Fnone.htm\" is not a file the server hands out."},
        {Refusal::NotOfDatabase,
         52,
         {"/their/own/NOPE.TIT", "DEMO"},
         "Bad file name: \"/their/own/NOPE.TIT\" names no file of the database \"DEMO\".",
         "Nome di file non valido: \"/their/own/NOPE.TIT\" non è un file della banca dati "
         "\"DEMO\".",
         "Bad file name: \"/their/own/NOPE.TIT\" is no file of the database \"DEMO\"."},
        {Refusal::Renewed,
         20064,
         {"DEMO"},
         "The catalogue DEMO was rebuilt since this session began reading it: search again.",
         "Il catalogo DEMO è stato ricostruito da quando questa sessione ha cominciato a "
         "leggerlo: ripetere la ricerca.",
         "The catalogue DEMO was rebuilt since this session began reading it: search again."},
        {Refusal::Unanswered,
         53,
         {"10000", "\"DEMO\", \"DEMO_I.NOPE\"", "53"},
         "The retrieval server could not answer request 10000 (\"DEMO\", \"DEMO_I.NOPE\"): "
         "error 53.",
         "Il server di ricerca non ha potuto rispondere alla richiesta 10000 (\"DEMO\", "
         "\"DEMO_I.NOPE\"): errore 53.",
         "The retrieval server could not answer request 10000 (\"DEMO\", \"DEMO_I.NOPE\"): "
         "error 53."},
        {Refusal::NotServedHere,
         20000,
         {"10007"},
         "Request 10007 is not served here.",
         "Il server di ricerca non risponde alla richiesta 10007.",
         "The retrieval server does not answer request 10007."},
        {Refusal::KeyCount,
         20000,
         {"10005", "-1"},
         "Request 10005 asks for -1 keys.",
         "La richiesta 10005 chiede -1 voci.",
         "Request 10005 asks for -1 keys."},
        {Refusal::TooCostly,
         20041,
         {"5"},
         "The search is too costly: it ran longer than 5 s. Search with fewer or longer words.",
         "La ricerca è troppo onerosa: è durata più di 5 s. Cercare con meno parole o con parole "
         "più lunghe.",
         "The search is too costly: it ran longer than 5 s. Search with fewer or longer words."},
        {Refusal::NoFiles,
         20000,
         {},
         "No configuration files are served here.",
         "Il server di ricerca non distribuisce file di configurazione.",
         "The retrieval server hands out no configuration files."},
        {Refusal::FileTooLarge,
         20000,
         {"big.htm", "67107840"},
         "The file \"big.htm\" is larger than 67107840 bytes.",
         "Il file \"big.htm\" è più grande di 67107840 byte.",
         "The file \"big.htm\" is larger than 67107840 bytes."},
        {Refusal::FileUnreadable,
         20000,
         {"%1%2%3", "Permission denied"},
         "The file \"%1%2%3\": Permission denied",
         "Il server di ricerca non può leggere il file \"%1%2%3\".",
         "The retrieval server cannot read the file \"%1%2%3\"."},
        {Refusal::Failed,
         20000,
         {"10001"},
         "Request 10001 failed.",
         "La richiesta 10001 non è riuscita.",
         "Request 10001 failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire);
        // The sending and the reading side are checked as a pair: Wire must give exactly the bytes
        // in the table, and Shown must recognise that text again and recover its arguments from
        // it.
        const QString wire = ServerErrors::Wire(c.refusal, c.arguments);
        EXPECT_EQ(wire.toUtf8(), QByteArray(c.wire));
        // Where Number gives 0 there is no number to compare with the row, but the row's number is
        // still the one passed to Shown, which needs it to recognise the text.
        if (ServerErrors::Number(c.refusal) != 0) {
            EXPECT_EQ(ServerErrors::Number(c.refusal), c.number);
        }
        EXPECT_EQ(ServerErrors::Shown(c.number, wire), QString::fromUtf8(c.italian));
    }
    {
        // The translator lasts until the end of this block, so the first loop runs in Italian, the
        // language without a catalogue, and later tests find that again.
        const English english;
        ASSERT_TRUE(english.Loaded());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.wire);
            EXPECT_EQ(ServerErrors::Shown(c.number, QString::fromUtf8(c.wire)),
                      QString::fromUtf8(c.english));
        }
    }
}

// A database the server does not know is told in the words of the server's registry: the
// workstation knows it by the database its request named.
TEST(ServerErrorsTest, ADatabaseTheServerLacksReadsInTheSessionsLanguage) {
    // The database comes first in the request, and that first text is what Shown compares with the
    // name in the server's message. The server's words are Italian whatever the session's
    // language, so they have to be recognised and replaced even for an English reader.
    QByteArray request;
    ASSERT_FALSE(KxRtxOle::Utility::PacketAppend(request, QStringLiteral("ELSEWHERE")));
    ASSERT_FALSE(KxRtxOle::Utility::PacketAppend(request, QStringLiteral("DEMO_I.TIT")));
    const QString said = QStringLiteral("Definizione non trovata: ELSEWHERE");
    EXPECT_EQ(ServerErrors::Shown(20016, said, 10000, request),
              QString::fromUtf8("Il server di ricerca non ha la banca dati \"ELSEWHERE\"."));
    {
        const English english;
        ASSERT_TRUE(english.Loaded());
        EXPECT_EQ(ServerErrors::Shown(20016, said, 10000, request),
                  "The retrieval server has no database \"ELSEWHERE\".");
    }
    // Another number, a text without the database, a file request: the server's own words.
    EXPECT_EQ(ServerErrors::Shown(20000, said, 10000, request), QString());
    // An empty result means that Shown does not know the text. The same sentence with another
    // database than the one requested is not recognised, since the request then does not confirm
    // what the words mean.
    EXPECT_EQ(ServerErrors::Shown(20016, "Definizione non trovata: X", 10000, request), QString());
    EXPECT_EQ(ServerErrors::Shown(20016, said, TcpFrame::kFileGet, request), QString());
}

// What the workstation does not know it leaves as the server wrote it: another server's words,
// or a known text under another number.
TEST(ServerErrorsTest, AnUnknownTextIsShownAsItCame) {
    // Recognition needs number and whole text together. The sentence about field 2 is known under
    // 20000 but not under 52, and not when more words follow it.
    EXPECT_EQ(ServerErrors::Shown(20000, "The moon is down."), QString());
    EXPECT_EQ(ServerErrors::Shown(52, "Request 10001 has no field 2."), QString());
    EXPECT_EQ(ServerErrors::Shown(20000, "Request 10001 has no field 2. And more."), QString());
}

// A refusal written out by hand, as every server has sent it: the reader reads it in the
// session's language, under the number it came with, on a connection that stays usable.
TEST(TcpTransportTest, AServersRefusalReachesTheReaderInTheSessionsLanguage) {
    // The length is 4 bytes of status and 60 of text, 64 or 0x40 in all. The bytes are fixed here
    // instead of coming from ServerErrors::Wire, so that a change of wording on the server's side
    // cannot carry this test along with it.
    const QByteArray refusal = QByteArray::fromHex(
        "51524631"  // "QRF1"
        "40000000"  // body length 64
        "34000000"  // status 52, a bad file name
        // Bad file name: "pages/x.htm" is no file that is served here.
        "4261642066696c65206e616d653a202270616765732f782e68746d22206973206e6f2066696c6520"
        "746861742069732073657276656420686572652e");
    FakeServer server([&refusal](FakeServer& self, int fd) {
        qint32 command = 0;
        QByteArray payload;
        while (self.ReadFrame(fd, command, payload))
            FakeServer::Write(fd, refusal);
    });
    TcpTransport transport(settingsFor(server.Port()));
    ASSERT_FALSE(transport.Connect("catalog"));
    // Sends one file request, checks that it fails with number 52, and returns the message.
    // Clearing the error first makes the second call independent of the first. Both calls use the
    // same connection, so the second also shows that a refusal does not spoil it.
    const auto refused = [&transport] {
        KxRtxOle::Utility::ErrorClear();
        QByteArray packet;
        EXPECT_FALSE(KxRtxOle::Utility::PacketAppend(packet, QStringLiteral("pages/x.htm")));
        EXPECT_TRUE(transport.SendRequest(TcpFrame::kFileGet, packet));
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 52);
        return KxRtxOle::Utility::LastErrorDescription();
    };
    const QString italian = refused();
    EXPECT_TRUE(italian.contains(QString::fromUtf8(
        "ha risposto con un errore: Nome di file non valido: \"pages/x.htm\" non è un file che "
        "il server distribuisce.")))
        << italian.toStdString();
    EXPECT_FALSE(italian.contains("Bad file name")) << italian.toStdString();
    QString english;
    {
        // Installed after the connection was made and used: the message is translated when the
        // error is reported, so the same transport changes language with the application.
        const English catalogue;
        ASSERT_TRUE(catalogue.Loaded());
        english = refused();
    }
    EXPECT_TRUE(
        english.contains("answered with an error: Bad file name: \"pages/x.htm\" is not a "
                         "file the server hands out."))
        << english.toStdString();
    EXPECT_FALSE(english.contains(QString::fromUtf8("non è"))) << english.toStdString();
    EXPECT_TRUE(transport.IsConnected());
    transport.Disconnect();
}

TEST(TcpTransportTest, NoServerIsAClearErrorAtConnect) {
    quint16 port = 0;
    {
        // A server is started and destroyed again at the end of the block. That leaves a port
        // number which was usable a moment ago and on which nobody listens now.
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
    // After a failed Connect a request must fail as well, and not wait for or claim an answer.
    EXPECT_TRUE(transport.SendRequest(10000, packet));
}

// A server that answers wrongly in one way each, and the words the client's error must carry.
// A server gone or silent may be back for a later request (kErrServerGone); an answer that is no
// reply is a damaged reply (kErrReplyDamaged), which breaks nothing on the workstation either.
struct Fault {
    // Names the case in messages and, reduced to letters and digits, in the test's own name, so no
    // two rows may be equal after that reduction.
    const char* name;
    // Runs on the server's side of a connection. Returning from it ends that connection, so a
    // behaviour that is meant to keep it open has to wait for the client instead.
    std::function<void(FakeServer&, int)> behaviour;
    // A part of the Italian error text, compared as UTF-8; the parameterised test runs without the
    // English catalogue.
    const char* words;
    qint32 number;
};

// Misbehaviour starts after a whole request has been read, so the client is past its sending and
// waiting for a reply when the fault happens. If no request arrives, nothing is done and the
// connection ends.
void readAndThen(FakeServer& self, int fd, const std::function<void()>& then) {
    qint32 command = 0;
    QByteArray payload;
    if (self.ReadFrame(fd, command, payload))
        then();
}

// Each row is a separate way to go wrong. The rows that call WaitForClose keep the connection open
// on purpose: the client must then find the fault in the bytes or by its own time-out, and cannot
// take a closed connection as the sign.
const Fault kFaults[] = {
    {"closes before answering", [](FakeServer& self, int fd) { readAndThen(self, fd, [] {}); },
     "ha chiuso la connessione", kErrServerGone},
    {"announces more than it sends, then closes",
     [](FakeServer& self, int fd) {
         readAndThen(self, fd, [fd] {
             // The full reply would be 112 bytes: 8 of header, 4 of status and 100 of payload. Cut
             // to 30, it has a valid header and status but just 18 bytes of the payload.
             FakeServer::Write(fd, FakeServer::Reply(0, QByteArray(100, 'x')).left(30));
         });
     },
     "a metà della risposta", kErrServerGone},
    {"announces more than it sends, then stays silent",
     [](FakeServer& self, int fd) {
         readAndThen(self, fd, [&self, fd] {
             // The same 30 bytes as in the case before, but here the connection stays open. A
             // partial answer must not keep the client waiting beyond its time-out.
             FakeServer::Write(fd, FakeServer::Reply(0, QByteArray(100, 'x')).left(30));
             self.WaitForClose(fd);
         });
     },
     "risposta completa entro 1000 ms", kErrServerGone},
    {"announces a length no reply can have",
     [](FakeServer& self, int fd) {
         readAndThen(self, fd, [&self, fd] {
             // Large but still positive as a signed number, so it is the upper bound that has to
             // catch it and not a check for negative lengths. The client must refuse on the header
             // alone, as no body follows.
             FakeServer::Write(fd, QByteArray("QRF1") + littleEndian(0x7FFFFFF0u));
             self.WaitForClose(fd);
         });
     },
     "lunghezza impossibile", kErrReplyDamaged},
    {"announces a length shorter than a status",
     [](FakeServer& self, int fd) {
         readAndThen(self, fd, [&self, fd] {
             // The announced two bytes do arrive, so the frame is complete by its own account. It
             // is refused because a reply needs at least the four bytes of its status.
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
             // Both replies go out in a single write so that they travel together. Each is valid
             // by itself; the fault lies in the bytes that remain after the first.
             FakeServer::Write(fd, FakeServer::Reply(0, "a") + FakeServer::Reply(0, "b"));
             self.WaitForClose(fd);
         });
     },
     "più di una risposta", kErrReplyDamaged},
    {"never answers",
     [](FakeServer& self, int fd) {
         // The request is read, so the client's sending succeeds and the time-out is spent
         // entirely on waiting for the reply.
         readAndThen(self, fd, [&self, fd] { self.WaitForClose(fd); });
     },
     "risposta completa entro 1000 ms", kErrServerGone},
};

// GoogleTest looks this function up by the type of the parameter. With it, reports show the name
// of the case; without it, they would show the raw bytes of the structure.
void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

// An empty fixture: it exists to bind the Fault parameter to the test below.
class TcpFaultTest : public ::testing::TestWithParam<Fault> {};

// The same expectations hold for each fault: connecting works, the request fails with the row's
// words and number, the message names the server by name and address, the caller's packet is
// unchanged and the connection is given up. Keeping the packet intact matters to a caller who
// wants to send it again.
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

// Makes one test from each row. GoogleTest does not allow blanks or punctuation in such names, so
// they are left out: "sends two answers" becomes "sendstwoanswers".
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
        // The behaviour returns after its answer, which closes the connection while the client
        // still counts on it. The next request then meets a closed connection.
        readAndThen(self, fd, [fd] { FakeServer::Write(fd, FakeServer::Reply(0, "ok")); });
    });
    TcpTransport transport(settingsFor(server.Port()));
    ASSERT_FALSE(transport.Connect("catalog"));
    QByteArray packet;
    ASSERT_FALSE(transport.SendRequest(10006, packet));
    EXPECT_EQ(packet, "ok");
    packet = "again";
    // The caller does not notice the loss: the transport opens a second connection, sends "again"
    // there and succeeds. The first connection had already answered once, which sets this case
    // apart from a fault on a fresh one.
    ASSERT_FALSE(transport.SendRequest(10001, packet));
    EXPECT_EQ(packet, "ok");
    EXPECT_EQ(server.Connections(), 2);
}

TEST(TcpTransportTest, BytesThatCameUnaskedAreNoAnswer) {
    // The late bytes are sent once the first answer has been taken, and the second request
    // waits for them: sent a fixed time after it, on a busy machine they could come with the
    // first answer, or after the second request.
    std::promise<void> firstTaken;
    // The promises, the future and the flag are declared before the server, so they are destroyed
    // after it; the behaviour holds references to them and may still be running when the test
    // ends.
    const std::shared_future<void> taken = firstTaken.get_future().share();
    std::promise<void> lateSent;
    std::future<void> sent = lateSent.get_future();
    std::atomic<bool> lateDone{false};
    FakeServer server([&taken, &lateSent, &lateDone](FakeServer& self, int fd) {
        readAndThen(self, fd, [&self, fd, &taken, &lateSent, &lateDone] {
            FakeServer::Write(fd, FakeServer::Reply(0, "first"));
            // The exchange lets just the first connection send late bytes. The second finds the
            // flag set and answers normally; going in again would set lateSent twice, which
            // throws. The time limit keeps the server from hanging if the test stops before it
            // signals.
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
    // The order is fixed from here: the first answer is in hand, the server is told so, it sends
    // the late reply, and the wait below ends after that write. Only then is the second request
    // sent.
    firstTaken.set_value();
    ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    packet.clear();
    ASSERT_FALSE(transport.SendRequest(10006, packet));
    // Without the check the client would take "late" for the answer to its second request, and
    // each later request would get the answer of the one before it.
    EXPECT_EQ(packet, "first");
    // The connection with the unasked bytes was abandoned, and the second answer came over a new
    // one.
    EXPECT_EQ(server.Connections(), 2);
}

// The counterpart of reopening a kept connection. Here the server closes on the very first
// request, and a second attempt would most likely end the same way, so the error is reported after
// one connection.
TEST(TcpTransportTest, AFreshConnectionIsNotTriedTwice) {
    FakeServer server([](FakeServer& self, int fd) { readAndThen(self, fd, [] {}); });
    TcpTransport transport(settingsFor(server.Port()));
    ASSERT_FALSE(transport.Connect("catalog"));
    QByteArray packet;
    EXPECT_TRUE(transport.SendRequest(10001, packet));
    EXPECT_EQ(server.Connections(), 1);
}

// --- File store -------------------------------------------------------------------------------

constexpr char kDateText[] = "2024-05-01T10:20:30.123Z";

// A file reply's packet written out by hand: the date as text (type 5), then the bytes (type 6)
// with the length `announced`.
QByteArray filePacket(qint64 announced, const QByteArray& bytes) {
    // The length of the date leaves out the terminating zero, hence sizeof less one: 24. The
    // fields before the file's bytes take 5 + 24 + 5 = 34. The announced length is separate from
    // the size of the bytes so that tests can make the two disagree.
    return QByteArray("\x05") + littleEndian(sizeof(kDateText) - 1) + kDateText +
           QByteArray("\x06") + littleEndian(static_cast<quint32>(announced)) + bytes;
}

// A server that answers each file request with `reply` and waits for the client to go.
FakeServer::Behaviour answering(const QByteArray& reply) {
    // The reply is copied into the returned behaviour, which outlives the argument. The inner
    // function may hold it by reference, because readAndThen calls it before returning.
    return [reply](FakeServer& self, int fd) {
        readAndThen(self, fd, [&self, fd, &reply] {
            FakeServer::Write(fd, reply);
            self.WaitForClose(fd);
        });
    };
}

// A scratch folder with an earlier copy of the file, which a failed download must leave alone.
class TcpFileStoreTest : public ::testing::Test {
protected:
    // Lays down the 8-byte old copy and clears the last error before each test. The file is
    // closed, and so written out, when its object goes at the end of this method; a download would
    // otherwise meet a file that is still open.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        target_ = dir_.filePath(QStringLiteral("cache/A.SET"));
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("cache"))));
        QFile old(target_);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write("old copy"), 8);
        KxRtxOle::Utility::ErrorClear();
    }

    // Fetches the remote file into the target and returns true on failure, as FileDownload does.
    // Each call makes a store of its own, which asks for the server's name through the function it
    // is given.
    bool download(quint16 port, qint32 timeoutMs = kShortTimeoutMs) {
        TcpSettings settings = settingsFor(port);
        settings.TimeoutMs = timeoutMs;
        TcpFileStore store(settings, [] { return QStringLiteral("catalog"); });
        return store.FileDownload(QStringLiteral("filters/A.SET"), target_);
    }

    // A file that is missing or cannot be opened reads as "(none)", which keeps it apart from an
    // empty one and gives a clear message when a comparison fails.
    QByteArray targetBytes() const {
        QFile file(target_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    // The copy is the old one, and nothing of the new one lies beside it.
    void expectOldCopyAlone() const {
        // The contents alone would not show a leftover partial download. The folder is therefore
        // listed as well, with hidden entries included, and may hold just the one file.
        EXPECT_EQ(targetBytes(), "old copy");
        EXPECT_EQ(QDir(dir_.filePath(QStringLiteral("cache")))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("A.SET")});
    }

    QTemporaryDir dir_;
    QString target_;
};

TEST_F(TcpFileStoreTest, AFileComesWholeWithItsDate) {
    // Request and reply as they travel, byte for byte.
    const QByteArray request = QByteArray::fromHex(
        "51524631"  // "QRF1"
        "16000000"  // body length 22
        "02000000"  // command 2, a file
        "050D000000"
        "66696C746572732F412E534554");  // text of 13 bytes: "filters/A.SET"
    const QByteArray reply = QByteArray::fromHex(
        "51524631"  // "QRF1"
        "2B000000"  // body length 43
        "00000000"  // answered
        "0518000000"
        "323032342D30352D30315431303A32303A33302E3132335A"  // "2024-05-01T10:20:30.123Z"
        "0605000000"
        "68656C6C6F");  // bytes of 5: "hello"
    std::atomic<bool> asked{false};
    FakeServer server([&](FakeServer& self, int fd) {
        qint32 command = 0;
        QByteArray payload;
        if (!self.ReadFrame(fd, command, payload))
            return;
        // The frame was already taken apart by ReadFrame, so it is put together again to compare
        // it byte for byte. The result is stored before the reply is sent, so it is set by the
        // time a successful download returns.
        asked = TcpFrame::Encode(command, payload) == request;
        FakeServer::Write(fd, reply);
        self.WaitForClose(fd);
    });
    ASSERT_FALSE(download(server.Port()))
        << KxRtxOle::Utility::LastErrorDescription().toStdString();
    EXPECT_TRUE(asked);
    EXPECT_EQ(targetBytes(), "hello");
    // The local file takes over the date sent by the server, not the moment of the download. That
    // is what allows a later comparison of the two copies.
    EXPECT_EQ(QFileInfo(target_).lastModified(), TcpFrame::DateFromText(kDateText));
}

TEST_F(TcpFileStoreTest, AFileCutOffLeavesTheOldCopy) {
    // A complete frame is 8 + 4 + 34 + 100000 = 100046 bytes, of which 30000 are sent before the
    // connection closes. The message counts whole frames, header included, so it must say 30000 of
    // 100046. By then part of the file has arrived, and none of it may reach the old copy.
    const QByteArray whole = FakeServer::Reply(0, filePacket(100000, QByteArray(100000, 'x')));
    FakeServer server([&whole](FakeServer& self, int fd) {
        readAndThen(self, fd, [fd, &whole] { FakeServer::Write(fd, whole.left(30000)); });
    });
    EXPECT_TRUE(download(server.Port()));
    const QString text = KxRtxOle::Utility::LastErrorDescription();
    EXPECT_TRUE(text.contains("a metà della risposta (sono arrivati 30000 byte di " +
                              QString::number(whole.size())))
        << text.toStdString();
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrServerGone);
    expectOldCopyAlone();
}

TEST_F(TcpFileStoreTest, AFileLongerThanItsLengthLeavesTheOldCopy) {
    // The frame carries 1500 bytes of file where the file's length says 1000.
    FakeServer server(answering(FakeServer::Reply(0, filePacket(1000, QByteArray(1500, 'x')))));
    // The frame itself is sound: its length covers all 1500 bytes, so reading it raises no error.
    // The disagreement shows up only when the file's own length is compared with what the frame
    // has room for.
    EXPECT_TRUE(download(server.Port()));
    const QString text = KxRtxOle::Utility::LastErrorDescription();
    EXPECT_TRUE(text.contains("annuncia 1000 byte del file e ne porta 1500")) << text.toStdString();
    expectOldCopyAlone();
}

TEST_F(TcpFileStoreTest, AFileShorterThanItsLengthLeavesTheOldCopy) {
    // The reverse disagreement: the file claims 500 bytes more than the frame has. A client that
    // trusted the file's length would wait for bytes that are not coming and report a time-out
    // instead.
    FakeServer server(answering(FakeServer::Reply(0, filePacket(1500, QByteArray(1000, 'x')))));
    EXPECT_TRUE(download(server.Port()));
    const QString text = KxRtxOle::Utility::LastErrorDescription();
    EXPECT_TRUE(text.contains("annuncia 1500 byte del file e ne porta 1000")) << text.toStdString();
    expectOldCopyAlone();
}

TEST_F(TcpFileStoreTest, BytesAfterTheFileLeaveTheOldCopy) {
    // Frame and file agree on 1000 bytes, and 500 more follow them in the same write.
    FakeServer server(answering(FakeServer::Reply(0, filePacket(1000, QByteArray(1000, 'x'))) +
                                QByteArray(500, 'y')));
    // Here the contents are good and the old copy must stay nevertheless, because a stream with
    // bytes left over cannot be trusted to be the answer to this request.
    EXPECT_TRUE(download(server.Port()));
    const QString text = KxRtxOle::Utility::LastErrorDescription();
    EXPECT_TRUE(text.contains("più di una risposta")) << text.toStdString();
    expectOldCopyAlone();
}

TEST_F(TcpFileStoreTest, ALengthOverTheBoundIsRefusedBeforeItsBytesAreRead) {
    // The server goes on sending and never ends: a client that read first and judged after
    // would wait out its time instead.
    const qint64 over = TcpFrame::kMaxReplyBody + 1;
    FakeServer server([over](FakeServer& self, int fd) {
        readAndThen(self, fd, [&self, fd, over] {
            // The header is put together by hand with a length one byte above the bound. Status
            // and the start of a file follow, so apart from its size the reply looks like any
            // other.
            FakeServer::Write(fd, QByteArray("QRF1") + littleEndian(static_cast<quint32>(over)) +
                                      littleEndian(0) + filePacket(over - 15, {}));
            const QByteArray piece(64 * 1024, 'x');
            // Sends up to 1 MB in 16 pieces and checks between them whether the server is being
            // stopped, so that the end of the test does not wait for the rest.
            for (int i = 0; i < 16 && !self.Stopping(); ++i)
                FakeServer::Write(fd, piece);
            self.WaitForClose(fd);
        });
    });
    // The long time-out separates the two outcomes: a refusal of the length comes at once, whereas
    // a client that waited for the whole body would need up to 30 seconds and report something
    // else.
    EXPECT_TRUE(download(server.Port(), 30000));
    const QString text = KxRtxOle::Utility::LastErrorDescription();
    EXPECT_TRUE(text.contains(QStringLiteral("lunghezza impossibile (%1 byte; se ne accettano da 4 "
                                             "a %2)")
                                  .arg(over)
                                  .arg(TcpFrame::kMaxReplyBody)))
        << text.toStdString();
    expectOldCopyAlone();
}

TEST_F(TcpFileStoreTest, ALargeFileIsNeverHeldWhole) {
    // 60 MB, made as it is sent so that the server's side holds one piece of it.
    constexpr qint64 kSize = 60 << 20;
    constexpr qint64 kPiece = 1 << 20;
    QByteArray piece(kPiece, Qt::Uninitialized);
    // The letters repeat every 26 bytes, which does not divide the piece evenly. A piece that was
    // lost in part or shifted would therefore not compare equal to this one.
    for (qint64 i = 0; i < kPiece; ++i)
        piece[i] = static_cast<char>('a' + i % 26);
    FakeServer server([&piece](FakeServer& self, int fd) {
        readAndThen(self, fd, [&self, fd, &piece] {
            // An empty file field with the full size announced gives the 34 bytes that come before
            // the contents. The frame's length is then 4 + 34 + 62914560 = 62914598, and the
            // contents follow piece by piece.
            const QByteArray packet = filePacket(kSize, {});
            FakeServer::Write(fd,
                              QByteArray("QRF1") +
                                  littleEndian(static_cast<quint32>(4 + packet.size() + kSize)) +
                                  littleEndian(0) + packet);
            for (qint64 sent = 0; sent < kSize && !self.Stopping(); sent += kPiece)
                FakeServer::Write(fd, piece);
            self.WaitForClose(fd);
        });
    });
    // Created after the piece and the server, and read before the result is checked, so that the
    // measure is about the download and not about the test's own buffers.
    const TestMemory::PeakGrowth growth;
    if (!growth.Available())
        GTEST_SKIP() << "the system does not count a process's peak memory";
    ASSERT_FALSE(download(server.Port(), 60000))
        << KxRtxOle::Utility::LastErrorDescription().toStdString();
    const qint64 grown = growth.Bytes();
    // Far below one copy of the file: the pieces, and what the connection buffers meanwhile.
    EXPECT_LT(grown, 16 << 20) << grown;
    QFile file(target_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), kSize);
    // The size together with the first and the last megabyte shows that the pieces were written in
    // full and in place, without reading the whole file into memory.
    EXPECT_EQ(file.read(kPiece), piece);
    ASSERT_TRUE(file.seek(kSize - kPiece));
    EXPECT_EQ(file.read(kPiece), piece);
}

}  // namespace
