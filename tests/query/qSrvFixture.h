#pragma once

#include <QDir>
#include <QFileInfo>
#include <map>
#include <memory>

#include "QueryFixture.h"
#include "client/database/qlcRecord.h"
#include "client/query/qSrv.h"
#include "platform/session/Format.h"
#include "platform/session/TableDef.h"

// The query fixture's database "CAT" with real records: record n (1..kRecords) has the
// identifier "ID" and n in five digits (code 1), a title (code 200) and the links that a test
// gives it (a 143 group with the link's tag in 144 and the target's identifier in 147). Index
// NAMES holds the keys of the step executor's tests, IDS the identifiers. A query server works
// with the fixture's context and a filters folder "filters".
class QsrvFixture : public QueryFixture {
protected:
    struct Link {
        QByteArray tag;
        qint32 target = 0;  // record number; 0: an identifier that no record has
    };
    using Links = std::map<qint32, std::vector<Link>>;

    void SetUp() override {
        QueryFixture::SetUp();
        ASSERT_TRUE(QDir(dir_.path()).mkpath("filters"));
        database_->Version = 800;
        auto table = std::make_shared<KxRegSvr::TableDef>();
        table->Table = "RECORDS";
        auto format = std::make_shared<KxRegSvr::Format>();
        format->Number = 1;
        format->Default = true;
        ASSERT_FALSE(table->Formats.Add(format, "1"));
        ASSERT_FALSE(database_->Tables.Add(table, "RECORDS"));
        context_.Catalog.RecordFormatSet = firstFormat;
        addIndex("NAMES", "NAM",
                 {{"ANNA", {1, 2}},
                  {"BRUNO", {3}},
                  {"CARLA", {4, 5}},
                  {"CARLO", {5, 6}},
                  {"DARIO", {7}},
                  {"DAVIDE", {8, 9}}});
        std::vector<CatalogWriter::IndexKey> ids;
        for (qint32 n = 1; n <= kRecords; ++n)
            ids.push_back(CatalogWriter::IndexKey::WithRecords(identifier(n), {n}));
        addIndex("IDS", "IDS", ids);
        writeRecords({});
    }

public:
    // Record presentation's stand-in: the format asked for, else format 1.
    static bool firstFormat(const qlcContext&, qlcRecord& record, qint32& format, qint32,
                            const QString&) {
        if (format == 0)
            format = 1;
        record.Format = format;
        return false;
    }

protected:
    static QByteArray identifier(qint32 n) {
        return "ID" + QByteArray::number(n).rightJustified(5, '0');
    }

    void writeRecords(const Links& links) {
        std::vector<FieldArray> records;
        for (qint32 n = 1; n <= kRecords; ++n) {
            FieldArray fields(1);
            fields.push_back({1, identifier(n)});
            fields.push_back({200, "Title " + QByteArray::number(n)});
            if (const auto found = links.find(n); found != links.end()) {
                for (const Link& link : found->second) {
                    fields.push_back({143, {}});
                    fields.push_back({144, link.tag});
                    fields.push_back({146, "Linked title"});
                    fields.push_back(
                        {147, link.target > 0 ? identifier(link.target) : QByteArray("IDMISSING")});
                }
            }
            records.push_back(fields);
        }
        ASSERT_FALSE(CatalogWriter::WriteRecords(path("CATREC"), records,
                                                 RecordLayout{800, false, false, 0}));
    }

    // A second database over the same files.
    void addDatabase(const QString& name, bool withIndexes = true) {
        auto other = std::make_shared<KxRegSvr::Database>();
        other->Name = name;
        other->Folder = database_->Folder;
        other->FilePrefix = database_->FilePrefix;
        other->Version = 800;
        if (withIndexes) {
            other->Indexes = database_->Indexes;
            other->Browses = database_->Browses;
            other->Tables = database_->Tables;
        }
        ASSERT_FALSE(registry_.Databases().Add(other, name));
    }

    qSrv& server() {
        if (!server_)
            server_ = std::make_unique<qSrv>(context_, path("filters"));
        return *server_;
    }

    QString lastSource() const {
        QVariant source;
        server_->LastError(nullptr, &source);
        return source.toString();
    }
    qint32 lastNumber() const {
        QVariant number;
        server_->LastError(&number);
        return number.toInt();
    }

    // The identifier of the server's current record.
    QByteArray currentIdentifier() {
        qlcRecord& record = server().CurrentRecord();
        for (qint32 i = 1; i <= record.FieldsCount(); ++i) {
            if (record.Fields()[size_t(i)].Tag == 1)
                return record.Fields()[size_t(i)].Value;
        }
        return {};
    }

    static QString line(const char* conj, const char* index, const char* cmp, const char* value) {
        return QString::fromLatin1(conj) + '\t' + QString::fromLatin1(index) + '\t' +
               QString::fromLatin1(cmp) + '\t' + QString::fromLatin1(value);
    }

    std::unique_ptr<qSrv> server_;
};
