/*
 * Checks searches and filters on a list whose database is served remotely, without a real server.
 * SetUp logs on with database DB marked as remote and gives the registry a callback transport, so
 * that BrowseSeek ends up in answer(), which records the request and replies with seekAnswer_. The
 * search tests set that reply or failSeek_ first, then check what was sent or how the answer is
 * adjusted to the shown keys. The last tests cover fetching filter files and a local list beside
 * the remote one.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>
#include <limits>

#include "BrowseTestFixture.h"
#include "platform/rtx/Constants.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/RemoteTransport.h"
#include "session/SessionFixture.h"

using namespace qlcModule;

namespace {

using Numbers = std::vector<qint32>;

// A session whose current database "DB" is served by the retrieval server "srv", beside the
// local database "CAT" of the fixture.
class BrowseRemoteTest : public BrowseTestFixture {
protected:
    void SetUp() override {
        BrowseTestFixture::SetUp();
        QJsonObject root = SessionFixture::minimal();
        root["RemoteServer"] = "srv";
        QJsonArray databases = root["Databases"].toArray();
        // QJson hands out copies, so the changed object has to be put back into the array and the
        // array into the root.
        QJsonObject db = databases[0].toObject();
        db["Remote"] = true;
        databases[0] = db;
        root["Databases"] = databases;
        ASSERT_FALSE(
            registry_.LogonFile(SessionFixture::write(session_, root), "reader", "secret"));
        ASSERT_EQ(registry_.CurrentDatabaseName(), "DB");
        ASSERT_FALSE(registry_.Databases().Add(database_, "CAT"));

        auto transport = std::make_unique<KxRegSvr::CallbackTransport>(
            [this](qint32 command, QByteArray& packet) { return answer(command, packet); });
        // The raw pointer is taken before the move, which hands the transport over to the
        // registry; it is valid only as long as the registry keeps that transport.
        transport_ = transport.get();
        registry_.SetTransport(std::move(transport));

        remote_.BrowseRef = *(*registry_.Databases().Item("DB"))->Browses.Item("TITLES");
        remote_.SetRegistry(&registry_);
        ASSERT_FALSE(remote_.BloSet.Dimension(10));
        // The list has 10 keys and shows 1 to 4 and 9. The gap from 5 to 8 gives the adjustment
        // something to step over.
        ASSERT_FALSE(remote_.BloSet.Fill(4));
        ASSERT_FALSE(remote_.BloSet.SetMember(9, true));
        ASSERT_FALSE(remote_.BloSelected.Dimension(10));
    }

    // The server: QRC_KEYSEEK answers `seekAnswer_` and keeps the request's fields.
    bool answer(qint32 command, QByteArray& packet) {
        if (command != QRC_KEYSEEK || failSeek_)
            return true;
        request_.clear();
        // Packet positions count from 1, and PacketRead moves the position on until no field is
        // left. The same buffer then carries the reply, so it is cleared first.
        qsizetype position = 1;
        QVariant value;
        while (KxRtxOle::Utility::PacketRead(packet, position, value))
            request_.append(value);
        packet.clear();
        return KxRtxOle::Utility::PacketAppend(packet, QVariant::fromValue<qint32>(seekAnswer_));
    }

    qint32 seek(QString text, qint32 flags, qint32 mode, bool raw = false) {
        return BrowseSeek(context_, remote_, text, flags, {}, mode, raw);
    }

    QTemporaryDir session_;
    KxRegSvr::CallbackTransport* transport_ = nullptr;
    qint32 seekAnswer_ = 0;
    bool failSeek_ = false;
    QVariantList request_;
    qlcBrowse remote_;
};

TEST_F(BrowseRemoteTest, TheServerSearchesAndTheListAdjusts) {
    seekAnswer_ = 3;
    QString text = "bruno";
    EXPECT_EQ(BrowseSeek(context_, remote_, text, SeekReturnKey | SeekLastEqual, {}, 2, false), 3);
    // The comparison form comes back as a local search gives it; the server is sent the text
    // as typed.
    QString form = "bruno";
    ASSERT_FALSE(BrowseTranslDelimKey(remote_, form));
    EXPECT_NE(form, "bruno");
    EXPECT_EQ(text, form);
    // The five fields, then the catalogue generation the session reads ("" at its first).
    ASSERT_EQ(request_.size(), 7);
    EXPECT_FALSE(request_[5].isValid());
    EXPECT_EQ(request_[6].toString(), "");
    EXPECT_EQ(request_[0].toString(), "DB");
    EXPECT_EQ(request_[1].toString(), "TITLES");
    EXPECT_EQ(request_[2].toString(), "bruno");
    EXPECT_EQ(request_[3].toInt(), SeekReturnKey | SeekLastEqual);
    EXPECT_EQ(request_[4].toInt(), 2);
    // The connection stays open after a search.
    EXPECT_TRUE(transport_->IsConnected());

    // The answer goes through the adjustment; Raw is not consulted.
    seekAnswer_ = -3;
    // Without SeekPrefix a negative answer means not found and gives 0, even with raw, where a
    // local search returns the negative number.
    EXPECT_EQ(seek("x", 0, 2), 0);
    EXPECT_EQ(seek("x", 0, 2, true), 0);
    EXPECT_EQ(seek("x", SeekPrefix, 2), 3);
    // Key 6 is not shown: mode 3 moves up to 9, mode 1 down to 4, and SeekNoAdjust leaves 6.
    seekAnswer_ = 6;
    EXPECT_EQ(seek("x", SeekPrefix, 3), 9);
    EXPECT_EQ(seek("x", SeekPrefix, 1), 4);
    EXPECT_EQ(seek("x", SeekPrefix | SeekNoAdjust, 1), 6);
    // A 0 means past the end for mode 3, so the last shown key is taken, and before the start for
    // mode 0, so the first is.
    seekAnswer_ = 0;
    EXPECT_EQ(seek("x", SeekPrefix, 3), 9);
    EXPECT_EQ(seek("x", SeekPrefix, 0), 1);
}

TEST_F(BrowseRemoteTest, AFailedExchangeFailsTheSearch) {
    failSeek_ = true;
    EXPECT_EQ(seek("x", 0, 2), KxRtxOle::Constants::ErrorValue);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("qlcModule.BrowseSeek"));
}

// An answer that names no key of the list (of 10) fails the search before any arithmetic on it.
TEST_F(BrowseRemoteTest, AnAnswerOutsideTheListFailsTheSearch) {
    // The values 11 and -11 lie just past the limits. The lowest qint32 has no positive
    // counterpart, so negating it would overflow.
    for (const qint32 answer :
         {std::numeric_limits<qint32>::min(), -11, 11, std::numeric_limits<qint32>::max()}) {
        SCOPED_TRACE(answer);
        seekAnswer_ = answer;
        for (const qint32 flags : {0, SeekPrefix}) {
            KxRtxOle::Utility::ErrorClear();
            EXPECT_EQ(seek("x", flags, 2), KxRtxOle::Constants::ErrorValue);
            EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrReplyDamaged);
            EXPECT_TRUE(
                KxRtxOle::Utility::LastErrorDescription().contains(QString::number(answer)));
        }
    }
    // The limit itself is accepted: -10 stands for key 10, which is not shown, and mode 2 moves
    // down to 9.
    seekAnswer_ = -10;
    EXPECT_EQ(seek("x", SeekPrefix, 2), 9);
}

TEST_F(BrowseRemoteTest, FilterFilesOfARemoteListAreFetchedFirst) {
    const QString own = setFile("tmp/#QTF1.TMP", 10, {1, 2});
    const QString remoteFile = "/remote/filters/TWO.SET";
    const QString copy = setFile("COPY.SET", 10, {2, 3, 9});
    QStringList fetched;
    // The callback may replace the name in place with that of a local copy; returning true reports
    // failure.
    context_.FilterDownLoad = [&](QString& file) {
        fetched.append(file);
        if (file != remoteFile)
            return true;
        file = copy;
        return false;
    };
    ASSERT_EQ(BrowseFilter(context_, remote_, own, 0), 0);
    EXPECT_TRUE(fetched.isEmpty());
    EXPECT_EQ(members(remote_.BloSet), (Numbers{1, 2}));

    ASSERT_EQ(BrowseFilter(context_, remote_, remoteFile, FilterWiden), 0);
    EXPECT_EQ(fetched, QStringList{remoteFile});
    EXPECT_EQ(members(remote_.BloSet), (Numbers{1, 2, 3, 9}));

    EXPECT_EQ(BrowseFilter(context_, remote_, "/remote/filters/OTHER.SET", 0), -1);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("qlcModule.BrowseFilter"));
    // A remote file also fails without a callback. Neither failure may change the set, hence the
    // last check.
    context_.FilterDownLoad = nullptr;
    EXPECT_EQ(BrowseFilter(context_, remote_, remoteFile, 0), -1);
    EXPECT_EQ(members(remote_.BloSet), (Numbers{1, 2, 3, 9}));
}

TEST_F(BrowseRemoteTest, ALocalListStaysLocalWhileTheCurrentDatabaseIsRemote) {
    addIndex("NAMES", "NAM", {{"ANNA", {1}}, {"BRUNO", {2}}, {"CARLO", {3}}});
    addBrowse("NAMES", "NAMES");
    qlcBrowse local;
    ASSERT_EQ(BrowseOpen(context_, "NAMES", 0, local, {}, "CAT"), 0);
    EXPECT_EQ(local.Keys, 3);
    EXPECT_GT(local.KeyAddress(2), 0);

    QString text = "BRUNO";
    // CAT is named because DB is the current database; the empty request_ proves that the server
    // was not asked.
    EXPECT_EQ(BrowseSeek(context_, local, text, 0, "CAT", 2), 2);
    EXPECT_TRUE(request_.isEmpty());

    // Its filter files are its own database's, loaded as they are.
    context_.FilterDownLoad = [](QString&) { return true; };
    // The callback refuses every file, so the filter can succeed only without relying on it.
    ASSERT_EQ(BrowseFilter(context_, local, setFile("AB.SET", 3, {1, 2}), 0), 0);
    EXPECT_EQ(local.Keys, 2);
}

}  // namespace
