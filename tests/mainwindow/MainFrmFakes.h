#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

#include "TestFiles.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/FormatFrm.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/ToolsFrm.h"
#include "client/navigation/HistoryFrm.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/present/frmMap.h"
#include "client/present/qiUnimarc2.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "platform/browser/BrowserPane.h"
#include "platform/components/Factory.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"
#include "platform/ui/MessageDialog.h"
#include "session/SessionFixture.h"

// Logs `registry` on to the demo as its reader, its "DEMO" database reading `catalog`.
inline void DemoReaderLogon(KxRegSvr::Registry& registry, const QString& catalog) {
    KxRtxOle::Utility::ErrorClear();
    ASSERT_FALSE(registry.LogonFile(QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json"),
                                    QStringLiteral("lettore"), QStringLiteral("lettore")))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    (*registry.Databases().Item(QStringLiteral("DEMO")))->Folder = catalog + u'/';
}

// The same, made the session of `globals`, whose `settings` keep their temporary files in
// `temp`.
inline void DemoReaderLogon(KxRegSvr::Registry& registry, const QString& catalog,
                            qlcGlobals& globals, KxRtxOle::IniStore& settings,
                            const QTemporaryDir& temp) {
    ASSERT_NO_FATAL_FAILURE(DemoReaderLogon(registry, catalog));
    settings.SetTempDir(temp.path());
    globals.Settings = &settings;
    globals.Registry = &registry;
}

// The separator of the image names in the image state.
inline const QChar kNul(0);

// The frame of a record of ten images: its stack works in `registry` with its temporary files in
// "temp" under `dir`, and the folder "images/" there holds "scans/1.jpg" to "scans/10.jpg" but
// 6. The folder's path, ending in "/", goes to `folder`.
inline void TenScansSet(MainFrm& frm, KxRegSvr::Registry& registry, const QTemporaryDir& dir,
                        QString& folder) {
    qlcModule::NavStack& stack = frm.Stack();
    stack.Context.Registry = &registry;
    stack.Context.TempDir = dir.filePath(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(stack.Context.TempDir));
    folder = dir.filePath(QStringLiteral("images")) + u'/';
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("scans")));
    for (int i = 1; i <= 10; ++i) {
        if (i == 6)
            continue;
        ASSERT_TRUE(TestFiles::WriteAll(folder + QStringLiteral("scans/%1.jpg").arg(i), "jpg"));
    }
}

// The session of `globals` in `registry` with loan servers made by `factory` (messages shown by
// their keys): its message dialogs' texts noted in `boxes`, message boxes' in `errors`.
inline void LoanGlobalsSet(qlcGlobals& globals, KxRegSvr::Registry& registry,
                           Components::Factory& factory, QStringList& boxes, QStringList& errors);

// `record` as the record of RECORDS whose ten electronic locations are "scans/1.jpg" to
// "scans/10.jpg".
inline void TenScansRecordFill(qlcRecord& record) {
    record.Name = QStringLiteral("RECORDS");
    std::vector<std::pair<qint32, QByteArray>> fields;
    for (int i = 1; i <= 10; ++i) {
        fields.emplace_back(qiUnimarc2::ElectronicLocation, "");
        for (const auto& [code, value] : {std::pair<QByteArray, QByteArray>{"h", "sorbela"},
                                          {"i", "IMAGE"},
                                          {"d", "scans/"},
                                          {"f", QByteArray::number(i) + ".jpg"}}) {
            fields.emplace_back(qiUnimarc2::SubfieldCode, code);
            fields.emplace_back(qiUnimarc2::SubfieldValue, value);
        }
    }
    ASSERT_FALSE(record.SetFieldsCount(static_cast<qint32>(fields.size())));
    for (size_t i = 0; i < fields.size(); ++i)
        ASSERT_FALSE(
            record.FieldFill(static_cast<qint32>(i + 1), fields[i].first, fields[i].second));
}

