#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "client/database/CatalogFile.h"
#include "client/database/CatalogWriter.h"
#include "client/query/QueryArgRecord.h"
#include "client/query/QueryContext.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Database.h"
#include "platform/session/IndexDef.h"
#include "platform/session/Registry.h"

// Readable values in the tests' messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline std::string errorText() {
    return KxRtxOle::Utility::LastErrorText().toStdString();
}

inline std::vector<qint32> members(const KxRtxOle::Bloom& set) {
    std::vector<qint32> out;
    for (qint32 n = set.NextMember(0); n > 0; n = set.NextMember(n))
        out.push_back(n);
    return out;
}

// A progress dialog that records what the search did with it and presses its button at the
// poll given.
class FakeProgressDialog final : public QueryProgressDialog {
public:
    struct Log {
        qint32 Shows = 0;
        qint32 Polls = 0;
        qint32 Closes = 0;
        qint32 CancelAtPoll = 0;  // 0 = never
        QString Message, Title, Buttons, AviFile;
        qint32 Style = -1, Options = -1;
        std::function<void()> OnPoll;
    };

    explicit FakeProgressDialog(Log& log) : log_(log) {}

    bool Show() override {
        ++log_.Shows;
        log_.Message = Message;
        log_.Title = Title;
        log_.Buttons = Buttons;
        log_.AviFile = AviFile;
        log_.Style = Style;
        log_.Options = Options;
        return false;
    }
    bool Cancelled() override {
        ++log_.Polls;
        if (log_.OnPoll)
            log_.OnPoll();
        return log_.CancelAtPoll != 0 && log_.Polls >= log_.CancelAtPoll;
    }
    void Close() override { ++log_.Closes; }

private:
    Log& log_;
};

// A session with one local database "CAT" in a temporary folder: a record table "RECORDS" of
// kRecords records (only its address file, which sets the record count) and the indexes each
// test writes, each with a browse definition of the same name. Temporary files go to "tmp".
class QueryFixture : public ::testing::Test {
public:
    static constexpr qint32 kRecords = 20;

protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Err::Clear();
        KxRtxOle::Utility::ErrorClear();
        database_ = std::make_shared<KxRegSvr::Database>();
        database_->Name = "CAT";
        database_->Folder = dir_.path() + "/";
        database_->FilePrefix = "CAT";
        ASSERT_FALSE(registry_.Databases().Add(database_, "CAT"));
        ASSERT_FALSE(registry_.SelectDatabase("CAT"));
        ASSERT_TRUE(QDir(dir_.path()).mkpath("tmp"));
        auto table = std::make_shared<KxRegSvr::IndexDef>();
        table->Name = "RECORDS";
        table->Code = "REC";
        table->Style = 2;
        ASSERT_FALSE(database_->Indexes.Add(table, "RECORDS"));
        setRecordCount(kRecords);

        context_.Catalog.Registry = &registry_;
        context_.Catalog.TempDir = dir_.filePath("tmp");
        context_.CancelPollMs = 0;
        context_.DebugFlag = true;
        context_.DebugLogWrite = [this](const QString& line) { debug_.append(line); };
    }
    void TearDown() override { CatalogFile::SetMapping(true); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // The address file of the record table: record n's address at byte 4n.
    void setRecordCount(qint32 records) {
        QFile dbi(path("CATREC.DBI"));
        ASSERT_TRUE(dbi.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(dbi.write(QByteArray(4 * (records + 1), '\0')), 4 * (records + 1));
    }

    struct Key {
        QByteArray text;
        std::vector<qint32> records;
    };

    // Writes index `code` with the keys in the order given, defines it and a browse `name` over
    // it: a record-level one (`action` 4, into RECORDS) or one linking to browse `actionArg`.
    void addIndex(const QString& name, const QString& code,
                  const std::vector<CatalogWriter::IndexKey>& keys, qint16 sortFlags = 0,
                  qint32 action = 4, const QString& actionArg = "RECORDS") {
        ASSERT_FALSE(CatalogWriter::WriteIndex(path("CAT_I." + code), keys, 800, sortFlags));
        auto index = std::make_shared<KxRegSvr::IndexDef>();
        index->Name = name;
        index->Code = code;
        ASSERT_FALSE(database_->Indexes.Add(index, name));
        auto browse = std::make_shared<KxRegSvr::BrowseDef>();
        browse->Name = name;
        browse->IndexName = name;
        browse->Action = action;
        browse->ActionArg = actionArg;
        ASSERT_FALSE(database_->Browses.Add(browse, name));
    }
    void addIndex(const QString& name, const QString& code, std::initializer_list<Key> keys,
                  qint16 sortFlags = 0, qint32 action = 4, const QString& actionArg = "RECORDS") {
        std::vector<CatalogWriter::IndexKey> stored;
        for (const Key& key : keys)
            stored.push_back(CatalogWriter::IndexKey::WithRecords(key.text, key.records));
        addIndex(name, code, stored, sortFlags, action, actionArg);
    }

    static QueryArgRecord row(qint32 conj, qint32 cmp, const QString& value, const QString& index,
                              qint32 trunc = 0, qint16 chained = 0) {
        QueryArgRecord r;
        r.Conj = conj;
        r.Cmp = cmp;
        r.Value = value;
        r.Indexes = index;
        r.Trunc = trunc;
        r.Chained = chained;
        return r;
    }
    static QueryArgs rows(std::initializer_list<QueryArgRecord> list) {
        QueryArgs out(1);
        out.insert(out.end(), list);
        return out;
    }

    // Shows the fake dialog for every search.
    void useDialog() {
        context_.NewProgressDialog = [this] {
            return std::make_unique<FakeProgressDialog>(dialog_);
        };
        context_.FrameEnable = [this](bool enabled) { frame_.push_back(enabled); };
    }

    QTemporaryDir dir_;
    KxRegSvr::Registry registry_;
    std::shared_ptr<KxRegSvr::Database> database_;
    QueryContext context_;
    QStringList debug_;
    FakeProgressDialog::Log dialog_;
    std::vector<bool> frame_;
};
