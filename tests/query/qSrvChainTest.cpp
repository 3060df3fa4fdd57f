/*
 * Exercises two searches of the query server over the fixture's small table. FuzzyQuery runs an
 * expression line by line and counts, for each record, how many lines hit it. Chain starts from
 * the hits of a query, or from a saved set file, and adds linked records until a pass finds
 * nothing new. Results come back through the arguments and, unless the call is told not to,
 * through the server's own record set, so the tests compare both. The links are written in SetUp,
 * before a test asks for the server.
 */
#include <QFile>

#include "client/database/qlcRecord.h"
#include "platform/session/Registry.h"
#include "qSrvFixture.h"

namespace {

using Numbers = std::vector<qint32>;

class qSrvFuzzyTest : public QsrvFixture {
protected:
    // Each value becomes its own OR line, so the order of the values is the order in which the
    // hits are counted; the tie tests depend on that.
    static QString lines(std::initializer_list<const char*> values) {
        QStringList out;
        for (const char* value : values)
            out << line("OR", "NAMES", "=", value);
        return out.join("\r\n");
    }
    QByteArray result_;
    // Starts at -1, which no test expects back, so an expected 0 shows that the call assigned it.
    qint32 top_ = -1;
};

TEST_F(qSrvFuzzyTest, CountsTheLinesThatHitEachRecord) {
    qSrv& srv = server();
    // CARLA {4,5}, CARLO {5,6}, CARL* {4,5,6}, DARIO {7}, ZENO nothing.
    const qint32 n = srv.FuzzyQuery("RECORDS", lines({"CARLA", "CARLO", "CARL*", "ZENO", "DARIO"}),
                                    result_, &top_);
    // The return value counts distinct records, not hits: the five lines make 2 + 2 + 3 + 0 + 1 =
    // 8 hits on 4 records.
    ASSERT_EQ(n, 4) << errorText();
    // The bytes are indexed by record number, which starts at 1, so byte 0 is extra.
    ASSERT_EQ(result_.size(), kRecords + 1);
    EXPECT_EQ(result_.at(4), 2);
    EXPECT_EQ(result_.at(5), 3);
    EXPECT_EQ(result_.at(6), 2);
    EXPECT_EQ(result_.at(7), 1);
    EXPECT_EQ(result_.at(1), 0);
    EXPECT_EQ(top_, 5);
    // Both the record numbers and the record set hold every record that a line hit.
    EXPECT_EQ(members(srv.Filter()), (Numbers{4, 5, 6, 7}));
    EXPECT_EQ(srv.RecordCount(), 4);
    EXPECT_EQ(members(srv.CurrentRecord().BloSet), (Numbers{4, 5, 6, 7}));
    EXPECT_EQ(srv.AbsolutePosition(), 4);
    EXPECT_EQ(currentIdentifier(), identifier(4));
    // The move methods return true on failure, hence EXPECT_FALSE for a move that works.
    EXPECT_FALSE(srv.MoveLast());
    EXPECT_EQ(srv.AbsolutePosition(), 7);
}

TEST_F(qSrvFuzzyTest, TiesGoToTheRecordThatReachedTheCountFirst) {
    qSrv& srv = server();
    // Counts for records 4 and 5 after each line: 1 and 1, 1 and 2, 2 and 3, 3 and 4. Record 6 is
    // hit by CARLO and CARL*, which makes three records.
    ASSERT_EQ(srv.FuzzyQuery({}, lines({"CARLA", "CARLO", "CARLA", "CARL*"}), result_, &top_), 3);
    EXPECT_EQ(result_.at(4), 3);
    EXPECT_EQ(result_.at(5), 4);
    EXPECT_EQ(top_, 5);

    ASSERT_EQ(srv.FuzzyQuery({}, lines({"CARLA", "CARLO", "CARLA", "CARLO"}), result_, &top_), 3);
    EXPECT_EQ(result_.at(4), 2);
    EXPECT_EQ(result_.at(5), 4);
    EXPECT_EQ(result_.at(6), 2);
    EXPECT_EQ(top_, 5);

    // Records 4 and 5 stand level at 3 after the three CARLA lines; CARLO then lifts 5 alone to 4,
    // so the lead has to pass from 4 to 5.
    ASSERT_EQ(srv.FuzzyQuery({}, lines({"CARLA", "CARLA", "CARLA", "CARLO"}), result_, &top_), 3);
    EXPECT_EQ(result_.at(4), 3);
    EXPECT_EQ(result_.at(5), 4);
    EXPECT_EQ(top_, 4 + 1);
    // Here 4 and 5 both end at 3, reached on the same line. Record 4 is counted first within that
    // line and keeps the lead.
    ASSERT_EQ(srv.FuzzyQuery({}, lines({"CARLA", "CARLA", "CARL*", "DARIO"}), result_, &top_), 4);
    EXPECT_EQ(result_.at(4), 3);
    EXPECT_EQ(result_.at(5), 3);
    EXPECT_EQ(top_, 4);
}

TEST_F(qSrvFuzzyTest, ACountStopsAt255) {
    qSrv& srv = server();
    QStringList many;
    for (qint32 n = 0; n < 300; ++n)
        many << line("OR", "NAMES", "=", "DARIO");
    ASSERT_EQ(srv.FuzzyQuery({}, many.join("\r\n"), result_, &top_, {}, qSrv::QREF_DONTCREATEBLOOM),
              1);
    // A count is one byte: 300 hits would wrap to 44 if it did not stop. The cast is needed
    // because a signed char would read 255 as -1.
    EXPECT_EQ(static_cast<quint8>(result_.at(7)), 255);
    EXPECT_EQ(top_, 7);
}

TEST_F(qSrvFuzzyTest, AnEmptyExpressionWithoutRecordSetRunsNothing) {
    qSrv& srv = server();
    result_ = "kept";
    EXPECT_EQ(srv.FuzzyQuery("RECORDS", {}, result_, &top_, {}, qSrv::QREF_DONTCREATEBLOOM), 0);
    // The buffer is left as the caller had it, while the top record is still reset to 0.
    EXPECT_EQ(result_, "kept");
    EXPECT_EQ(top_, 0);
}

TEST_F(qSrvFuzzyTest, DontCreateBloomWritesNoFileAndOpensNoRecordSet) {
    qSrv& srv = server();
    ASSERT_EQ(srv.FuzzyQuery("RECORDS", lines({"ANNA", "BRUNO"}), result_, &top_, {},
                             qSrv::QREF_DONTCREATEBLOOM),
              3);
    // The record numbers are available from Filter even though no record set was opened for them.
    EXPECT_EQ(members(srv.Filter()), (Numbers{1, 2, 3}));
    EXPECT_EQ(srv.CurrentRecord().DbiHndl, 0);
    EXPECT_TRUE(QDir(context_.Catalog.TempDir).entryList(QDir::Files).isEmpty());
}

TEST_F(qSrvFuzzyTest, AFailingLineFailsTheCall) {
    qSrv& srv = server();
    result_ = "kept";
    // The second line lacks its second tab. The call as a whole returns -1, but the ANNA line has
    // already been counted, so top_ holds record 1.
    EXPECT_EQ(srv.FuzzyQuery("RECORDS", lines({"ANNA"}) + "\r\nOR\tNAMES", result_, &top_), -1);
    EXPECT_EQ(lastNumber(), 20018);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("QRove.qSrv.FuzzyQuery"))
        << errorText();
    EXPECT_EQ(top_, 1);
}

