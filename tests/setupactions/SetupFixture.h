/*
 * Gives each test a PelRunDll whose surroundings are temporary folders and recording fakes. SetUp
 * redirects the folder settings and message boxes of KxRtxOle::Utility, which are shared by the
 * whole process, and TearDown puts them back. A test sets answers or browserVersion, calls
 * RunItems, then reads boxes, dialogs and the recorded error.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <vector>

#include "TestFiles.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/Registry.h"
#include "setupactions/PelRunDll.h"
#include "setupactions/SetupDialogs.h"
#include "setupactions/frmIE.h"

// Records what the actions show instead of showing it.
class FakeSetupDialogs final : public SetupDialogs {
public:
    struct Shown {
        QString caption;
        qint64 owner = 0;
    };
    void WaitShow(const QString& caption, qint64 ownerHwnd) override {
        waits.push_back({caption, ownerHwnd});
        // Goes up with each show and down with each unload, so a leftover window shows as a value
        // above 0.
        ++open;
    }
    void WaitUnload() override { --open; }
    void IeShowModal(frmIE& form) override {
        // Caption, owner and path are copied before the click, so they show the form as it was
        // handed over.
        ies.push_back({form.Caption, form.OwnerHwnd});
        iePaths.push_back(form.Path);
        // The click happens inside the call, so the action gets its answer as soon as this
        // returns, without an event loop.
        if (ieAnswer >= 0)
            (void)form.Command1_Click(ieAnswer);
    }

    std::vector<Shown> waits;
    std::vector<Shown> ies;
    QStringList iePaths;
    qint32 open = 0;
    qint32 ieAnswer = -1;  // -1: the close box
};

// A library object with fake dialogs, a session without logon, a base folder and an
// installation source, and message boxes answered from a queue.
class SetupTest : public ::testing::Test {
protected:
    struct Box {
        QString text;
        qint32 buttons = 0;
        QString caption;
    };

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("base")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("cd")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tmp")));
        // The closing slash lets tests append a file name directly, as in base + "SORBELA.INI".
        base = dir.filePath(QStringLiteral("base")) + u'/';
        cd = dir.filePath(QStringLiteral("cd")) + u'/';
        registry.Variables().Set(QStringLiteral("HTMLPATH"), cd + QStringLiteral("index.htm"));
        // Must be read before SetFolderConfig below, or TearDown would restore the test folders.
        savedFolders = KxRtxOle::Utility::CurrentFolderConfig();
        KxRtxOle::Utility::FolderConfig folders;
        folders.tempDir = dir.filePath(QStringLiteral("tmp"));
        folders.programsDir = dir.filePath(QStringLiteral("programs"));
        KxRtxOle::Utility::SetFolderConfig(folders);
        // Drops an error that an earlier test in the same process may have left.
        KxRtxOle::Utility::ErrorClear();
        KxRtxOle::Utility::SetMessageBoxHandler(
            [this](const QString& text, qint32 buttons, const QString& caption) {
                boxes.push_back({text, buttons, caption});
                // Each box takes one answer from the front; once the queue is empty, the default
                // for its buttons applies.
                if (answers.empty())
                    return KxRtxOle::Utility::DefaultAnswer(buttons);
                const qint32 a = answers.front();
                answers.pop_front();
                return a;
            });
        PelRunDll::Ports ports;
        ports.dialogs = dialogs;
        // Reads the member at call time, so a test can change or reset browserVersion after SetUp.
        ports.browserVersion = [this] { return browserVersion; };
        ports.downloadTimeoutMs = 5000;
        dll = std::make_unique<PelRunDll>(ports);
    }
    void TearDown() override {
        // The handler captures this fixture and must not outlive it.
        KxRtxOle::Utility::SetMessageBoxHandler({});
        KxRtxOle::Utility::SetFolderConfig(savedFolders);
    }

    // Runs "PELRUN.PelRunDll," and the items, with the session unless `noSession`.
    qint32 RunItems(const QString& items, bool noSession = false) {
        // Locals made anew for each call, while dll and registry carry their state on to the next.
        QString packet = QStringLiteral("PELRUN.PelRunDll,") + items;
        qint32 mode = 1;
        return dll->Run(packet, mode, noSession ? nullptr : &registry);
    }
    QString Description() const { return KxRtxOle::Utility::LastErrorDescription(); }
    QString Source() const { return KxRtxOle::Utility::LastErrorSource(); }

    // Deletes the folder when destroyed; as the first member it goes last, after dll.
    QTemporaryDir dir;
    QString base;
    QString cd;
    KxRegSvr::Registry registry;
    KxRtxOle::Utility::FolderConfig savedFolders;
    // Shared with dll, so the records stay readable when a test replaces the object.
    std::shared_ptr<FakeSetupDialogs> dialogs = std::make_shared<FakeSetupDialogs>();
    // An empty optional stands for a machine without a browser.
    std::optional<QString> browserVersion = QStringLiteral("4.72.3110.0");
    std::unique_ptr<PelRunDll> dll;
    std::vector<Box> boxes;
    std::deque<qint32> answers;
};
