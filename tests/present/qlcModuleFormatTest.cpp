/*
 * Checks how RecordFormatSet settles a record's format number for an output type and creates the
 * format's server object, and that RecordOpen hands the chosen number back. The fixture registers
 * a factory entry that counts its creations, installs the format set and adds a record named
 * RECORDS; the tests then edit that table's formats in place and make their calls. The calls
 * return false on success, and after a failure the tests read the error values left behind.
 */
#include "client/database/qlcModuleRecord.h"
#include "client/present/qlcModuleFormat.h"
#include "database/qlcRecordFixture.h"
#include "platform/components/Factory.h"

using KxRtxOle::Utility::LastErrorDescription;
using KxRtxOle::Utility::LastErrorNumber;
using KxRtxOle::Utility::LastErrorSource;
using qlcModule::RecordFormatSet;

namespace {

class qlcModuleFormatTest : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_FALSE(factory_.Register(QStringLiteral("KXFMT.Test"), [this] {
            ++created_;
            return std::make_unique<QObject>();
        }));
        qlcModule::InstallRecordFormatSet(context_, servers_, &factory_);
        record_ = &newRecord();
        record_->Name = QStringLiteral("RECORDS");
    }

    // Gives a reference into table_, so a test that sets Default, OutputType or ServerSpec changes
    // what the next RecordFormatSet call works with.
    KxRegSvr::Format& format(qint32 n) { return **table_->Formats.Item(n); }

    Components::Factory factory_;
    qlcModule::FormatServerList servers_;
    qint32 created_ = 0;
    qlcRecord* record_ = nullptr;
};

TEST_F(qlcModuleFormatTest, ChoosesTheFirstDefaultOfTheOutputType) {
    // Zero asks for the default format; the number found is written back here and into the record.
    qint32 recFormat = 0;
    ASSERT_FALSE(RecordFormatSet(context_, servers_, &factory_, *record_, recFormat, 1, {}));
    EXPECT_EQ(recFormat, 1);
    EXPECT_EQ(record_->Format, 1);

    format(1).Default = false;
    format(2).Default = true;
    // The mask is 1 | 4 = 5, so the request for 5 finds format 2, while the later request for type
    // 2 shares no bit with it (5 & 2 = 0) and ends in an error.
    format(2).OutputType = 1 | 4;
    recFormat = 0;
    ASSERT_FALSE(RecordFormatSet(context_, servers_, &factory_, *record_, recFormat, 5,
                                 QStringLiteral("CAT")));
    EXPECT_EQ(recFormat, 2);
    EXPECT_EQ(record_->Format, 2);
    EXPECT_EQ(servers_.Count(), 0);  // "THIS" is no object

    recFormat = 0;
    EXPECT_TRUE(RecordFormatSet(context_, servers_, &factory_, *record_, recFormat, 2, {}));
    EXPECT_EQ(LastErrorNumber(), 20024);
    EXPECT_EQ(LastErrorSource(), "qlcModule.RecordFormatSet:190");
    EXPECT_TRUE(
        LastErrorDescription().endsWith(QLatin1String("\r\nManca il formato predefinito.")));
    EXPECT_EQ(recFormat, 0);
}

TEST_F(qlcModuleFormatTest, CreatesEachServerOnceByItsProgId) {
    // The server is listed under the text before the comma, so STYLE=1 is no part of its key.
    format(2).ServerSpec = QStringLiteral("KXFMT.Test,STYLE=1;");
    for (qint32 i = 0; i < 2; ++i) {
        qint32 recFormat = 2;
        ASSERT_FALSE(RecordFormatSet(context_, servers_, &factory_, *record_, recFormat, 1, {}))
            << LastErrorDescription().toStdString();
    }
    // Two calls but one creation: the second call reuses the entry in servers_.
    EXPECT_EQ(created_, 1);
    EXPECT_TRUE(servers_.Exists(QStringLiteral("KXFMT.Test")));

    format(2).ServerSpec = QStringLiteral("KXFMT.Missing");
    qint32 recFormat = 2;
    EXPECT_TRUE(RecordFormatSet(context_, servers_, &factory_, *record_, recFormat, 1, {}));
    EXPECT_EQ(LastErrorNumber(), 429);
    EXPECT_EQ(LastErrorSource(), "qlcModule.RecordFormatSet:300");
    // The failed creation adds nothing; the one entry is still KXFMT.Test.
    EXPECT_EQ(servers_.Count(), 1);
}

TEST_F(qlcModuleFormatTest, UnknownTableOrFormatNumberFails) {
    const qint32 before = record_->Format;
    qint32 recFormat = 9;
    EXPECT_TRUE(RecordFormatSet(context_, servers_, &factory_, *record_, recFormat, 1, {}));
    EXPECT_EQ(LastErrorSource(), "qlcModule.RecordFormatSet:230");
    // The record set keeps a format its table has.
    EXPECT_EQ(record_->Format, before);

    record_->Name = QStringLiteral("NOSUCH");
    // Format 1 exists, so the failure now comes from the table name.
    recFormat = 1;
    EXPECT_TRUE(RecordFormatSet(context_, servers_, &factory_, *record_, recFormat, 1, {}));
    EXPECT_EQ(LastErrorSource(), "qlcModule.RecordFormatSet:70");
    // Table and database are both unknown here, and the database is the one reported.
    EXPECT_TRUE(RecordFormatSet(context_, servers_, &factory_, *record_, recFormat, 1,
                                QStringLiteral("NOSUCH")));
    EXPECT_EQ(LastErrorSource(), "qlcModule.RecordFormatSet:50");
    // An unknown database is the one error every catalogue reader gives for it.
    EXPECT_EQ(LastErrorNumber(), 20016);
}

TEST_F(qlcModuleFormatTest, RecordOpenWritesBackTheDefaultFormat) {
    format(1).Default = false;
    format(2).Default = true;
    std::shared_ptr<qlcRecord> record;
    qint32 recFormat = 0;
    ASSERT_FALSE(qlcModule::RecordOpen(context_, QStringLiteral("RECORDS"), 0, record,
                                       path(QStringLiteral("tid.qsf")), recFormat))
        << LastErrorDescription().toStdString();
    EXPECT_EQ(recFormat, 2);
    EXPECT_EQ(record->Format, 2);

    // The display field of a record read under that format: format 2 has no cook tag.
    QString db;
    ASSERT_FALSE(qlcModule::RecordLoad(*record, 0, 10, db));
    EXPECT_EQ(record->CookField, 0);
}

}  // namespace