// Records 1 and 7 are hit by the query "ANNA"/"DARIO"; the links between them:
// 1 -461-> 7, 7 -463-> 8, 8 -461-> 10, 10 -463-> 1 (back to the start: a cycle),
// 2 -464-> 11 (not followed), 3 -461-> an identifier that no record has.
class qSrvChainTest : public QsrvFixture {
protected:
    void SetUp() override {
        QsrvFixture::SetUp();
        // Record 8 also has a 200 link to 12, placed before its 461 link. The expected sets hold
        // 10 but not 12, so the walk must skip the 200 link and go on to the next.
        writeRecords({{1, {{"461", 7}}},
                      {7, {{"463", 8}}},
                      {8, {{"200", 12}, {"461", 10}}},
                      {10, {{"463", 1}}},
                      {2, {{"464", 11}}},
                      {3, {{"461", 0}}}});
    }
    static QString hitsOneAndSeven() {
        return line("OR", "NAMES", "=", "ANNA") + "\r\n" + line("AND", "NAMES", "<", "B") + "\r\n" +
               line("OR", "NAMES", "=", "DARIO");
    }
    Numbers saved(const QString& file) {
        KxRtxOle::Bloom set;
        // EXPECT is used because ASSERT macros need a function returning void; a failed load still
        // goes on to return the members.
        EXPECT_FALSE(set.LoadFile(file)) << file.toStdString();
        return members(set);
    }
};

