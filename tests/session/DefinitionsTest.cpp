/*
 * Checks the definitions a session works with: sort tables, fields, fonts, buttons, translations,
 * loan rules, image lists, passwords and names by language. Some tests write a JSON configuration
 * into a temporary folder, log on with LogonFile and look at what the Registry loaded; others fill
 * a definition by hand and call its method directly. LogonFile, Add and Password::Hash return true
 * on failure, so success is asserted with ASSERT_FALSE, while questions such as Exists and Verify
 * return true for yes. Results often come back through reference arguments, which are given a
 * wrong value first so that a call that leaves them alone is noticed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "SessionFixture.h"
#include "TestMemory.h"
#include "platform/rtx/SortTable.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Password.h"
#include "platform/session/Registry.h"

using KxRegSvr::Registry;

TEST(DefinitionsTest, LoadSortTablesFollowsTheIndexList) {
    QTemporaryDir dir;
    Registry registry;
    ASSERT_FALSE(registry.LogonFile(SessionFixture::write(dir, SessionFixture::minimal()),
                                    QStringLiteral("reader"), QStringLiteral("secret")));
    KxRegSvr::Database& db = *registry.CurrentDatabase();
    // The result of Item is dereferenced without a check, so the fixture's minimal configuration
    // must keep an index TITLES. The reference leads into the loaded database: what is added to
    // titles.Sort below is seen by the next load.
    KxRegSvr::IndexDef& titles = **db.Indexes.Item(QStringLiteral("TITLES"));
    qint32 keys = 10;
    KxRegSvr::SortTables tables;
    ASSERT_EQ(registry.LoadSortTables(db, titles, keys, 0, &tables), 0);
    // Items are counted from 1, so Item(1) is the one table loaded. Applying it raises the case
    // and drops the accent.
    ASSERT_EQ(tables.Count(), 1);
    QString text = QStringLiteral("Città");
    (*tables.Item(1))->Apply(text);
    EXPECT_EQ(text, QStringLiteral("CITTA"));
    EXPECT_EQ(keys, 10);

    // A reference to a sort table that does not exist, added after the good one. The load must
    // then return -1 instead of 0 and leave an error pending.
    auto ref = std::make_shared<KxRegSvr::RefItem>();
    ref->Text = QStringLiteral("GONE");
    ASSERT_FALSE(titles.Sort.Add(ref));
    // Clears what earlier calls may have left, so that the number read below can only come from
    // this load.
    KxRtxOle::Utility::ErrorClear();
    EXPECT_EQ(registry.LoadSortTables(db, titles, keys, 0, &tables), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20016);
    EXPECT_EQ(tables.Count(), 1);
}

TEST(DefinitionsTest, TableFieldsAreTheIndexFields) {
    QTemporaryDir dir;
    Registry registry;
    ASSERT_FALSE(registry.LogonFile(SessionFixture::write(dir, SessionFixture::minimal()),
                                    QStringLiteral("reader"), QStringLiteral("secret")));
    const KxRegSvr::Database& db = *registry.CurrentDatabase();
    const auto& table = **db.Tables.Item(QStringLiteral("RECORDS"));
    // A missing field must end the test here, before the next line dereferences it. The key is the
    // text "200", not a position.
    ASSERT_TRUE(table.Fields.Exists(QStringLiteral("200")));
    EXPECT_EQ((*table.Fields.Item(QStringLiteral("200")))->Semantic, 18);
    EXPECT_EQ((*table.Formats.Item(QStringLiteral("1")))->Number, 1);
    const auto& browse = **db.Browses.Item(QStringLiteral("titles"));
    EXPECT_EQ(browse.Table(), QStringLiteral("TITLES"));
    EXPECT_EQ(browse.LinkType(), 4);
    EXPECT_EQ(browse.LinkedTable(), QStringLiteral("RECORDS"));
}

// With no fields the tag is 0. A field in the language asked for wins, and one without a language
// stands in for the languages that have none: EN gives 901 although 900 was added later, and IT
// gives 900 although 901 comes first. Neither the first nor the last field wins by its place.
TEST(DefinitionsTest, FormatCookTagPicksTheLanguage) {
    Registry registry;
    KxRegSvr::FormatFields tags;
    EXPECT_EQ(registry.FormatCookTag(tags, QStringLiteral("IT")), 0);
    auto add = [&](qint32 tag, const QString& language) {
        auto field = std::make_shared<KxRegSvr::FormatField>();
        field->Tag = tag;
        field->Language = language;
        (void)tags.Add(field);
    };
    add(901, QStringLiteral("EN"));
    add(900, QString());
    EXPECT_EQ(registry.FormatCookTag(tags, QStringLiteral("EN")), 901);
    EXPECT_EQ(registry.FormatCookTag(tags, QStringLiteral("IT")), 900);
}

TEST(DefinitionsTest, ApplyFontPicksByLanguage) {
    Registry registry;
    KxRegSvr::FontList fonts;
    qint32 index = -1;
    // With no fonts there is nothing to apply, so the target may be null. That is no error, and
    // the index goes from -1 to 0, meaning none chosen.
    EXPECT_FALSE(registry.ApplyFont(fonts, QStringLiteral("IT"), nullptr, index));
    EXPECT_EQ(index, 0);
    for (const char* language : {"EN", "IT"}) {
        auto font = std::make_shared<KxRegSvr::FontDef>();
        font->Name = QStringLiteral("Font ") + QLatin1String(language);
        font->Size = 12;
        font->Language = QLatin1String(language);
        (void)fonts.Add(font);
    }
    KxRegSvr::FontDef target;
    target.Size = 9;
    // The index counts from 1: EN is 1 and IT is 2. The name and size of the font chosen are
    // written over the target's own, 9 becoming 12.
    EXPECT_FALSE(registry.ApplyFont(fonts, QStringLiteral("IT"), &target, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(target.Name, QStringLiteral("Font IT"));
    EXPECT_EQ(target.Size, 12);
}

TEST(DefinitionsTest, ButtonCopyToCopiesEverySetting) {
    KxRegSvr::ButtonDef a;
    a.Key = QStringLiteral("K");
    a.Code = QStringLiteral("OPEN");
    a.Argument = QStringLiteral("arg");
    a.Enabled = false;
    a.Style = 1;
    // Captions are kept by language, so the copy must bring the IT entry along with the plain
    // fields.
    a.Captions.Set(QStringLiteral("IT"), QStringLiteral("Apri"));
    KxRegSvr::ButtonDef b;
    a.CopyTo(b);
    EXPECT_EQ(b.Code, QStringLiteral("OPEN"));
    EXPECT_EQ(b.Argument, QStringLiteral("arg"));
    EXPECT_FALSE(b.Enabled);
    EXPECT_EQ(b.Style, 1);
    EXPECT_EQ(b.Captions.Text(QStringLiteral("IT"), QStringLiteral("IT")), QStringLiteral("Apri"));
}

// Words are looked up without regard to case, the keys being in capitals. An empty replacement
// drops the word together with the spaces around it, so "Il  nome" becomes "nome". "colour" takes
// the table's spelling, COLOR, while words not in the table keep their own case.
TEST(DefinitionsTest, TranslationDropsAndReplacesWords) {
    Registry registry;
    KxRegSvr::TranslationTable table;
    table.Words.insert(QStringLiteral("IL"), QString());
    table.Words.insert(QStringLiteral("COLOUR"), QStringLiteral("COLOR"));
    QString text = QStringLiteral("Il  nome del colour");
    EXPECT_FALSE(registry.ApplyTranslation(table, text));
    EXPECT_EQ(text, QStringLiteral("nome del COLOR"));
}

TEST(DefinitionsTest, LoanTableEnabledByNature) {
    KxRegSvr::TableDef table;
    QString message;
    // With no natures listed, every nature may be lent. Once the list has one, a nature must be in
    // it, compared without case or outer spaces, so " m " matches M. S does not, and the refusal
    // text comes back in message.
    EXPECT_EQ(table.LoanTableEnabled(QStringLiteral("m"), {}, QStringLiteral("IT"), message), true);
    table.LoanNatures = {QStringLiteral("M")};
    table.LoanRefusal.Set(QStringLiteral("IT"), QStringLiteral("Non prestabile"));
    EXPECT_EQ(table.LoanTableEnabled(QStringLiteral(" m "), {}, QStringLiteral("IT"), message),
              true);
    EXPECT_EQ(table.LoanTableEnabled(QStringLiteral("S"), {}, QStringLiteral("IT"), message),
              false);
    EXPECT_EQ(message, QStringLiteral("Non prestabile"));
}

TEST(DefinitionsTest, ImageListBuildPagesAFolder) {
    QTemporaryDir dir;
    const QString images = dir.filePath(QStringLiteral("images"));
    QDir().mkpath(images + QStringLiteral("/rec1"));
    // The files stay empty, as the list goes by name and not by content. c.txt is no image, which
    // leaves four. Their order takes numbers as numbers: a.png, b.jpg, img2.jpg, img10.jpg.
    for (const char* name : {"b.jpg", "a.png", "c.txt", "img10.jpg", "img2.jpg"}) {
        QFile f(images + QStringLiteral("/rec1/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    KxRegSvr::TableDef table;
    table.ImageFolder = images + QLatin1Char('/');
    QString output;
    // The first name wanted, counted from 1: a page of 2 from here holds b.jpg and img2.jpg, while
    // total still counts the whole list.
    qint32 first = 2;
    qint32 total = 0;
    bool error = true;
    table.ImageListBuild(QStringLiteral("rec1"), output, true, 2, first, total, 0, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(total, 4);
    // Each name ends with a NUL, the last one too, so counting NULs counts names.
    const QChar nul(0);
    EXPECT_EQ(output, QStringLiteral("rec1/b.jpg") + nul + QStringLiteral("rec1/img2.jpg") + nul);

    first = 1;
    // Without paging the page size of 0 does not mean an empty page: all four names come.
    table.ImageListBuild(QStringLiteral("rec1"), output, false, 0, first, total, 0, error);
    EXPECT_EQ(output.count(nul), 4);

    // The largest page a caller can ask for is the rest of the list, at no cost of its size.
    first = 2;
    // Made just before the call, so that the growth is that of this call. First plus page size is
    // 2147483649, beyond a qint32, and still the three remaining names must come. Room reserved
    // for the whole page would go far over the limit of 1 MiB. Where the peak cannot be measured,
    // only the names are checked.
    const TestMemory::PeakGrowth growth;
    table.ImageListBuild(QStringLiteral("rec1"), output, true, 2147483647, first, total, 0, error);
    if (growth.Available()) {
        EXPECT_LT(growth.Bytes(), 1 << 20);
    }
    EXPECT_FALSE(error);
    EXPECT_EQ(output, QStringLiteral("rec1/b.jpg") + nul + QStringLiteral("rec1/img2.jpg") + nul +
                          QStringLiteral("rec1/img10.jpg") + nul);

    // A value that leads out of the image folder is an error, not an empty list.
    table.ImageListBuild(QStringLiteral("../.."), output, true, 2, first, total, 0, error);
    EXPECT_TRUE(error);
}

// The names a record gives, by the list file the program wrote from its fields or by the value
// of the image expression: only images inside the image folder, links resolved, are listed.
TEST(DefinitionsTest, ImageListBuildKeepsRecordNamesInTheFolder) {
    QTemporaryDir dir;
    const QString images = dir.filePath(QStringLiteral("images"));
    ASSERT_TRUE(QDir().mkpath(images + QStringLiteral("/rec1")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("outside"))));
    for (const QString& path :
         {images + QStringLiteral("/rec1/in.jpg"), dir.filePath(QStringLiteral("outside/x.jpg"))}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Both links lie inside the image folder and lead out of it. Their paths look harmless as
    // text, so only resolving them tells that out/x.jpg and rec1/link.jpg are to be left out.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), images + "/out"));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("outside/x.jpg")), images + "/rec1/link.jpg"));
    const QChar nul(0);
    // A listed name comes out relative to the image folder and with forward slashes, even if it
    // was given as a full path or with backslashes. new.jpg does not exist and is listed all the
    // same. A NUL inside a name must bar it, since NUL ends a name in the output: "s", NUL,
    // "../outside/x.jpg" would read as two names, the second one outside.
    const struct {
        QString name;
        QString listed;  // "": not listed
    } cases[] = {
        {QStringLiteral("rec1/in.jpg"), QStringLiteral("rec1/in.jpg")},
        {QStringLiteral("rec1\\in.jpg"), QStringLiteral("rec1/in.jpg")},
        {images + QStringLiteral("/rec1/in.jpg"), QStringLiteral("rec1/in.jpg")},
        {QStringLiteral("new.jpg"), QStringLiteral("new.jpg")},
        {QStringLiteral("rec1/in.txt"), {}},
        {QStringLiteral("../outside/x.jpg"), {}},
        {QStringLiteral("rec1/../../outside/x.jpg"), {}},
        {QStringLiteral("..\\outside\\x.jpg"), {}},
        {dir.filePath(QStringLiteral("outside/x.jpg")), {}},
        {QStringLiteral("out/x.jpg"), {}},
        {QStringLiteral("rec1/link.jpg"), {}},
        {QStringLiteral("s") + nul + QStringLiteral("../outside/x.jpg"), {}},
        {QStringLiteral("rec1/in.jpg") + nul + QStringLiteral(".jpg"), {}},
        {QStringLiteral("rec1/in\x01.jpg"), {}},
    };
    const QString listFile = dir.filePath(QStringLiteral("list.lst"));
    for (const auto& c : cases) {
        const QString expected = c.listed.isEmpty() ? QString() : c.listed + nul;
        KxRegSvr::TableDef table;
        table.ImageFolder = images + QLatin1Char('/');
        {
            QFile list(listFile);
            ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
            list.write(c.name.toUtf8() + "\r\n");
        }
        table.ImageListFile = QLatin1Char('!') + listFile;
        // Must be replaced even when nothing is listed. A name from the list file that is refused
        // is left out without an error, so output is then empty and error false.
        QString output = QStringLiteral("old");
        qint32 first = 1;
        qint32 total = -1;
        bool error = true;
        // The value is empty, so the names come from the list file.
        table.ImageListBuild({}, output, false, 0, first, total, 0, error);
        EXPECT_FALSE(error) << c.name.toStdString();
        EXPECT_EQ(output, expected) << "list: " << c.name.toStdString();

        // As a value, among other names.
        table.ImageListBuild(c.name + QStringLiteral(";rec1/in.jpg"), output, false, 0, first,
                             total, 0, error);
        // A value may also be refused as a whole. Then the list is not compared, but the two
        // checks after this block hold either way.
        if (!error) {
            EXPECT_EQ(output, expected + QStringLiteral("rec1/in.jpg") + nul)
                << "value: " << c.name.toStdString();
        }
        EXPECT_FALSE(output.contains(QLatin1String("outside"))) << c.name.toStdString();
        EXPECT_FALSE(output.contains(QLatin1String(".."))) << c.name.toStdString();
    }
    // A folder named by a value lists only what lies inside: a link out of it is left.
    KxRegSvr::TableDef table;
    table.ImageFolder = images + QLatin1Char('/');
    QString output;
    qint32 first = 1;
    qint32 total = 0;
    bool error = true;
    // The image folder itself is not accepted as a record's folder, though it does not lie
    // outside.
    table.ImageListBuild(QStringLiteral("."), output, false, 0, first, total, 0, error);
    EXPECT_TRUE(error);
    table.ImageListBuild(QStringLiteral("rec1"), output, false, 0, first, total, 0, error);
    EXPECT_FALSE(error);
    // link.jpg lies in rec1 as well but leads outside, so it is missing without making the call
    // fail.
    EXPECT_EQ(output, QStringLiteral("rec1/in.jpg") + nul);
    // A folder that is itself a link out, or a path that climbs out, fails as a whole, unlike a
    // single link within a good folder.
    for (const QString& value : {QStringLiteral("out"), QStringLiteral("../outside")}) {
        table.ImageListBuild(value, output, false, 0, first, total, 0, error);
        EXPECT_TRUE(error) << value.toStdString();
    }
}

TEST(DefinitionsTest, PasswordHashAndVerify) {
    QString hash;
    ASSERT_FALSE(KxRegSvr::Password::Hash(QStringLiteral("città"), hash));
    EXPECT_TRUE(KxRegSvr::Password::IsHash(hash));
    // The prefix carries the cost of new hashes: 19456 KiB of memory, 2 passes, 1 lane. Changing
    // these in Hash means changing them here; hashes already stored keep verifying by the numbers
    // they carry.
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$")))
        << hash.toStdString();
    EXPECT_TRUE(KxRegSvr::Password::Verify(hash, QStringLiteral("città")));
    // The accent counts: passwords are not folded as sort keys are.
    EXPECT_FALSE(KxRegSvr::Password::Verify(hash, QStringLiteral("citta")));
    EXPECT_FALSE(KxRegSvr::Password::Verify(QString(), QString()));
    // What is no hash verifies nothing, not even text equal to the password, so a password stored
    // in plain text does not work.
    EXPECT_FALSE(KxRegSvr::Password::Verify(QStringLiteral("città"), QStringLiteral("città")));
    // A hash with other limits verifies with its own, as the older configurations' do.
    const QString older = QStringLiteral(
        "$argon2id$v=19$m=65536,t=2,p=1$YnfHAedKYPibDesBYsiKnQ$"
        "qABWT4I3yG+MLvzqJVSGd3G6C8keE0fnUnAL350sXUY");
    EXPECT_TRUE(KxRegSvr::Password::Verify(older, QStringLiteral("lettore")));
    EXPECT_FALSE(KxRegSvr::Password::Verify(older, QStringLiteral("Lettore")));
    KxRegSvr::ClientConfig config;
    // A config on which nothing was set must refuse, instead of taking an empty entry for a match.
    EXPECT_FALSE(config.CheckExitPassword(QString()));
}

// A catalogue's title may come by language; one text stands for every language, and no title
// at all leaves the database's name.
TEST(DefinitionsTest, DatabaseTitleByLanguage) {
    struct Case {
        QJsonValue title;
        // What Title holds after the logon, and what Titles gives when asked for EN. With both
        // languages there, Title takes the Italian text. With no title, the name DB goes into
        // Title alone, so asking Titles for EN gives an empty text.
        QString first, english;
    };
    const QJsonObject byLanguage{{QStringLiteral("EN"), QStringLiteral("Town catalogue")},
                                 {QStringLiteral("IT"), QStringLiteral("Catalogo civico")}};
    for (const Case& c :
         {Case{byLanguage, QStringLiteral("Catalogo civico"), QStringLiteral("Town catalogue")},
          Case{QStringLiteral("Civico"), QStringLiteral("Civico"), QStringLiteral("Civico")},
          Case{QJsonValue(), QStringLiteral("DB"), QString()}}) {
        QJsonObject root = SessionFixture::minimal();
        // toArray and toObject return copies, so the changed database must be put back into the
        // array and the array into root, or the file would be written with the old title.
        QJsonArray databases = root.value(QStringLiteral("Databases")).toArray();
        QJsonObject db = databases.at(0).toObject();
        // The null value stands for a title that is absent: the key is taken out, not written as a
        // JSON null.
        if (c.title.isNull())
            db.remove(QStringLiteral("Title"));
        else
            db.insert(QStringLiteral("Title"), c.title);
        databases[0] = db;
        root.insert(QStringLiteral("Databases"), databases);
        // A folder and a registry for each case, so that nothing loaded for one title is still
        // there for the next.
        QTemporaryDir dir;
        Registry registry;
        ASSERT_FALSE(registry.LogonFile(SessionFixture::write(dir, root), QStringLiteral("reader"),
                                        QStringLiteral("secret")));
        const KxRegSvr::Database& loaded = *registry.CurrentDatabase();
        EXPECT_EQ(loaded.Title, c.first);
        EXPECT_EQ(registry.LocalizedText(loaded.Titles, QStringLiteral("EN")), c.english);
    }
}

// A library's name may come by language too; one text stands for every language, and no name
// leaves the library's code.
TEST(DefinitionsTest, LibraryNameByLanguage) {
    struct Case {
        QJsonValue name;
        // As with the database's title: the code CIV goes into Name alone when there is no name,
        // and asking Names for EN then gives an empty text.
        QString first, english;
    };
    const QJsonObject byLanguage{{QStringLiteral("EN"), QStringLiteral("Town library")},
                                 {QStringLiteral("IT"), QStringLiteral("Biblioteca civica")}};
    for (const Case& c :
         {Case{byLanguage, QStringLiteral("Biblioteca civica"), QStringLiteral("Town library")},
          Case{QStringLiteral("Civica"), QStringLiteral("Civica"), QStringLiteral("Civica")},
          Case{QJsonValue(), QStringLiteral("CIV"), QString()}}) {
        QJsonObject root = SessionFixture::minimal();
        QJsonObject library{{QStringLiteral("Code"), QStringLiteral("CIV")}};
        if (!c.name.isNull())
            library.insert(QStringLiteral("Name"), c.name);
        // Puts this one library in place of any list the fixture may have.
        root.insert(QStringLiteral("Libraries"), QJsonArray{library});
        QTemporaryDir dir;
        Registry registry;
        ASSERT_FALSE(registry.LogonFile(SessionFixture::write(dir, root), QStringLiteral("reader"),
                                        QStringLiteral("secret")));
        // Ends the test if the library was not loaded, before the next line dereferences it. It is
        // found by its code, which is the same in the three cases.
        ASSERT_TRUE(registry.Libraries().Exists(QStringLiteral("CIV")));
        const KxRegSvr::LibraryDef& loaded = **registry.Libraries().Item(QStringLiteral("CIV"));
        EXPECT_EQ(loaded.Name, c.first);
        EXPECT_EQ(registry.LocalizedText(loaded.Names, QStringLiteral("EN")), c.english);
    }
}
