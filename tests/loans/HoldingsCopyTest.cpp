// A copy held in a 995 field, as the catalogue builder lays it out, through the copies table and
// the loan request's summary.
#include <gtest/gtest.h>

#include "LoanRecordFixture.h"
#include "client/loans/qlcModuleBookInfo.h"
#include "client/loans/qlcModuleLoanFields.h"
#include "client/marclayout/FieldLayout.h"

namespace {

using HoldingsCopyTest = LoanRecordFixture;

// A serial with one copy in a 995: library, shelf mark, barcode and a note for the reader.
MkCatalog::MarcRecord HandWrittenSerial() {
    MkCatalog::MarcRecord marc;
    marc.Leader = "00000nas  2200000   4500";
    marc.Fields.push_back({"001", {}, "IT\\DEM\\0000995", {}});
    marc.Fields.push_back({"200", "1 ", {}, {{"a", "Paragone"}}});
    marc.Fields.push_back({"995",
                           "  ",
                           {},
                           {{"b", "BULET"},
                            {"c", "SCD"},
                            {"k", "840 BAL"},
                            {"f", "1234567890"},
                            {"u", "Consultation sur place"}}});
    return marc;
}

}  // namespace

// The barcode is the copy's inventory number; it is not the copy's note as well.
TEST_F(HoldingsCopyTest, TheBarcodeIsTheInventoryNotTheNote) {
    const FieldArray array = MkCatalog::BuildFieldArray(HandWrittenSerial());
    Fields fields;
    for (size_t i = 1; i < array.size(); ++i)
        fields.push_back({array[i].Tag, array[i].Value});
    qlcRecord& serial = record(fields);

    QString table;
    QString shelves;
    QString inventories;
    QString libraries;
    ASSERT_FALSE(qlcModule::LoanFieldsCollect(serial, table, 0, shelves, inventories, libraries, {},
                                              0, QStringLiteral("S")));
    EXPECT_EQ(table, QStringLiteral("BULET\t840 BAL\t1234567890\t\t\t\t\t\r\n"));

    QString summary;
    ASSERT_FALSE(qlcModule::BookLoadInfo(serial, summary, {}, 1, false))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_TRUE(summary.endsWith(
        QStringLiteral("#BIB#BULET#COLL#840 BAL#INV#1234567890#NOTE##DISP##CONSERV##BAR#")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("#NAT#S#"))) << summary.toStdString();
}
