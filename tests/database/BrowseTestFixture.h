/*
 * Builds a small session around files on disk, so that browse code can run against real indexes.
 * SetUp makes the database definition, selects it and points the context at the registry and the
 * temp folder; the helpers then write index files and add the matching definitions. An index has
 * to be added before a browse over it is opened, and definitions added later are seen through the
 * same registry. The registry, writer and set calls return true on failure, hence the many
 * ASSERT_FALSE checks.
 */
#pragma once

#include <QDir>
#include <initializer_list>
#include <memory>
#include <vector>

#include "CatalogFixture.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/FilterDef.h"
#include "platform/session/IndexDef.h"
#include "platform/session/Registry.h"

// A session with one database "CAT" in a temporary folder, built index by index: each test
// writes the indexes and defines the browses and filters it needs. Temporary files go to the
// folder "tmp" inside it.
class BrowseTestFixture : public CatalogFixture {
protected:
    void SetUp() override {
        // The base comes first: it checks the temporary folder that the paths below are built from
        // and clears the pending error.
        CatalogFixture::SetUp();
        database_ = std::make_shared<KxRegSvr::Database>();
        database_->Name = "CAT";
        // An empty name gives the folder without a closing slash, so one is added here.
        database_->Folder = path({}) + "/";
        database_->FilePrefix = "CAT";
        ASSERT_FALSE(registry_.Databases().Add(database_, "CAT"));
        ASSERT_FALSE(registry_.SelectDatabase("CAT"));
        ASSERT_TRUE(QDir(path({})).mkpath("tmp"));
        // A plain pointer to a member of this fixture: the context is valid only as long as the
        // fixture object.
        context_.Registry = &registry_;
        context_.TempDir = path("tmp");
    }

    // A short form for keys that only list records; keys that refer to other keys need the
    // writer's own type.
    struct Key {
        QByteArray text;
        std::vector<qint32> records;
    };

    // Writes index `code` with the keys in the order given and defines it as index `name`.
    void addIndex(const QString& name, const QString& code,
                  const std::vector<CatalogWriter::IndexKey>& keys, qint16 sortFlags = 0,
                  qint32 style = 1, qint32 flags = 0) {
        // The file name starts with the database's FilePrefix, so code "SUB" gives "CAT_I.SUB";
        // change one and the other must follow. A failed ASSERT leaves only this helper, not the
        // test that called it.
        ASSERT_FALSE(CatalogWriter::WriteIndex(path("CAT_I." + code), keys, 800, sortFlags));
        auto index = std::make_shared<KxRegSvr::IndexDef>();
        index->Name = name;
        index->Code = code;
        index->Style = style;
        index->Flags = flags;
        ASSERT_FALSE(database_->Indexes.Add(index, name));
    }
    void addIndex(const QString& name, const QString& code, std::initializer_list<Key> keys,
                  qint16 sortFlags = 0) {
        std::vector<CatalogWriter::IndexKey> stored;
        for (const Key& key : keys)
            stored.push_back(CatalogWriter::IndexKey::WithRecords(key.text, key.records));
        addIndex(name, code, stored, sortFlags);
    }

    // Defines browse `name` over index `indexName`, pointing into the browse `actionArg`.
    std::shared_ptr<KxRegSvr::BrowseDef> addBrowse(const QString& name, const QString& indexName,
                                                   const QString& actionArg = {},
                                                   std::initializer_list<QString> filters = {}) {
        auto browse = std::make_shared<KxRegSvr::BrowseDef>();
        browse->Name = name;
        browse->IndexName = indexName;
        browse->Action = 0;
        browse->ActionArg = actionArg;
        for (const QString& filter : filters) {
            auto item = std::make_shared<KxRegSvr::FilterDef>();
            item->Name = filter;
            // ASSERT works only in functions that return nothing, so this helper and setFile use
            // EXPECT and carry on after a failure.
            EXPECT_FALSE(browse->Filters.Add(item));
        }
        EXPECT_FALSE(database_->Browses.Add(browse, name));
        return browse;
    }

    void addFilter(const QString& name, const QString& expression, qint32 flags) {
        auto filter = std::make_shared<KxRegSvr::FilterDef>();
        filter->Name = name;
        // The entries made by addBrowse carry just a name; the expression and flags are stored
        // here, in the database's own filters.
        filter->Expression = expression;
        filter->Flags = flags;
        ASSERT_FALSE(database_->Filters.Add(filter, name));
    }

    // A set file of `size` numbers holding `members`.
    QString setFile(const QString& name, qint32 size, std::initializer_list<qint32> members) {
        KxRtxOle::Bloom set;
        EXPECT_FALSE(set.Dimension(size));
        for (const qint32 n : members)
            EXPECT_FALSE(set.SetMember(n, true));
        const QString file = path(name);
        EXPECT_FALSE(set.SaveFile(file));
        return file;
    }

    static std::vector<qint32> members(const KxRtxOle::Bloom& set) {
        std::vector<qint32> out;
        // The walk starts after 0 and ends when no higher member is left, so the numbers come out
        // in ascending order and 0 is never reported.
        for (qint32 n = set.NextMember(0); n > 0; n = set.NextMember(n))
            out.push_back(n);
        return out;
    }
    static std::vector<qint32> members(const QString& file) {
        KxRtxOle::Bloom set;
        // A file that cannot be loaded gives {-1}, which differs from the empty vector of a loaded
        // but empty set.
        if (set.LoadFile(file))
            return {-1};
        return members(set);
    }

    // The files left in the temp folder.
    QStringList tempFiles() const { return QDir(path("tmp")).entryList(QDir::Files); }

    KxRegSvr::Registry registry_;
    std::shared_ptr<KxRegSvr::Database> database_;
    qlcContext context_;
};