// The base frame, then the frame of the menu HOME, pushed on `stack`.
inline void HomeFramesPush(qlcModule::NavStack& stack) {
    ASSERT_FALSE(qlcModule::StackPush(stack));
    ASSERT_FALSE(qlcModule::StackPush(stack));
    ActionRecord home;
    home.Action = ActionNo::Menu;
    home.ActionArg = QStringLiteral("HOME");
    ASSERT_FALSE(qlcModule::StackTopSet(stack, home));
}

// A message box that notes the texts it shows and answers OK.
class NotingDialog final : public MessageDialog {
public:
    explicit NotingDialog(QStringList& shown) : shown_(shown) {}

protected:
    qint32 Exec(Kind) override {
        shown_.append(Message);
        return 1;
    }

private:
    QStringList& shown_;
};

// The main window's pane and window for tests: they record what the logic asked of them.
class FakePane final : public BrowserPane {
public:
    // A page shown without navigating to it.
    void Show(const QUrl& url) { navigated.append(url); }
    void Navigate(const QUrl& url) override { navigated.append(url); }
    QUrl Url() const override { return navigated.isEmpty() ? QUrl() : navigated.back(); }
    // The pages navigated to, without the blank page with which a view's set-up empties the pane.
    QList<QUrl> Pages() const {
        QList<QUrl> pages;
        for (const QUrl& url : navigated)
            if (url != QUrl(QStringLiteral("about:blank")))
                pages.append(url);
        return pages;
    }
    QString Title() const override { return {}; }
    void Stop() override { ++stops; }
    void StopWait(qint32 ms) override {
        Stop();
        waits.append(ms);
    }
    bool Busy() const override { return false; }
    void SetSilent(bool on) override { silent = on; }
    bool Silent() const override { return silent; }
    bool ZoomRange(qint32& current, qint32& low, qint32& high) const override {
        return noDocument || BrowserPane::ZoomRange(current, low, high);
    }
    void CopySelection() override { ++copies; }
    bool Refresh() override {
        ++refreshes;
        return refreshFails;
    }
    // The page shown: a test that has another page come counts it up.
    PageTicket Ticket() const override { return {page}; }
    bool Shows(PageTicket ticket) const override { return ticket.Serial == page; }
    // Scripts are kept with their callbacks; a test answers them.
    void RunScript(const QString& source, ScriptResult done) override {
        scripts.append({source, std::move(done)});
    }
    void AddPageScript(const QString& name, const QString&) override { pageScripts.append(name); }
    // A message as the program's page script posts it from `document` (the page shown when
    // none is given).
    void PostPageMessage(const QString& text, const QUrl& document = {}) {
        NotifyPageMessage(text, document.isEmpty() ? Url() : document);
    }

    QList<std::pair<QString, ScriptResult>> scripts;
    quint64 page = 0;
    QStringList pageScripts;
    QList<QUrl> navigated;
    int copies = 0;
    int refreshes = 0;
    bool refreshFails = false;
    bool noDocument = false;
    int stops = 0;
    QList<qint32> waits;
    bool silent = false;
};

// The history dialog for tests: its lines, and what the reader does when it shows.
class FakeHistory final : public HistoryFrmPort {
public:
    void Clear() override {
        lines.clear();
        data.clear();
        index = -1;
    }
    void AddItem(const QString& text, qint32 itemData) override {
        lines.append(text);
        data.append(itemData);
    }
    qint32 ListCount() const override { return static_cast<qint32>(lines.size()); }
    void SetListIndex(qint32 at) override { index = at; }
    qint32 ListIndex() const override { return index; }
    qint32 ItemData(qint32 at) const override { return data.value(at); }
    void ShowModal() override {
        shown = true;
        if (onShow)
            onShow(form);
    }
    void Hide() override { ++hides; }
    void Beep() override { ++beeps; }