TEST_F(qSrvChainTest, FollowsLinksPassAfterPassAndStopsAtTheCycle) {
    qSrv& srv = server();
    const QString expr =
        line("OR", "NAMES", "=", "ANNA") + "\r\n" + line("OR", "NAMES", "=", "DARIO");
    QString file;
    qint32 flags = 0;
    ASSERT_FALSE(srv.Chain("RECORDS", expr, file, "IDS", {}, &flags)) << errorText();
    EXPECT_EQ(flags, qSrv::QREF_PRESERVEBLOOM);
    // 1, 2 and 7 were hit; 7 is also linked from 1 and its own link to 8 still counts.
    EXPECT_EQ(saved(file), (Numbers{1, 2, 7, 8, 10}));
    EXPECT_EQ(members(srv.Filter()), (Numbers{1, 2, 7, 8, 10}));
    EXPECT_EQ(members(srv.CurrentRecord().BloSet), (Numbers{1, 2, 7, 8, 10}));
    EXPECT_EQ(srv.AbsolutePosition(), 1);
    EXPECT_EQ(currentIdentifier(), identifier(1));
    // The working files are gone.
    const QStringList left = QDir(context_.Catalog.TempDir).entryList(QDir::Files);
    // The file name was passed in empty, so the call made the file in the temp folder itself; it
    // must be the one file remaining.
    EXPECT_EQ(left, QStringList{QFileInfo(file).fileName()});
}

TEST_F(qSrvChainTest, ARecordThatThePassItselfLinkedToIsExaminedToo) {
    // These records replace the ones from SetUp: 8 has no link now, so the result stops at 8 and
    // lacks 10.
    writeRecords({{1, {{"461", 7}}}, {7, {{"463", 8}}}});
    qSrv& srv = server();
    QString file;
    const QString expr =
        line("OR", "NAMES", "=", "DARIO") + "\r\n" + line("OR", "NAMES", "=", "ANNA");
    ASSERT_FALSE(srv.Chain({}, expr, file, "IDS")) << errorText();
    EXPECT_EQ(saved(file), (Numbers{1, 2, 7, 8}));
}

TEST_F(qSrvChainTest, WithoutATableOnlyTheSetFileChanges) {
    qSrv& srv = server();
    // Gives the server a record set of its own, {8,9} standing on 8, to show below that Chain
    // without a table leaves it alone.
    ASSERT_EQ(srv.Query("RECORDS", line("OR", "NAMES", "=", "DAVIDE")), 2);
    KxRtxOle::Bloom start(kRecords);
    ASSERT_FALSE(start.SetMember(8, true));
    QString file = path("filters/start.qsf");
    ASSERT_FALSE(start.SaveFile(file));
    ASSERT_FALSE(srv.Chain({}, {}, file, "IDS")) << errorText();
    // The walk starts from the file's single member: 8 leads to 10, 10 to 1, 1 to 7, and 7 back to
    // 8. The result is written over the start file.
    EXPECT_EQ(saved(file), (Numbers{1, 7, 8, 10}));
    EXPECT_EQ(members(srv.Filter()), (Numbers{8, 9}));
    EXPECT_EQ(srv.AbsolutePosition(), 8);
}

TEST_F(qSrvChainTest, AQueryWithoutHitsSucceedsWithItsEmptySetFile) {
    qSrv& srv = server();
    QString file;
    ASSERT_FALSE(srv.Chain("RECORDS", line("OR", "NAMES", "=", "ZENO"), file, "IDS"));
    EXPECT_TRUE(saved(file).empty());
}

TEST_F(qSrvChainTest, ASetFileOutsideTheProgramsFoldersIsRefused) {
    qSrv& srv = server();
    KxRtxOle::Bloom start(kRecords);
    ASSERT_FALSE(start.SetMember(1, true));
    // A valid set, but directly under the fixture's root and not in the filters folder that the
    // previous start file used. The refusal must come before anything is written, so the file
    // still holds {1}.
    QString file = path("start.qsf");
    ASSERT_FALSE(start.SaveFile(file));
    EXPECT_TRUE(srv.Chain("RECORDS", {}, file, "IDS"));
    EXPECT_EQ(lastSource(), "qSrv.Chain");
    EXPECT_EQ(saved(file), (Numbers{1}));
}

TEST_F(qSrvChainTest, AnUnknownIdentifierIndexFails) {
    qSrv& srv = server();
    QString file;
    EXPECT_TRUE(srv.Chain("RECORDS", line("OR", "NAMES", "=", "ANNA"), file, "NOSUCH"));
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("qSrv.Chain")) << errorText();
}

TEST_F(qSrvChainTest, ANamedDatabaseIsUsedForTheWholeWalk) {
    addDatabase("OTHER");
    addDatabase("EMPTY", false);
    // EMPTY is made current while the call names OTHER, so a step that fell back on the current
    // database would show up. The call must also leave the current database as it was.
    ASSERT_FALSE(registry_.SelectDatabase("EMPTY"));
    qSrv& srv = server();
    QString file;
    ASSERT_FALSE(srv.Chain("RECORDS", line("OR", "NAMES", "=", "DARIO"), file, "IDS", "OTHER"))
        << errorText();
    EXPECT_EQ(saved(file), (Numbers{1, 7, 8, 10}));
    EXPECT_EQ(srv.CurrentRecord().DatabaseName(), "OTHER");
    EXPECT_EQ(registry_.CurrentDatabaseName(), "EMPTY");
}

}  // namespace
