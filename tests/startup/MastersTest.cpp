/*
 * Checks how a browse definition's toolbar is rebuilt from the master it names under TOOLBAR. Most
 * tests fill a BrowseDefs collection with small definitions, resolve one by its position, and
 * compare the commands as "CODE:argument" texts, where the argument tells which definition a
 * command came from. The last test runs the whole walk over a session read from a registry file.
 * Resolving changes the collection in place, so the order of the calls affects the result.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include "StartupFixture.h"
#include "client/startup/qlcModuleMasters.h"
#include "platform/rtx/UtilityErrors.h"

namespace Utility = KxRtxOle::Utility;
using KxRegSvr::BrowseDef;
using KxRegSvr::BrowseDefs;
using KxRegSvr::ButtonDef;

namespace {

// Makes a new object for each call, so that no two definitions in a test share a button from the
// start.
std::shared_ptr<ButtonDef> Command(const QString& code, const QString& argument) {
    auto b = std::make_shared<ButtonDef>();
    b->Code = code;
    b->Argument = argument;
    return b;
}

// A browse with commands "CODE:argument" and an optional TOOLBAR master.
void AddBrowse(BrowseDefs& browses, const QString& name, const QStringList& commands,
               const QString& master = {}, qint32 toolAlign = 0) {
    // "A:own" becomes the code A with the argument own. The second section runs to the end of the
    // text, so further colons would stay in the argument. An empty master name adds no reference
    // at all.
    auto d = std::make_shared<BrowseDef>();
    d->Name = name;
    d->ToolAlign = toolAlign;
    for (const QString& c : commands)
        (void)d->Buttons.Add(Command(c.section(u':', 0, 0), c.section(u':', 1)));
    if (!master.isEmpty()) {
        auto ref = std::make_shared<KxRegSvr::RefItem>();
        ref->Text = master;
        (void)d->Masters.Add(ref, QStringLiteral("TOOLBAR"));
    }
    (void)browses.Add(d, name);
}

// Keeps the toolbar's order, so that the comparisons check the sequence as well as the content.
QStringList Commands(const BrowseDefs& browses, const QString& name) {
    QStringList out;
    for (const auto& b : (*browses.Item(name))->Buttons)
        out.append(b->Code + u':' + b->Argument);
    return out;
}

}  // namespace

// The master gives the set and the order of the codes, C then A. LIST has its own A, which
// replaces the master's; its B is not in the master and is dropped.
TEST(MastersTest, OwnCommandsOverrideTheMastersAndOthersGo) {
    BrowseDefs browses;
    AddBrowse(browses, QStringLiteral("MASTER"),
              {QStringLiteral("C:master"), QStringLiteral("A:master")}, {}, 2);
    AddBrowse(browses, QStringLiteral("LIST"), {QStringLiteral("A:own"), QStringLiteral("B:own")},
              QStringLiteral("MASTER"));
    // Positions start at 1, so 2 is LIST. The call returns true on failure.
    ASSERT_FALSE(qlcModule::ResolveMasterToolbar(browses, 2));
    EXPECT_EQ(Commands(browses, QStringLiteral("LIST")),
              (QStringList{QStringLiteral("C:master"), QStringLiteral("A:own")}));
    // The alignment comes from the master too: LIST was added with 0.
    EXPECT_EQ((*browses.Item(QStringLiteral("LIST")))->ToolAlign, 2);
    // The copies are the definition's own: changing one leaves the master alone.
    (*browses.Item(QStringLiteral("LIST")))->Buttons.Item(1)->get()->Argument = QStringLiteral("x");
    EXPECT_EQ(Commands(browses, QStringLiteral("MASTER")),
              (QStringList{QStringLiteral("C:master"), QStringLiteral("A:master")}));
}

// The repeated code A must survive here, which shows that the toolbar is not rebuilt when there is
// no master. With one, the next test expects the repetition to go.
TEST(MastersTest, WithoutAToolbarMasterNothingChanges) {
    BrowseDefs browses;
    AddBrowse(browses, QStringLiteral("LIST"), {QStringLiteral("A:own"), QStringLiteral("A:twice")},
              {}, 3);
    ASSERT_FALSE(qlcModule::ResolveMasterToolbar(browses, 1));
    EXPECT_EQ(Commands(browses, QStringLiteral("LIST")),
              (QStringList{QStringLiteral("A:own"), QStringLiteral("A:twice")}));
    EXPECT_EQ((*browses.Item(1))->ToolAlign, 3);
}

// Both own commands match the master's A, and the first of them takes its place.
TEST(MastersTest, TheFirstOfARepeatedCodeCounts) {
    BrowseDefs browses;
    AddBrowse(browses, QStringLiteral("MASTER"), {QStringLiteral("A:master")});
    AddBrowse(browses, QStringLiteral("LIST"),
              {QStringLiteral("A:first"), QStringLiteral("A:second")}, QStringLiteral("MASTER"));
    ASSERT_FALSE(qlcModule::ResolveMasterToolbar(browses, 2));
    EXPECT_EQ(Commands(browses, QStringLiteral("LIST")), QStringList{QStringLiteral("A:first")});
}

// An empty master is still a master: LIST loses A because the master does not have it, and takes
// the alignment 1.
TEST(MastersTest, AnEmptyMasterLeavesAnEmptyToolbarWithItsAlignment) {
    BrowseDefs browses;
    AddBrowse(browses, QStringLiteral("MASTER"), {}, {}, 1);
    AddBrowse(browses, QStringLiteral("LIST"), {QStringLiteral("A:own")}, QStringLiteral("MASTER"));
    ASSERT_FALSE(qlcModule::ResolveMasterToolbar(browses, 2));
    EXPECT_TRUE(Commands(browses, QStringLiteral("LIST")).isEmpty());
    EXPECT_EQ((*browses.Item(2))->ToolAlign, 1);
}

TEST(MastersTest, AMissingMasterFailsWithTheToolbarCleared) {
    BrowseDefs browses;
    AddBrowse(browses, QStringLiteral("LIST"), {QStringLiteral("A:own")},
              QStringLiteral("NOWHERE"));
    // Clears what an earlier test may have left, so that the error read below belongs to this
    // call.
    Utility::ErrorClear();
    EXPECT_TRUE(qlcModule::ResolveMasterToolbar(browses, 1));
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("qlcModule.ResolveMasterToolbar"));
    EXPECT_TRUE(Utility::LastErrorDescription().contains(QStringLiteral("NOWHERE")));
    // The old commands are not put back after the failure, so a caller must not expect the toolbar
    // it had before.
    EXPECT_TRUE(Commands(browses, QStringLiteral("LIST")).isEmpty());
}

// Source and target are the same toolbar here, so clearing it before its commands have been read
// would leave nothing to copy.
TEST(MastersTest, ADefinitionThatIsItsOwnMasterKeepsItsCommands) {
    BrowseDefs browses;
    AddBrowse(browses, QStringLiteral("LIST"), {QStringLiteral("A:own"), QStringLiteral("B:own")},
              QStringLiteral("LIST"));
    ASSERT_FALSE(qlcModule::ResolveMasterToolbar(browses, 1));
    EXPECT_EQ(Commands(browses, QStringLiteral("LIST")),
              (QStringList{QStringLiteral("A:own"), QStringLiteral("B:own")}));
}

TEST(MastersTest, MastersResolveInCollectionOrder) {
    // FIRST takes MIDDLE's toolbar before MIDDLE has taken LAST's; LATER after.
    BrowseDefs browses;
    AddBrowse(browses, QStringLiteral("FIRST"), {}, QStringLiteral("MIDDLE"));
    AddBrowse(browses, QStringLiteral("MIDDLE"), {QStringLiteral("M:middle")},
              QStringLiteral("LAST"));
    AddBrowse(browses, QStringLiteral("LAST"), {QStringLiteral("L:last")});
    AddBrowse(browses, QStringLiteral("LATER"), {}, QStringLiteral("MIDDLE"));
    // Position 1 copies M from MIDDLE, position 2 then replaces MIDDLE's M by LAST's L, and
    // position 4 copies that L. Walking in another order would give FIRST or LATER a different
    // command.
    for (qint32 i = 1; i <= browses.Count(); ++i)
        ASSERT_FALSE(qlcModule::ResolveMasterToolbar(browses, i));
    EXPECT_EQ(Commands(browses, QStringLiteral("FIRST")), QStringList{QStringLiteral("M:middle")});
    EXPECT_EQ(Commands(browses, QStringLiteral("LATER")), QStringList{QStringLiteral("L:last")});
}

TEST(MastersTest, ResolveMastersWalksBrowsesAndTablesOfTheSession) {
    QJsonObject root = SessionFixture::minimal();
    // Qt's JSON accessors return copies, so the changed objects have to be put back into their
    // parents, up to root, before the environment is built.
    QJsonObject db = root[QStringLiteral("Databases")].toArray()[0].toObject();
    db[QStringLiteral("Buttons")] =
        QJsonArray{QJsonObject{{QStringLiteral("Key"), QStringLiteral("A")}},
                   QJsonObject{{QStringLiteral("Key"), QStringLiteral("B")}},
                   QJsonObject{{QStringLiteral("Key"), QStringLiteral("C")}}};
    QJsonArray browses = db[QStringLiteral("Browses")].toArray();
    QJsonObject titles = browses[0].toObject();
    // Here a browse lists its buttons by key; the definitions themselves are those put into the
    // database above.
    titles[QStringLiteral("Buttons")] = QJsonArray{QStringLiteral("C"), QStringLiteral("A")};
    // Starts as a copy of the first browse, so that just the name, the buttons and the master
    // differ.
    QJsonObject second = titles;
    second[QStringLiteral("Name")] = QStringLiteral("SECOND");
    second[QStringLiteral("Buttons")] = QJsonArray{QStringLiteral("A"), QStringLiteral("B")};
    second[QStringLiteral("Masters")] =
        QJsonObject{{QStringLiteral("TOOLBAR"), QStringLiteral("TITLES")}};
    db[QStringLiteral("Browses")] = QJsonArray{titles, second};
    root[QStringLiteral("Databases")] = QJsonArray{db};

    // Built last, because the session is read from the registry made from root.
    StartupFixture::Environment env(root);
    ASSERT_FALSE(env.registry.LogonFile(env.registryFile, QStringLiteral("reader"),
                                        QStringLiteral("secret")))
        << Utility::LastErrorText().toStdString();
    ASSERT_FALSE(qlcModule::ResolveMasters(env.registry));
    QStringList codes;
    for (const auto& b :
         (*env.registry.CurrentDatabase()->Browses.Item(QStringLiteral("SECOND")))->Buttons)
        codes.append(b->Code);
    // SECOND listed A and B and its master C and A. The result has the master's codes in the
    // master's order, without B.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
}