    HistoryFrm form{*this};
    std::function<void(HistoryFrm&)> onShow;
    QStringList lines;
    QList<qint32> data;
    qint32 index = -1;
    bool shown = false;
    int hides = 0;
    int beeps = 0;
};

class FakeWindow final : public MainFrmPort {
public:
    void SetWindowCaption(const QString& text) override { caption = text; }
    void SetShellPanelVisible(bool on) override { shellPanel = on; }
    void SetIdleTimerEnabled(bool on) override { idleTimer = on; }
    void SetActionTimerEnabled(bool on) override { actionTimer = on; }
    void SecondaryWindowsShutDown() override { ++secondaryShutDowns; }
    void ScreenLockShow(SaveScreenFrm&) override { ++screenLocks; }
    BrowserPane& HtmlWeb() override { return pane; }
    bool LoadBitmaps(const KxRegSvr::Database&, const QString& language) override {
        faceLanguages.append(language);
        return false;
    }
    bool HookInstall() override {
        ++installs;
        return false;
    }
    void HookRemove() override { ++removes; }
    void TakeFocus() override { focused = true; }
    void Beep() override { ++beeps; }
    // The reader's actions left pending and not yet settled.
    void ReaderActionPending() override { ++pendingActions; }
    void ReaderActionSettled() override { --pendingActions; }
    // Records "toolbar:key:0|1"; answers what `answers` holds for "toolbar:key", else 1.
    qint32 EnableButtonLow(Toolbar toolbar, const QString& key, bool enabled) override {
        const QString at = QStringLiteral("%1:%2").arg(static_cast<int>(toolbar)).arg(key);
        buttons.append(at + (enabled ? QStringLiteral(":1") : QStringLiteral(":0")));
        return answers.value(at, 1);
    }

    bool ShowMapWindow(frmMap& form) override {
        maps.append(form.PicturePath);
        return mapFails;
    }
    bool ProductAboutShow() override {
        ++abouts;
        return aboutFails;
    }
    // The tools window: `onTools` chooses (or not) in the form it is shown.
    bool ToolsShow(ToolsFrm& form) override {
        ++toolsShown;
        form.Tag.clear();
        if (onTools)
            onTools(form);
        return false;
    }
    std::function<void(ToolsFrm&)> onTools;
    int toolsShown = 0;

    QString PopupMenuShow() override {
        ++popups;
        return popupChoice;
    }

    BrowserPane* TipsWeb() override { return &tips; }
    BrowserPane* WebClientCreate() override {
        ++webCreates;
        webExists = true;
        return &web;
    }
    BrowserPane* WebClient() override { return webExists ? &web : nullptr; }
    void WebClientRelease() override { ++webReleases; }
    bool OpenBrowserApplication(const QUrl& url) override {
        opened.append(url);
        return true;
    }
    void SetAddressList(const QStringList& list) override { addressList = list; }
    HistoryFrm* HistoryLoad() override {
        ++historyLoads;
        return &history.form;
    }
    void HistoryUnload() override { ++historyUnloads; }
    MainFrmLayout::Input LayoutMetrics() override { return metrics; }
    void LayoutApply(const MainFrmLayout::Result& layout) override {
        applied = layout;
        ++layouts;
    }
    void SetStatusPanel(qint32 panel, const QString& text) override { panels[panel] = text; }
    QString StatusPanel(qint32 panel) const override { return panels.value(panel); }
    void SetStatusPanelVisible(qint32 panel, bool visible) override {
        panelsVisible[panel] = visible;
    }
    // The administration windows: made by the factories a test sets, else none.
    std::unique_ptr<AdminFrmPort> NewAdminFrm() override { return newAdmin ? newAdmin() : nullptr; }
    std::unique_ptr<ShellFrmPort> NewShellFrm() override { return newShell ? newShell() : nullptr; }
    std::unique_ptr<frmSwInfoPort> NewSwInfo() override {
        return newSwInfo ? newSwInfo() : nullptr;
    }
    void SetStatusPanelPicture(qint32 panel, qint32 picture) override { pictures[panel] = picture; }
    // The format chooser: notes the entry list it shows (with the selected entry's flag -1)
    // and clicks entry `formatChoice`, or cancels with 0.
    bool FormatShow(FormatFrm& form) override {
        QString list;
        for (qint32 i = 1; i <= form.Entries().size(); ++i) {
            const FormatFrm::Entry& entry = form.Entries().at(i - 1);
            list += entry.Caption + u'\t' + entry.Tag + u'\t' +
                    (i == form.Selected ? QStringLiteral("-1") : QStringLiteral("0")) + u'\t';
        }
        formatLists.append(list);
        if (formatChoice > 0)
            form.cmdFormat_Click(formatChoice);
        else
            form.cmdQuit_Click();
        return false;
    }

