/*
 * Base for tests that run the editor against a registry store and a program-files folder inside
 * one temporary directory. SetUp points the shared registry root and message box handler at the
 * fixture, so Put, WriteHive, Values and the editor made by Start all work on the same store;
 * TearDown resets both. A test queues dialog steps in `port.steps` and box answers in `answers`
 * before the action that needs them, then reads what was recorded in `port.seen`, `port.infoFiles`
 * and `boxes`. What the editor should find at its start has to be written before Start, which runs
 * Init at once.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>
#include <deque>
#include <functional>

#include "autolist/frmMain.h"
#include "autolist/frmProcName.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityRegistry.h"

// The editor's logic over a registry store of its own: message boxes recorded and answered from
// a script (else their default button), the item dialog answered by a script of steps.
class AutoListFixture : public ::testing::Test {
protected:
    // One showing of the item dialog: what the user does, and whether OK ends it.
    using DialogStep = std::function<bool(frmProcName&)>;

    class Port final : public frmMainPort {
    public:
        bool ShowItemDialog(frmProcName& dialog) override {
            // Copied before the step runs, so `seen` keeps what the editor offered, not what the
            // user made of it.
            seen.append(dialog);
            if (steps.empty())
                return false;
            DialogStep step = steps.front();
            steps.pop_front();
            return step(dialog);
        }
        void ShowInfoBox(const ProductInfo&, const QString& infoFile) override {
            infoFiles.append(infoFile);
        }
        std::deque<DialogStep> steps;
        QList<frmProcName> seen;
        QStringList infoFiles;
    };

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        KxRtxOle::Utility::SetRegistryRoot(registryFolder());
        KxRtxOle::Utility::SetMessageBoxHandler(
            [this](const QString& text, qint32 buttons, const QString&) {
                boxes.append(text);
                // One answer is used up per box: with two queued, a third box gets the default of
                // its buttons.
                if (!answers.empty()) {
                    const qint32 answer = answers.front();
                    answers.pop_front();
                    return answer;
                }
                return KxRtxOle::Utility::DefaultAnswer(buttons);
            });
        KxRtxOle::Utility::ErrorClear();
    }

    void TearDown() override {
        // The handler captures `this`, so it must be replaced before the fixture is destroyed.
        KxRtxOle::Utility::SetMessageBoxHandler({});
        KxRtxOle::Utility::SetRegistryRoot({});
    }

    QString registryFolder() const { return dir_.filePath(QStringLiteral("registry")); }
    QString hive() const { return registryFolder() + QStringLiteral("/HKEY_LOCAL_MACHINE.json"); }
    QString programFiles() const { return dir_.filePath(QStringLiteral("programs")); }

    // Writes the machine's registry file as another program would have.
    void WriteHive(const QByteArray& bytes) {
        // A failed ASSERT ends this helper only; the test that called it goes on.
        ASSERT_TRUE(QDir().mkpath(registryFolder()));
        QFile f(hive());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    void Put(const QString& key, const QString& name, const QString& data) {
        ASSERT_FALSE(KxRtxOle::Utility::RegistryWriteValue(key, name, data));
    }

    // The values of a key as "name=data" texts, in the store's order.
    QStringList Values(const QString& key) {
        QStringList names;
        QVariantList data;
        QList<qint32> types;
        // A failed listing gives this one text, which tells it from a key without further values,
        // whose list is empty.
        if (KxRtxOle::Utility::RegistryListValues(key, names, data, types))
            return {QStringLiteral("<missing>")};
        QStringList out;
        // Index 0 is passed over, so three names give two texts.
        for (qsizetype i = 1; i < names.size(); ++i)
            out.append(names[i] + u'=' + data[i].toString());
        return out;
    }

    // The editor, started; `win9x` gives the RunServices lists.
    frmMain& Start(bool win9x = false) {
        frmMainConfig config;
        config.Product = ProductInfo(QStringLiteral("KxAutoList"), QStringLiteral("1.2"), {});
        config.Win9x = win9x;
        config.ProgramFolder = dir_.path();
        config.ProgramFilesDir = programFiles();
        // A second Start replaces the editor, and the reference returned by the first one dangles.
        editor_ = std::make_unique<frmMain>(port, config);
        EXPECT_FALSE(editor_->Init());
        return *editor_;
    }

    static QStringList Rows(const frmMain& editor, qint32 list) {
        QStringList out;
        for (const RegEntry& e : editor.List(list).Entries())
            out.append(RegEntryKey(e) + u'|' + e.RetVal);
        return out;
    }

    // The step captures its arguments by value because it runs long after Fill has returned.
    // Explorer is cleared before Wait is set and gets its wanted state last, so a check left over
    // from the edited entry is off while Wait changes.
    static DialogStep Fill(const QString& name, const QString& command, bool wait, bool explorer) {
        return [=](frmProcName& d) {
            d.txtName = name;
            d.txtCmdLine = command;
            d.SetExplorerChecked(false);
            d.SetWaitChecked(wait);
            d.SetExplorerChecked(explorer);
            return true;
        };
    }
    static DialogStep Ok() {
        return [](frmProcName&) { return true; };
    }

    QTemporaryDir dir_;
    Port port;
    QStringList boxes;
    std::deque<qint32> answers;
    // Declared after `port`, so it is destroyed first, while the port it was given still exists;
    // TearDown has already run by then.
    std::unique_ptr<frmMain> editor_;
};

inline const QString kRunKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
inline const QString kSystemKey = QStringLiteral("Software\\Kolvern\\KXRun");
inline const QString kOldRunKey = QStringLiteral("Software\\Kolvern\\OldRun");
