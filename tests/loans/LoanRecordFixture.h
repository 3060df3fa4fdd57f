/*
 * Builds catalogue records in memory for the loan tests, without a stored catalogue. A test joins
 * plain fields and Copy groups with `+` and hands them to `record`, which fills a record the
 * fixture owns. The session set up beforehand holds the definitions through which a record of the
 * old layout finds its fields, so SetUp has to run before `record`.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>
#include <utility>
#include <vector>

#include "client/database/qlcContext.h"
#include "client/database/qlcRecord.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

using Fields = std::vector<std::pair<qint32, QByteArray>>;

// Old-layout codes of the fixture's table, mapped to the copies' semantic codes.
inline constexpr qint32 kOldStart = 900, kOldLib = 901, kOldShelf = 902, kOldInv = 903,
                        kOldNote = 904, kOldValue1 = 905, kOldValue2 = 906;

// A copy group of the current layout: library, shelf mark, then per inventory its pairs.
inline Fields Copy(const QByteArray& library, const QByteArray& shelf,
                   const std::vector<std::pair<QByteArray, std::vector<QByteArray>>>& inventories) {
    Fields f{{191, "950  "}};
    // Null and empty differ here: a null library or shelf mark writes no field, an empty one
    // writes a field without text.
    if (!library.isNull())
        f.push_back({192, library});
    if (!shelf.isNull())
        f.push_back({193, shelf});
    for (const auto& [inventory, values] : inventories) {
        f.push_back({194, inventory});
        for (size_t p = 0; p < values.size(); ++p) {
            // A skipped value still counts for the numbering: {"b", null, "B2"} gives e5 and e7
            // and no e6.
            if (values[p].isNull())
                continue;
            f.push_back({197, "e" + QByteArray::number(5 + static_cast<int>(p))});
            // Code 196 holds the value both of a derived pair and of a subfield; the code just
            // before it, 197 or 195, tells which.
            f.push_back({196, values[p]});
        }
        // The subfields as read follow the derived fields.
        f.push_back({195, "e"});
        f.push_back({196, inventory});
    }
    return f;
}

// The left side is taken by value, so a shared constant can be extended without being changed.
inline Fields operator+(Fields a, const Fields& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A session with database "CAT" (current) whose table "RECORDS" maps the old layout's codes to
// the copies' semantic codes, and records built field by field in memory.
class LoanRecordFixture : public ::testing::Test {
protected:
    void SetUp() override {
        KxRtxOle::Utility::ErrorClear();
        auto db = std::make_shared<KxRegSvr::Database>();
        db->Name = QStringLiteral("CAT");
        db->Version = 800;
        auto index = std::make_shared<KxRegSvr::IndexDef>();
        index->Name = QStringLiteral("RECIDX");
        const std::pair<qint32, qint32> semantics[] = {
            {kOldStart, 20}, {kOldLib, 15},    {kOldShelf, 11},  {kOldInv, 13},
            {kOldNote, 23},  {kOldValue1, 22}, {kOldValue2, 26}, {1, 14}};
        for (const auto& [tag, semantic] : semantics) {
            auto field = std::make_shared<KxRegSvr::FieldDef>();
            field->Tag = tag;
            field->Semantic = semantic;
            ASSERT_FALSE(index->Fields.Add(field, QString::number(tag)));
        }
        ASSERT_FALSE(db->Indexes.Add(index, index->Name));
        auto table = std::make_shared<KxRegSvr::TableDef>();
        // The lookup goes in two steps: the table "RECORDS" names the index "RECIDX", and that
        // holds the fields with their semantic codes.
        table->Table = index->Name;
        ASSERT_FALSE(db->Tables.Add(table, QStringLiteral("RECORDS")));
        ASSERT_FALSE(registry_.Databases().Add(db, db->Name));
        ASSERT_FALSE(registry_.SelectDatabase(db->Name));
        context_.Registry = &registry_;
    }

    // Adds a library to the session. A failing ASSERT leaves only this helper, and the test goes
    // on.
    void library(const char* code, qint32 flags) {
        auto def = std::make_shared<KxRegSvr::LibraryDef>();
        def->Code = QLatin1String(code);
        def->Flags = flags;
        ASSERT_FALSE(registry_.Libraries().Add(def, def->Code));
    }

    // The default version gives the current layout; 256 gives the old one. The reference stays
    // good when more records are made, because the vector holds pointers and not the records
    // themselves.
    qlcRecord& record(const Fields& fields, qint16 version = 300) {
        records_.push_back(std::make_unique<qlcRecord>(context_));
        qlcRecord& r = *records_.back();
        r.Name = QStringLiteral("RECORDS");
        r.Version = version;
        // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
        EXPECT_FALSE(r.SetFieldsCount(static_cast<qint32>(fields.size())));
        qint32 i = 0;
        for (const auto& [code, value] : fields) {
            // Positions count from 1, so the step comes before the fill.
            ++i;
            EXPECT_FALSE(r.FieldFill(i, code, value, i));
        }
        return r;
    }

    KxRegSvr::Registry registry_;
    qlcContext context_;
    // Declared after the context and the registry, so the records are destroyed before what they
    // were built on.
    std::vector<std::unique_ptr<qlcRecord>> records_;
};