    std::function<std::unique_ptr<AdminFrmPort>()> newAdmin;
    std::function<std::unique_ptr<ShellFrmPort>()> newShell;
    std::function<std::unique_ptr<frmSwInfoPort>()> newSwInfo;
    FakePane pane;
    FakePane tips;
    FakeHistory history;
    FakePane web;
    bool webExists = false;
    int webCreates = 0;
    int webReleases = 0;
    QList<QUrl> opened;
    QStringList addressList;
    int historyLoads = 0;
    int historyUnloads = 0;
    MainFrmLayout::Input metrics;
    MainFrmLayout::Result applied;
    int layouts = 0;
    QHash<qint32, QString> panels;
    QHash<qint32, bool> panelsVisible;
    QHash<qint32, qint32> pictures;
    QStringList formatLists;
    qint32 formatChoice = 0;
    QString popupChoice;
    int popups = 0;
    QString caption;
    bool shellPanel = false;
    bool idleTimer = false;
    bool actionTimer = false;
    int secondaryShutDowns = 0;
    int screenLocks = 0;
    bool focused = false;
    int installs = 0;
    // The language of each drawing of the toolbar faces.
    QStringList faceLanguages;
    int removes = 0;
    int beeps = 0;
    int pendingActions = 0;
    QStringList buttons;
    QHash<QString, qint32> answers;
    QStringList maps;
    bool mapFails = false;
    int abouts = 0;
    bool aboutFails = false;
};

// Logs `registry` on to the session fixture written into `dir`, its profile's first action the
// menu HOME; `edit` may change the registry's root and the profile before they are written.
inline bool LogonWithHome(
    const QTemporaryDir& dir, KxRegSvr::Registry& registry,
    const std::function<void(QJsonObject& root, QJsonObject& profile)>& edit = {}) {
    QJsonObject root = SessionFixture::minimal();
    QJsonObject profile = root[QStringLiteral("Profiles")].toArray()[0].toObject();
    profile[QStringLiteral("FirstAction")] = 1;
    profile[QStringLiteral("FirstActionArg")] = QStringLiteral("HOME");
    if (edit)
        edit(root, profile);
    root[QStringLiteral("Profiles")] = QJsonArray{profile};
    const QString file = SessionFixture::write(dir, root);
    return registry.LogonFile(file, QStringLiteral("reader"), QStringLiteral("secret"));
}

inline void LoanGlobalsSet(qlcGlobals& globals, KxRegSvr::Registry& registry,
                           Components::Factory& factory, QStringList& boxes, QStringList& errors) {
    globals.Registry = &registry;
    globals.NewMessageDialog = [&boxes] { return std::make_unique<NotingDialog>(boxes); };
    KxRtxOle::Utility::SetMessageBoxHandler([&errors](const QString& text, qint32, const QString&) {
        errors.append(text);
        return 1;
    });
    globals.Loans.Registry = &registry;
    globals.Loans.Factory = &factory;
    globals.Loans.Message = [](const QString& key) { return key; };
    globals.Loans.ShowMessage = [&globals](const QString& text, qint32 style) {
        (void)qlcModule::DispMessage(globals, text, style);
    };
}
