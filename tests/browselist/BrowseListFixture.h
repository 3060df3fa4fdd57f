#pragma once

#include <memory>

#include "browselist/BrowseFakes.h"
#include "client/browselist/BrowseOpeners.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/qlcBrowse.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "database/BrowseTestFixture.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/StemDef.h"
#include "platform/ui/MessageDialog.h"

// A main window over the browse fixture's database "CAT", with the browse view's logic on fake
// widgets: the rows' picture is 10 rows of 16 pixels, 400 pixels wide. The stack holds the base
// frame and a menu frame, so a browse opens at level 3.
class BrowseListFixture : public BrowseTestFixture {
public:
    // The text of key n of addKeys: "K001", "K002" … lengthened by words to `length`.
    static QByteArray KeyText(qint32 n, qint32 length = 4) {
        QByteArray text = "K" + QByteArray::number(n).rightJustified(3, '0');
        while (text.size() < length)
            text += " W" + QByteArray::number(n % 10).repeated(4);
        return text.left(length);
    }

protected:
    void SetUp() override {
        BrowseTestFixture::SetUp();
        KxRtxOle::Utility::ErrorClear();
        database_->Texts.Set(QStringLiteral("BRWPANEL"),
                             QStringLiteral("Voci: %% - Selezionate: %%"));
        database_->Texts.Set(QStringLiteral("BRWOCCS"), QStringLiteral(" notizie"));
        auto stem = std::make_shared<KxRegSvr::StemDef>();
        stem->Name = QStringLiteral("KEY");
        stem->Font.Name = QStringLiteral("Stem Font");
        stem->Captions.Set(QStringLiteral("IT"), QStringLiteral("Cerca la voce:"));
        ASSERT_FALSE(database_->Stems.Add(stem, QStringLiteral("KEY")));
        registry_.User().LanguageCode = QStringLiteral("IT");

        globals.Registry = &registry_;
        globals.NewMessageDialog = [this] { return std::make_unique<NotingDialog>(boxes); };
        frm = std::make_unique<MainFrm>(globals, window);
        frm->Stack().Context = context_;
        browse = std::make_unique<MainFrmBrowse>(*frm, view);
        browseOpeners = std::make_unique<BrowseOpeners>(*frm, *browse);
        openers = std::make_unique<RecordingOpeners>(*browseOpeners, frm->Stack());
        frm->SetOpeners(openers.get());
        ASSERT_FALSE(qlcModule::StackPush(frm->Stack()));
        ASSERT_FALSE(qlcModule::StackPush(frm->Stack()));
        qlcModule::StackTop(frm->Stack())->Action = ActionNo::Menu;
    }
    void TearDown() override {
        frm->SetOpeners(nullptr);
        BrowseTestFixture::TearDown();
    }

    // Index `name` of keys "K001", "K002" … (one record each) and a browse of it with the
    // cursor column and check boxes.
    std::shared_ptr<KxRegSvr::BrowseDef> addKeys(const QString& name, qint32 count,
                                                 qint32 textLength = 4) {
        std::vector<CatalogWriter::IndexKey> keys;
        for (qint32 n = 1; n <= count; ++n)
            keys.push_back(CatalogWriter::IndexKey::WithRecords(KeyText(n, textLength), {n}));
        addIndex(name, name, keys);
        auto def = addBrowse(name, name, {});
        def->DisplayFlags = 5;
        def->StemName = QStringLiteral("KEY");
        def->StemVisible = true;
        def->ScrollBar = true;
        return def;
    }

    bool Open(const QString& arg, qint32 options = 0, qint32 action = ActionNo::Browse) {
        ActionRecord rec;
        rec.Action = action;
        rec.ActionArg = arg;
        bool stop = false;
        return frm->Configure(rec, false, options, stop);
    }
    qlcBrowse& List() { return qlcModule::StackTop(frm->Stack())->Browse(); }
    // Key numbers of the page and the top row of each.
    QList<QPair<qint32, qint32>> Page() {
        QList<QPair<qint32, qint32>> out;
        for (const auto& key : List().KeyList)
            out.append({key->KeyNo, key->TopRow});
        return out;
    }
    qint32 CurrentKey() {
        qlcBrowse& list = List();
        return list.CurrRow > 0 ? (*list.KeyList.Item(list.CurrRow))->KeyNo : 0;
    }

    qlcGlobals globals;
    FakeWindow window;
    FakeBrowseView view;
    QStringList boxes;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<MainFrmBrowse> browse;
    std::unique_ptr<BrowseOpeners> browseOpeners;
    std::unique_ptr<RecordingOpeners> openers;
};
