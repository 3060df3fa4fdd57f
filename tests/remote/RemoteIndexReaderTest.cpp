/*
 * Checks how index headers, keys and occurrences are read from a retrieval server, without a
 * network. A recording transport in the shared registry decodes and keeps each request, then lets
 * the test's handler overwrite the packet with a reply; the reader parses that reply, and the test
 * compares both sides. Reads return true for failure, and the failing replies here must leave the
 * caller's variables as they were, which is why those start with recognisable values. Further
 * tests put a row cache, a browse list, page scripts and the error box on top of the same path.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QVariant>
#include <functional>
#include <limits>
#include <memory>

#include "RemoteSession.h"
#include "TestMemory.h"
#include "client/database/RecordTable.h"
#include "client/database/RemoteIndexReader.h"
#include "client/database/RemoteRequest.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcBrowseCache.h"
#include "client/query/qlcBrowseCacheScript.h"
#include "client/query/qlcBrowseScript.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/Registry.h"
#include "platform/session/RemoteTransport.h"

using namespace RemoteRequest;

namespace {

// A transport that keeps every request and counts connects and disconnects.
class RecordingTransport final : public KxRegSvr::RemoteTransport {
public:
    // Gets the request in the packet and leaves the reply in the same packet. It returns true for
    // failure, as does a request made while no handler is set.
    std::function<bool(qint32 command, QByteArray& packet)> handler;
    bool refuseConnect = false;
    // Counts attempts, including refused ones, so a test can tell a failed connect from one that
    // was never tried.
    qint32 connects = 0;
    qint32 disconnects = 0;
    QList<qint32> commands;
    QList<QVariantList> requests;

    bool Connect(const QString& server) override {
        ++connects;
        // An empty server name fails as well, so a session that passes no server on cannot look
        // connected.
        if (refuseConnect || server.isEmpty()) {
            KxRtxOle::Utility::ErrorArgs e;
            e.number = 20000;
            e.source = QStringLiteral("RecordingTransport.Connect");
            e.description = QStringLiteral("The server cannot be reached.");
            // The error is pushed as a real transport would report it, so tests can follow its
            // text up through the reader.
            KxRtxOle::Utility::ErrorPush(e);
            return true;
        }
        connected_ = true;
        return false;
    }
    // The request is decoded before the handler runs, because the handler replaces the packet's
    // bytes with the reply.
    bool SendRequest(qint32 command, QByteArray& packet) override {
        commands.append(command);
        QVariantList fields;
        // Packet positions count from 1; each read moves the position past one field, and the loop
        // ends when no further field can be read.
        qsizetype position = 1;
        QVariant value;
        while (KxRtxOle::Utility::PacketRead(packet, position, value))
            fields.append(value);
        requests.append(fields);
        return handler ? handler(command, packet) : true;
    }
    void Disconnect() override {
        ++disconnects;
        connected_ = false;
    }
    bool IsConnected() const override { return connected_; }

private:
    bool connected_ = false;
};

// Builds a packet from its fields in order. The type held by each QVariant matters, since the
// reader checks a field's type and not just its value.
QByteArray packetOf(std::initializer_list<QVariant> fields) {
    QByteArray packet;
    for (const QVariant& field : fields)
        EXPECT_FALSE(KxRtxOle::Utility::PacketAppend(packet, field));
    return packet;
}

QVariant whole(qint32 value) {
    return QVariant::fromValue<qint32>(value);
}

// A session whose database "DB" is served by the retrieval server "srv"; the reader names the
// index by the path the list would have locally.
class RemoteIndexReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session_ = RemoteSession::Make(); }
    static void TearDownTestSuite() { session_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(session_->loggedOn);
        Err::Clear();
        KxRtxOle::Utility::ErrorClear();
        auto transport = std::make_unique<RecordingTransport>();
        // The registry owns the transport after the move; this pointer serves for setting handlers
        // and reading the records, and is renewed for each test.
        transport_ = transport.get();
        registry_.SetTransport(std::move(transport));
        // No such file needs to exist: the path only tells the server which index is meant.
        browse_.IndexName = "/local/catalog/DB_I.TIT";
        reader_ = std::make_unique<RemoteIndexReader>(registry_, "DB", browse_);
    }

    // Makes every later request succeed with what the function returns, until another handler is
    // set. The function is copied into the handler, but anything it captured by reference must
    // still be alive when a read runs.
    void answer(std::function<QByteArray(qint32 command)> reply) {
        transport_->handler = [reply](qint32 command, QByteArray& packet) {
            packet = reply(command);
            return false;
        };
    }

    // The last request's fields, without the catalogue generation that ends each.
    QVariantList lastRequest() const {
        QVariantList fields =
            transport_->requests.isEmpty() ? QVariantList() : transport_->requests.last();
        // The two closing fields are cut only when they look like an invalid value followed by a
        // text. A header request of four fields thus becomes the database and the index path; a
        // request in another shape is returned whole.
        if (fields.size() >= 2 && !fields[fields.size() - 2].isValid() &&
            fields.last().typeId() == QMetaType::QString)
            fields.resize(fields.size() - 2);
        return fields;
    }

    QString lastError() const { return KxRtxOle::Utility::LastErrorDescription(); }

    // The operations of a session share one connection: none ends it, and it is made once.
    void expectOneConnection() const {
        // Zero connects are accepted too, as a test may be answered without any request.
        EXPECT_EQ(transport_->disconnects, 0);
        EXPECT_LE(transport_->connects, 1);
    }

    static inline std::unique_ptr<RemoteSession> session_;
    KxRegSvr::Registry& registry_ = session_->registry;
    RecordingTransport* transport_ = nullptr;
    qlcBrowse browse_;
    // Declared after browse_, so it is destroyed before the list it was made with.
    std::unique_ptr<RemoteIndexReader> reader_;
};

TEST_F(RemoteIndexReaderTest, TheHeaderIsAskedByDatabaseAndIndexFile) {
    // The key count goes as a 32-bit field and the sort flags as a 16-bit one.
    answer([](qint32) { return packetOf({whole(1234), QVariant::fromValue<qint16>(0x600)}); });
    qint32 keys = 0;
    qint16 flags = 0;
    ASSERT_FALSE(reader_->LoadHeader(keys, flags));
    EXPECT_EQ(keys, 1234);
    EXPECT_EQ(flags, 0x600);
    EXPECT_EQ(transport_->commands, QList<qint32>{QRC_INDEXINFO});
    EXPECT_EQ(lastRequest(), (QVariantList{"DB", "/local/catalog/DB_I.TIT"}));
    // Then the generation the session reads: none yet at its first request.
    ASSERT_EQ(transport_->requests.last().size(), 4);
    EXPECT_FALSE(transport_->requests.last()[2].isValid());
    EXPECT_EQ(transport_->requests.last()[3].toString(), "");
    expectOneConnection();
}

TEST_F(RemoteIndexReaderTest, SortFlagsBeyondSixteenBitsAreRefused) {
    // 0x12345 needs 17 bits; cut down to 16 it would pass as 0x2345, so it has to be refused
    // instead. The valid key count beside it must not be stored either.
    answer([](qint32) { return packetOf({whole(3), whole(0x12345)}); });
    qint32 keys = 7;
    qint16 flags = 1;
    EXPECT_TRUE(reader_->LoadHeader(keys, flags));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrReplyDamaged);
    EXPECT_EQ(keys, 7);
    EXPECT_EQ(flags, 1);
    expectOneConnection();
}

// A key count sizes the list's sets: one that no index can have is refused before anything is
// allocated for it, and the largest an index can have is taken.
TEST_F(RemoteIndexReaderTest, AKeyCountNoIndexCanHaveIsRefusedBeforeItCostsMemory) {
    // Covers the largest 32-bit number, the first count past the limit and a negative one. The
    // limit itself is accepted at the end of the test.
    for (const qint32 count : {std::numeric_limits<qint32>::max(), kMaxIndexKeys + 1, -1}) {
        SCOPED_TRACE(count);
        answer([count](qint32) {
            return packetOf({whole(count), QVariant::fromValue<qint16>(0)});
        });
        qint32 keys = 7;
        qint16 flags = 1;
        // Measuring starts only after the reply function is set up, so the growth belongs to the
        // read.
        const TestMemory::PeakGrowth growth;
        EXPECT_TRUE(reader_->LoadHeader(keys, flags));
        EXPECT_EQ(keys, 7);
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrReplyDamaged);
        EXPECT_TRUE(lastError().contains(QString::number(count))) << lastError().toStdString();
        // Where the system gives no memory figures, only the refusal itself is checked.
        if (growth.Available()) {
            EXPECT_LT(growth.Bytes(), 1 << 20);
        }
    }
    answer([](qint32) { return packetOf({whole(kMaxIndexKeys), QVariant::fromValue<qint16>(0)}); });
    qint32 keys = 0;
    qint16 flags = 0;
    ASSERT_FALSE(reader_->LoadHeader(keys, flags));
    EXPECT_EQ(keys, kMaxIndexKeys);
}

TEST_F(RemoteIndexReaderTest, TheLastRowOfAKeyReplyStays) {
    // The reply has two rows although one key was asked for. The values of the second replace
    // those of the first, so the caller gets key 8 after asking for 7. The smallest 32-bit number
    // as a count must come through unchanged.
    answer([](qint32) {
        return packetOf({whole(2), whole(7), QByteArray("SEVEN"), whole(3), whole(8),
                         QByteArray("EIGHT"), whole(-2147483647 - 1)});
    });
    qint32 item = 7;
    QByteArray value;
    qint32 occs = 0;
    ASSERT_FALSE(reader_->LoadKey(item, value, occs, nullptr));
    EXPECT_EQ(transport_->commands, QList<qint32>{QRC_KEYLOAD});
    EXPECT_EQ(lastRequest(), (QVariantList{"DB", "/local/catalog/DB_I.TIT", 7}));
    EXPECT_EQ(item, 8);
    EXPECT_EQ(value, "EIGHT");
    EXPECT_EQ(occs, std::numeric_limits<qint32>::min());
    expectOneConnection();
}

TEST_F(RemoteIndexReaderTest, AKeyReplyOfManyRowsCostsNoMoreThanItself) {
    // Half a million one-byte rows (8 MB): kept row by row they would cost several times that.
    constexpr qint32 kRows = 500000;
    // The row count comes first, then the same small row 499,999 times and one that differs, so
    // the result shows that the reader went through to the end.
    const QByteArray reply = packetOf({whole(kRows)}) +
                             packetOf({whole(1), QByteArray("k"), whole(1)}).repeated(kRows - 1) +
                             packetOf({whole(kRows), QByteArray("LAST"), whole(9)});
    // QByteArray shares its bytes between copies, so handing the reply over does not add a second
    // 8 MB to the figures.
    answer([reply](qint32) { return reply; });
    qint32 item = 1;
    QByteArray value;
    qint32 occs = 0;
    // The peak is a high-water mark of the whole process; without a restart, memory used by
    // earlier tests would hide what this read takes.
    if (!TestMemory::RestartPeak())
        GTEST_SKIP() << "The system keeps no peak of the memory a process holds.";
    const qint64 before = TestMemory::Figure("VmRSS");
    ASSERT_FALSE(reader_->LoadKey(item, value, occs, nullptr));
    // Peak during the read less the memory resident before it. Staying below the reply's own size
    // leaves no room for a full second copy of the rows.
    const qint64 grown = TestMemory::Figure("VmHWM") - before;
    EXPECT_EQ(item, kRows);
    EXPECT_EQ(value, "LAST");
    EXPECT_EQ(occs, 9);
    EXPECT_LT(grown, reply.size()) << "a reply of " << reply.size() << " bytes";
}

TEST_F(RemoteIndexReaderTest, AKeyReplyWithoutRowsChangesNothing) {
    // Zero rows is a valid answer and not a failure, so the call succeeds and the caller keeps
    // key, value and count.
    answer([](qint32) { return packetOf({whole(0)}); });
    qint32 item = 5;
    QByteArray value = "OLD";
    qint32 occs = 4;
    ASSERT_FALSE(reader_->LoadKey(item, value, occs, nullptr));
    EXPECT_EQ(item, 5);
    EXPECT_EQ(value, "OLD");
    EXPECT_EQ(occs, 4);
}

TEST_F(RemoteIndexReaderTest, DamagedRepliesFailWithTheirReason) {
    struct Case {
        const char* name;
        QByteArray reply;
        qint32 number;
        const char* words;
    };
    // Fields are numbered from 1: the row count, then three per row. One row without its last
    // field therefore lacks field 4, and a claimed hundred million rows with only one present
    // lacks field 5, where the second row would start. The reader must stop at the first absent
    // field and never reserve space by the claimed count.
    const Case cases[] = {
        {"no fields", QByteArray(), kErrReplyDamaged, "non ha il campo 1"},
        {"a row cut short", packetOf({whole(1), whole(5), QByteArray("FIVE")}), kErrReplyDamaged,
         "non ha il campo 4"},
        {"a negative row count", packetOf({whole(-1)}), kErrReplyDamaged, "con -1 righe"},
        // Five bytes that announce the most rows a count can: refused when the rows are not
        // there, without sizing anything by the count.
        {"the largest row count alone", QByteArray::fromHex("03FFFFFF7F"), kErrReplyDamaged,
         "non ha il campo 2"},
        {"a large row count with one row",
         packetOf({whole(100000000), whole(5), QByteArray("FIVE"), whole(1)}), kErrReplyDamaged,
         "non ha il campo 5"},
        {"a text for a number", packetOf({QStringLiteral("many")}), kErrReplyDamaged,
         "non è un numero"},
        {"a number for a text", packetOf({whole(1), whole(5), whole(6), whole(1)}),
         kErrReplyDamaged, "non è un testo"},
    };
    for (const Case& c : cases) {
        answer([&c](qint32) { return c.reply; });
        qint32 item = 5;
        QByteArray value = "OLD";
        qint32 occs = 4;
        EXPECT_TRUE(reader_->LoadKey(item, value, occs, nullptr)) << c.name;
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), c.number) << c.name;
        // The expected words hold accented letters, so they are read as UTF-8.
        EXPECT_TRUE(lastError().contains(QString::fromUtf8(c.words)))
            << c.name << ": " << lastError().toStdString();
        // The source names the list's method and not the reader's class, so callers see the same
        // name as for a list read locally.
        EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcBrowse.LoadKey") << c.name;
        EXPECT_EQ(item, 5) << c.name;
        EXPECT_EQ(value, "OLD") << c.name;
        EXPECT_EQ(occs, 4) << c.name;
    }
    expectOneConnection();
}

TEST_F(RemoteIndexReaderTest, AFailedConnectFailsTheReadAndLeavesNoConnection) {
    // With the connect refused, the read must stop there: one attempt, no request sent, and the
    // transport's own text kept while LoadKey is added to the trail.
    transport_->refuseConnect = true;
    qint32 item = 5;
    QByteArray value;
    qint32 occs = 0;
    EXPECT_TRUE(reader_->LoadKey(item, value, occs, nullptr));
    EXPECT_EQ(transport_->connects, 1);
    EXPECT_FALSE(transport_->IsConnected());
    EXPECT_TRUE(transport_->commands.isEmpty());
    EXPECT_EQ(lastError(), "The server cannot be reached.");
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("qlcBrowse.LoadKey"));
}

// Adds a row cache with twelve keys, 21 to 32, as a list would for the rows it shows. The keys are
// known from the start; their values arrive only with a reply.
class RemoteCacheTest : public RemoteIndexReaderTest {
protected:
    void SetUp() override {
        RemoteIndexReaderTest::SetUp();
        for (qint32 key = 21; key <= 32; ++key)
            ASSERT_FALSE(cache_.RowAdd("", key));
    }

    // The server answers the first `rows` keys asked for (all when -1).
    void answerRows(qint32 rows) {
        // Builds its reply from the request. Passing fewer rows than asked gives a short answer,
        // passing more gives one too long for the cache.
        transport_->handler = [rows](qint32, QByteArray& packet) {
            qsizetype position = 1;
            QVariant value;
            QVariantList fields;
            while (KxRtxOle::Utility::PacketRead(packet, position, value))
                fields.append(value);
            // The request's fields are the database, the index, the number of keys and then the
            // keys themselves, so the keys start at index 3.
            const qint32 asked = fields.value(2).toInt();
            const qint32 count = rows < 0 ? asked : rows;
            packet.clear();
            (void)KxRtxOle::Utility::PacketAppend(packet, whole(count));
            for (qint32 i = 0; i < count; ++i) {
                // Rows beyond those asked for get the filler key 99, needed only when a test wants
                // too many.
                const qint32 key = i < asked ? fields.value(3 + i).toInt() : 99;
                (void)KxRtxOle::Utility::PacketAppend(packet, whole(key));
                (void)KxRtxOle::Utility::PacketAppend(packet, "KEY" + QByteArray::number(key));
                (void)KxRtxOle::Utility::PacketAppend(packet, whole(key % 5));
            }
            return false;
        };
    }

    qlcBrowseCache cache_;
};

TEST_F(RemoteCacheTest, OneRequestFillsTheScreen) {
    answerRows(-1);
    qint32 item = 25;
    QByteArray value;
    // Starts at -1 because key 25 is answered with 25 % 5 = 0; a start of 0 would not show whether
    // the count was stored.
    qint32 occs = -1;
    ASSERT_FALSE(reader_->LoadKey(item, value, occs, &cache_));
    EXPECT_TRUE(cache_.Filled);
    EXPECT_EQ(value, "KEY25");
    EXPECT_EQ(occs, 0);
    // Although only key 25 was wanted, the request names all twelve, preceded by their number and
    // in the order they were added.
    QVariantList expected{"DB", "/local/catalog/DB_I.TIT", 12};
    for (qint32 key = 21; key <= 32; ++key)
        expected.append(key);
    EXPECT_EQ(lastRequest(), expected);
    EXPECT_EQ(transport_->commands, QList<qint32>{QRC_KEYLOADCACHE});

    // Another row of the same cache is served without a request, so the number of commands stays
    // at one. Its count is 32 % 5 = 2.
    item = 32;
    ASSERT_FALSE(reader_->LoadKey(item, value, occs, &cache_));
    EXPECT_EQ(value, "KEY32");
    EXPECT_EQ(occs, 2);
    EXPECT_EQ(transport_->commands.size(), 1);
    expectOneConnection();
}

TEST_F(RemoteCacheTest, AShortReplyDoesNotMarkTheCacheFilled) {
    // Ten of twelve rows are answered, keys 21 to 30, which leaves 31 and 32 without a value. The
    // rows that did arrive are kept and usable.
    answerRows(10);
    qint32 item = 25;
    QByteArray value;
    qint32 occs = 0;
    ASSERT_FALSE(reader_->LoadKey(item, value, occs, &cache_));
    EXPECT_EQ(value, "KEY25");
    EXPECT_FALSE(cache_.Filled);
    qint32 key = 30;
    ASSERT_FALSE(cache_.RowGet(key, value));
    EXPECT_EQ(value, "KEY30");
    key = 31;
    // The cache itself does not treat an unanswered row as an error: it returns an empty value.
    // Turning that into a failure is the reader's part.
    ASSERT_FALSE(cache_.RowGet(key, value));
    EXPECT_EQ(value, "");

    // A row the server left unanswered is no key: it fails, and the cache is asked again.
    item = 31;
    value = "OLD";
    // As the cache is not marked filled, this read sends a second request; the server again leaves
    // out key 31, so the read fails and the old value stays.
    EXPECT_TRUE(reader_->LoadKey(item, value, occs, &cache_));
    EXPECT_TRUE(lastError().contains("la chiave 31 della memoria delle righe"));
    EXPECT_EQ(value, "OLD");
    EXPECT_EQ(transport_->commands.size(), 2);
    expectOneConnection();
}

TEST_F(RemoteCacheTest, MoreRowsThanTheCacheHoldsAreRefused) {
    // One row more than the twelve held. The whole reply is refused before anything is stored, so
    // even key 21, which was in it, still has an empty value.
    answerRows(13);
    qint32 item = 25;
    QByteArray value;
    qint32 occs = 0;
    EXPECT_TRUE(reader_->LoadKey(item, value, occs, &cache_));
    EXPECT_TRUE(lastError().contains("con 13 righe, dove ne possono stare da 0 a 12"));
    EXPECT_FALSE(cache_.Filled);
    qint32 key = 21;
    ASSERT_FALSE(cache_.RowGet(key, value));
    EXPECT_EQ(value, "");
}

TEST_F(RemoteCacheTest, AFilledCacheAnswersAlone) {
    // Marked by hand without any values loaded, and the server refuses connections: success for
    // key 22 can then come only from the cache.
    cache_.Filled = true;
    transport_->refuseConnect = true;
    qint32 item = 22;
    QByteArray value;
    qint32 occs = 0;
    ASSERT_FALSE(reader_->LoadKey(item, value, occs, &cache_));
    EXPECT_EQ(item, 22);
    EXPECT_EQ(transport_->connects, 0);
    // Key 40 was never added. With a filled cache there is no falling back to the server, so the
    // read fails.
    item = 40;
    EXPECT_TRUE(reader_->LoadKey(item, value, occs, &cache_));
}

// A page script makes a row cache and hands it to its list's LoadKey: one request answers the
// rows it added, the next key comes from the cache; anything but a cache in its place is refused.
TEST_F(RemoteCacheTest, APageScriptsCacheAnswersItsListsKeys) {
    RemoteIndexReader::Install();
    answerRows(-1);
    // The row handler is kept and wrapped: opening the list first asks for the index header, which
    // needs another reply, and other commands go on to the row handler.
    const auto rows = transport_->handler;
    transport_->handler = [rows](qint32 command, QByteArray& packet) {
        if (command != QRC_INDEXINFO)
            return rows(command, packet);
        packet = packetOf({whole(40), QVariant::fromValue<qint16>(0)});
        return false;
    };
    // The list and the cache are shared objects because the script wrappers hold on to them and a
    // script value refers to them.
    auto browse = std::make_shared<qlcBrowse>();
    browse->SetRegistry(&registry_);
    browse->IndexName = "/local/catalog/DB_I.TIT";
    QString db = "DB";
    ASSERT_FALSE(browse->OpenFiles(&db));
    auto list = std::make_shared<qlcBrowseScript>(browse);
    auto cache = std::make_shared<qlcBrowseCacheScript>();
    // Builds a call as a page script would make it, by member name and a list of loose values.
    const auto call = [](const char* member, QVariantList args) {
        ScriptCall c;
        c.Member = QLatin1String(member);
        c.Args = std::move(args);
        return c;
    };
    // Script numbers arrive as doubles, so the wrapper has to turn 21.0 into the key 21. The rows
    // are added before the first load, since that load's request names what the cache holds.
    for (double key : {21.0, 22.0, 23.0}) {
        ScriptCall add = call("RowAdd", {QString(), key});
        // Two results are checked: Invoke says whether the member was recognised, while Result
        // carries the method's own failure flag.
        ASSERT_TRUE(cache->Invoke(add));
        EXPECT_FALSE(add.Result.toBool());
    }
    for (double key : {22.0, 23.0}) {
        ScriptCall load =
            call("LoadKey", {key, QVariant(), QVariant::fromValue<ScriptObjectRef>(cache)});
        ASSERT_TRUE(list->Invoke(load));
        EXPECT_EQ(load.BadArg, -1);
        EXPECT_FALSE(load.Result.toBool()) << lastError().toStdString();
        // A script's arguments are not changed in place; the value read is handed back by
        // parameter name.
        EXPECT_EQ(load.Out.value("Value").toString(), "KEY" + QString::number(key));
    }
    EXPECT_TRUE(cache->Target().Filled);
    // Only one row request for two loads: the first brought all three rows and the second was
    // served from the cache.
    EXPECT_EQ(transport_->commands, (QList<qint32>{QRC_INDEXINFO, QRC_KEYLOADCACHE}));

    ScriptCall wrong =
        call("LoadKey", {21.0, QVariant(), QVariant::fromValue<ScriptObjectRef>(list)});
    // Even with an unsuitable argument Invoke returns true, as the member exists. The refusal is
    // in BadArg, the argument's position counted from 0, where -1 means none. No request goes out.
    ASSERT_TRUE(list->Invoke(wrong));
    EXPECT_EQ(wrong.BadArg, 2);
    EXPECT_EQ(transport_->commands.size(), 2);
    // The factory is shared by all lists in the process, so it is taken out again to keep later
    // tests from getting remote readers.
    qlcBrowse::SetRemoteReaderFactory(nullptr);
}

TEST_F(RemoteIndexReaderTest, OccurrencesComeWithTheirCount) {
    QByteArray block;
    // Three numbers of four bytes each make a block of 12 bytes, in line with the count of 3 in
    // the reply.
    for (qint32 record : {11, 12, 13})
        block += KxRtxOle::Utility::LongToBytes(record);
    answer([&block](qint32) {
        // The count is the fourth field and the block the fifth. The key asked for and its text
        // come before them and are not handed to the caller.
        return packetOf({whole(7), whole(3), QByteArray("SEVEN"), whole(3), block});
    });
    QByteArray out;
    qint32 occs = 1;
    ASSERT_FALSE(reader_->LoadOccs(7, out, occs));
    EXPECT_EQ(transport_->commands, QList<qint32>{QRC_TIDSLOAD});
    EXPECT_EQ(lastRequest(), (QVariantList{"DB", "/local/catalog/DB_I.TIT", 7}));
    EXPECT_EQ(occs, 3);
    EXPECT_EQ(out, block);
    expectOneConnection();
}

TEST_F(RemoteIndexReaderTest, ABlockMustHoldWhatItsCountSays) {
    struct Case {
        qint32 count;
        qsizetype bytes;
        bool fails;
    };
    // The block must hold four bytes for each unit of the count, sign ignored: 2 needs 8 bytes and
    // -3 needs 12, so 8 bytes for -3 fail. The smallest 32-bit number, which has no positive
    // counterpart, goes with a single 4-byte entry.
    const Case cases[] = {
        {0, 0, false},   {2, 8, false}, {2, 4, true}, {2, 12, true}, {-2147483647 - 1, 4, false},
        {-3, 12, false}, {-3, 8, true}, {0, 4, true},
    };
    for (const Case& c : cases) {
        answer([&c](qint32) {
            return packetOf(
                {whole(1), whole(0), QString(), whole(c.count), QByteArray(c.bytes, 'x')});
        });
        QByteArray out = "OLD";
        qint32 occs = 9;
        EXPECT_EQ(reader_->LoadOccs(1, out, occs), c.fails) << c.count << " " << c.bytes;
        if (c.fails) {
            EXPECT_EQ(out, "OLD");
            EXPECT_EQ(occs, 9);
            EXPECT_TRUE(lastError().contains("byte di occorrenze")) << lastError().toStdString();
        } else {
            // An accepted count keeps its sign, so the caller still sees -3 and not 3.
            EXPECT_EQ(out.size(), c.bytes);
            EXPECT_EQ(occs, c.count);
        }
    }
    expectOneConnection();
}

TEST_F(RemoteIndexReaderTest, TheBrowseListUsesTheInstalledReader) {
    // Here no reader is made by hand: once the factory is installed, the list gets its own when it
    // is opened on a remote database.
    RemoteIndexReader::Install();
    // Opening and reading send different commands, so the reply is chosen by command; a row reply
    // to the header request would be parsed wrongly.
    answer([](qint32 command) {
        if (command == QRC_INDEXINFO)
            return packetOf({whole(3), QVariant::fromValue<qint16>(0x200)});
        return packetOf({whole(1), whole(2), QByteArray("BRUNO"), whole(1)});
    });
    qlcBrowse browse;
    browse.SetRegistry(&registry_);
    browse.IndexName = "/local/catalog/DB_I.TIT";
    QString db = "DB";
    ASSERT_FALSE(browse.OpenFiles(&db));
    // The sort flags come from the server's reply, while the handle of a local index stays 0.
    EXPECT_EQ(browse.IdxHndl, 0);
    EXPECT_EQ(browse.IdxSortFlags, 0x200);
    qint32 item = 2;
    QByteArray value;
    qint32 occs = 0;
    ASSERT_FALSE(browse.LoadKey(item, value, occs));
    EXPECT_EQ(value, "BRUNO");
    EXPECT_EQ(transport_->commands, (QList<qint32>{QRC_INDEXINFO, QRC_KEYLOAD}));
    expectOneConnection();
    qlcBrowse::SetRemoteReaderFactory(nullptr);
}

// What the catalogue readers say reaches the reader in the program's error box in the session's
// language: a catalogue file that is not there, a record its bytes cannot hold and, in plain
// words without the request's details, a retrieval server's answer without the fields of a key;
// in Italian and then through the program's English catalogue, with nothing of the other
// language.
TEST_F(RemoteIndexReaderTest, FailuresOfTheCatalogueAndTheServerAreShownInTheSessionsLanguage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qlcGlobals globals;
    // The error box may write to the log, so the log is sent to the temporary folder.
    globals.Log.Writer().SetLogDir(dir.path());
    QStringList shown;
    // Stands in for the real message box, which would wait for a user. It keeps a reference to the
    // local list of texts, so it has to be removed before this test ends.
    KxRtxOle::Utility::SetMessageBoxHandler([&shown](const QString& text, qint32, const QString&) {
        shown.append(text);
        return 1;
    });
    answer([](qint32) { return QByteArray(); });
    // Causes three failures in a fixed order and shows each at once, before the next one can
    // replace it as the last error. The expected texts below rely on that order.
    const auto showTheFailures = [&] {
        shown.clear();
        RecordTable table;
        EXPECT_TRUE(table.Open(dir.filePath(QStringLiteral("MISSING"))));
        (void)qlcModule::DispError(globals, {}, 48);
        RecordImage record;
        // The length is given explicitly because the bytes include zeros, at which a plain C
        // string would end.
        EXPECT_TRUE(RecordTable::Decode(QByteArray("\xff\x7f\x01\x00\x00\x00", 6),
                                        RecordLayout{798, false, false, 0}, 0, 0, record));
        (void)qlcModule::DispError(globals, {}, 48);
        qint32 item = 5;
        QByteArray value;
        qint32 occs = 0;
        EXPECT_TRUE(reader_->LoadKey(item, value, occs, nullptr));
        (void)qlcModule::DispError(globals, {}, 48);
    };
    struct Box {
        const char* italian;
        const char* english;
    };
    const Box boxes[] = {
        {"File non trovato", "File not found"},
        {"Record danneggiato: 32767 campi non possono stare in 4 byte",
         "Damaged record: 32767 fields cannot fit in 4 bytes"},
        {"Il catalogo ha dato una risposta che non si può leggere. La pagina resta com'è: "
         "riprovare tra poco.",
         "The catalogue gave an answer that cannot be read. The page stays as it is: try again "
         "shortly."},
    };
    // The number of boxes is asserted first, since the loop uses the position of a shown text to
    // pick its expected pair. The other language's text must be absent too, which catches a
    // message translated only in part.
    const auto expectShown = [&](bool english) {
        ASSERT_EQ(shown.size(), 3) << shown.join(u'|').toStdString();
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const Box& box = boxes[i];
            const QString wanted = QString::fromUtf8(english ? box.english : box.italian);
            const QString other = QString::fromUtf8(english ? box.italian : box.english);
            EXPECT_TRUE(shown[i].contains(wanted)) << shown[i].toStdString();
            EXPECT_FALSE(shown[i].contains(other)) << shown[i].toStdString();
        }
        EXPECT_FALSE(shown[2].contains(u"10001")) << shown[2].toStdString();
    };

    // Without a translator the texts appear as written in the program, in Italian; the same
    // failures are then repeated with the English catalogue installed.
    showTheFailures();
    expectShown(false);

    QTranslator catalogue;
    ASSERT_TRUE(catalogue.load(QStringLiteral(QR_CATALOGUE_EN)));
    ASSERT_TRUE(QCoreApplication::installTranslator(&catalogue));
    showTheFailures();
    // The texts are already collected, so the translator can go before they are compared; it is a
    // local object and must not stay installed in the application.
    QCoreApplication::removeTranslator(&catalogue);
    expectShown(true);
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

}  // namespace
