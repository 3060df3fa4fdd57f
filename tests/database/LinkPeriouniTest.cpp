/*
 * Builds a catalogue from a UNIMARC file and reads its records back through the qlcModule getters,
 * so the building and reading sides are checked against each other. The build has to finish first:
 * its layout settings are copied into database_ and its table name into the record before
 * OpenFiles. The loop asserts on each record and gathers totals, which are judged once it ends.
 * Calls wrapped in ASSERT_FALSE return true on failure.
 */
#include <QFileInfo>

#include "TestData.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleUnimarc.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/IndexDef.h"
#include "qlcRecordFixture.h"
#include "tools/mkcatalog/CatalogBuilder.h"

namespace {

// Every record of a real UNIMARC file, built into a catalogue, read through the UNIMARC getters.
class LinkPeriouniTest : public RecordFixture {};

TEST_F(LinkPeriouniTest, EveryRecordGoesThroughTheGetters) {
    const QString input = TestData::Path(QStringLiteral("unimarc/periouni.mrc"));
    if (!QFileInfo::exists(input))
        GTEST_SKIP() << TestData::SkipText();

    MkCatalog::BuildOptions options;
    options.OutputFolder = path(QStringLiteral("built"));
    options.FilePrefix = QStringLiteral("CAT");
    options.TableCode = QStringLiteral("REC");
    MkCatalog::CatalogBuilder builder(options);
    ASSERT_FALSE(builder.Begin());
    ASSERT_FALSE(builder.AddFile(input));
    ASSERT_FALSE(builder.Finish());
    const qint64 records = builder.Summary().Written;
    ASSERT_GT(records, 0);

    database_->Folder = options.OutputFolder + QStringLiteral("/");
    database_->Version = options.Layout.Version;
    database_->RecordsCompressed = options.Layout.Compressed;
    database_->RecordsTransformed = options.Layout.Transformed;
    auto index = std::make_shared<KxRegSvr::IndexDef>();
    index->Name = QStringLiteral("IDENTIFIERS");
    index->Code = QStringLiteral("IDN");
    ASSERT_FALSE(database_->Indexes.Add(index, index->Name));
    auto browse = std::make_shared<KxRegSvr::BrowseDef>();
    browse->Name = QStringLiteral("IDS");
    browse->IndexName = index->Name;
    ASSERT_FALSE(database_->Browses.Add(browse, browse->Name));
    // Answers for the name 464 only, giving the browse registered above; other names get no value.
    context_.Patch = [](const QString& name) -> std::optional<QString> {
        return name == "464" ? std::optional<QString>(QStringLiteral("IDS")) : std::nullopt;
    };

    qlcRecord& r = newRecord();
    r.Name = QStringLiteral("RECORDS");
    r.Format = 1;
    r.TableName = builder.TableName();
    ASSERT_FALSE(r.OpenFiles());

    qint32 responsibilities = 0, titles = 0, links = 0;
    QMap<QByteArray, qint32> levels;
    for (qint32 n = 1; n <= records; ++n) {
        ASSERT_FALSE(r.Read(n, 0)) << n;
        ASSERT_GT(r.Version, 256) << n;
        QByteArray value;
        const qint32 resp = qlcModule::RecordRespLoad(
            r, value, nullptr, nullptr, nullptr, std::nullopt, std::nullopt, qlcModule::FieldRaw);
        ASSERT_GE(resp, 0) << n;
        // The comparison adds 1 or 0, so a record without a responsibility passes and is simply
        // not counted.
        responsibilities += resp > 0 && !value.isEmpty();
        for (qint32 tag : {200, 205, 206, 207, 208, 210, 211, 215, 225, 230}) {
            for (const char letter : {'a', 'e', 'f'}) {
                // Fresh variables for each call, so nothing a call may store in them reaches the
                // next tag or letter.
                qint32 t = tag;
                quint8 subfield = static_cast<quint8>(letter);
                qint32 format = 0;
                ASSERT_EQ(qlcModule::RecordIsbdFieldLoad(r, value, t, subfield, 1, format), 0)
                    << n << " " << tag;
                titles += tag == 200 && letter == 'a' && !value.isEmpty();
            }
        }
        for (qint32 p = 1; p <= r.FieldsCount(); ++p) {
            if (r.FieldTag(p) != 144)
                continue;
            QByteArray id;
            ASSERT_GE(qlcModule::LinkBid(r, p, id), 0) << n;
            // An empty id is accepted as long as the result is not negative; only filled ones are
            // counted.
            links += !id.isEmpty();
        }
        QByteArray level, nature;
        // Code 4 fills level and code 3 fills nature; RecordGetHierLevel then takes both, and
        // level is tallied after that call.
        qint32 code = 4;
        ASSERT_GE(qlcModule::RecordFieldLoad(r, level, nullptr, &code, nullptr, std::nullopt,
                                             std::nullopt, qlcModule::FieldRaw),
                  0);
        code = 3;
        ASSERT_GE(qlcModule::RecordFieldLoad(r, nature, nullptr, &code, nullptr, std::nullopt,
                                             std::nullopt, qlcModule::FieldRaw),
                  0);
        ASSERT_FALSE(qlcModule::RecordGetHierLevel(r, {}, level, nature))
            << n << " " << KxRtxOle::Utility::LastErrorText().toStdString();
        ++levels[level];
    }
    // Getters that returned nothing but empty values would satisfy the checks in the loop; these
    // totals catch that.
    EXPECT_GT(responsibilities, 0);
    EXPECT_GT(titles, 0);
    for (auto it = levels.cbegin(); it != levels.cend(); ++it)
        EXPECT_TRUE(it.key() == "0" || it.key() == "1" || it.key() == "2" || it.key().isEmpty())
            << it.key().toStdString();
    RecordProperty("records", static_cast<int>(records));
    // The number of links is reported but not asserted, so a file without links still passes.
    RecordProperty("links", links);
}

}  // namespace
