#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "client/startup/MDIFrm.h"
#include "client/startup/qlcGlobals.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/Registry.h"
#include "session/SessionFixture.h"

// A start-up in a temporary folder: an OEM base folder with its INI file, the fixture registry
// (user "reader", password "secret"), the program's folder, a log folder, a frame and main
// window that only record what they are asked, and the message boxes caught.
namespace StartupFixture {

// The main window as the frame drives it.
struct FakeChild final : MDIFrmChild {
    qint16 captionResult = 0;
    qint16 sessionResult = 0;
    QStringList captions;
    int sessions = 0;
    bool shown = false;
    bool unloaded = false;

    qint16 SetCaption(const QString& context) override {
        captions.append(context);
        return captionResult;
    }
    qint16 StartSession() override {
        ++sessions;
        return sessionResult;
    }
    void ShowMaximised() override { shown = true; }
    void Unload() override { unloaded = true; }
};

struct FakeFrame final : MDIFrmPort {
    bool visible = false;
    bool enabled = true;
    bool maximised = false;
    bool unloaded = false;
    bool panelShown = false;
    bool failNewMain = false;
    qint16 childSession = 0;
    QString caption = QStringLiteral(" ");
    QString icon;
    QStringList iconsAsked;
    QStringList panelTexts;
    QList<qint32> hooked;
    int hooks = 0;
    int unhooks = 0;
    std::vector<std::unique_ptr<FakeChild>> children;

    void Show() override { visible = true; }
    void SetCaption(const QString& text) override { caption = text; }
    QString Caption() const override { return caption; }
    void SetEnabled(bool on) override { enabled = on; }
    void SetIcon(const QString& file) override {
        iconsAsked.append(file);
        if (QFile::exists(file))
            icon = file;
    }
    QString Icon() const override { return icon; }
    void LoadPanelShow(const QString& text, bool) override {
        panelShown = true;
        panelTexts.append(text);
    }
    void LoadPanelHide() override { panelShown = false; }
    void SetMousePointer(qint32) override {}
    void SetMaximised(bool on) override { maximised = on; }
    void SubClassHook(const QList<qint32>& messages) override {
        ++hooks;
        hooked = messages;
    }
    void SubClassUnHook() override { ++unhooks; }
    MDIFrmChild* NewMainFrm() override {
        if (failNewMain)
            return nullptr;
        children.push_back(std::make_unique<FakeChild>());
        children.back()->sessionResult = childSession;
        return children.back().get();
    }
    void Unload() override { unloaded = true; }
    // The program's other windows by name, in load order; the names unloaded, in order.
    QStringList windows;
    QStringList windowsUnloaded;
    qint32 WindowCount() const override { return static_cast<qint32>(windows.size()); }
    void UnloadWindow(qint32 position) override {
        windowsUnloaded.append(windows.takeAt(position - 1));
    }

    FakeChild* Child() const { return children.empty() ? nullptr : children.back().get(); }
};

// Everything a start needs, in one temporary folder.
class Environment {
public:
    explicit Environment(const QJsonObject& registryJson = SessionFixture::minimal()) {
        const QDir root(dir.path());
        root.mkpath(QStringLiteral("cfg"));
        root.mkpath(QStringLiteral("base"));
        root.mkpath(QStringLiteral("program"));
        root.mkpath(QStringLiteral("logs"));
        root.mkpath(QStringLiteral("windows"));
        KxRtxOle::Utility::SetWindowsDir(root.filePath(QStringLiteral("windows")));
        // A start without OEM keeps its files in the user's folder: this one's.
        folders = KxRtxOle::Utility::CurrentFolderConfig();
        KxRtxOle::Utility::FolderConfig user = folders;
        user.commonDataDir = root.filePath(QStringLiteral("user"));
        KxRtxOle::Utility::SetFolderConfig(user);
        registryFile = SessionFixture::write(cfgDir, registryJson);
        base = root.filePath(QStringLiteral("base")) + u'/';
        iniFile = base + QStringLiteral("SORBELA.INI");
        Ini(QStringLiteral("QREGISTRY"), QStringLiteral("File"), registryFile);

        globals.ProgramPath = root.filePath(QStringLiteral("program"));
        globals.Registry = &registry;
        globals.Settings = &settings;
        globals.Log.Writer().SetLogDir(root.filePath(QStringLiteral("logs")));

        KxRtxOle::Utility::ErrorClear();
        KxRtxOle::Utility::SetMessageBoxHandler(
            [this](const QString& text, qint32 buttons, const QString&) {
                boxes.append(text);
                styles.append(buttons);
                return answer;
            });
    }

    ~Environment() {
        KxRtxOle::Utility::SetMessageBoxHandler({});
        KxRtxOle::Utility::SetWindowsDir({});
        KxRtxOle::Utility::SetFolderConfig(folders);
        KxRtxOle::Utility::ErrorClear();
    }

    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    void Ini(const QString& section, const QString& key, const QString& value) {
        KxRtxOle::IniStore store(iniFile);
        (void)store.SetValue(section, key, value);
    }
    QString IniValue(const QString& section, const QString& key) const {
        return KxRtxOle::IniStore(iniFile).Value(section, key).value_or(QString());
    }

    // The command line of an OEM start in the base folder as the fixture's reader.
    QString CommandLine(const QString& more = {}) const {
        QString line = QStringLiteral("/OEM=%1KIT.DAT /LOG=reader /PWD=secret").arg(base);
        if (!more.isEmpty())
            line += u' ' + more;
        return line;
    }

    // A frame logic over the fake frame whose plug-in lists answer `iniResult` and `kxrResult`
    // and whose animations are small byte strings.
    std::unique_ptr<MDIFrm> NewFrame(const QString& commandLine) {
        auto frame = std::make_unique<MDIFrm>(globals, port, commandLine);
        frame->RunSteps().ClientStartIniProcs = [this](qlcGlobals&) { return iniResult; };
        frame->RunSteps().ClientStartKxrProcs = [this](qlcGlobals&) { return kxrResult; };
        frame->RunSteps().RebootAsk = [this](qlcGlobals&) {
            ++rebootAsked;
            return 0;
        };
        frame->SetAnimationSource([](const QString& name, QByteArray& bytes) {
            bytes = "RIFF" + name.toLatin1();
            return true;
        });
        return frame;
    }

    bool ShownEndMessage() const {
        for (const QString& box : boxes) {
            if (box.contains(QStringLiteral("La procedura verrà terminata.")))
                return true;
        }
        return false;
    }

    QTemporaryDir dir;
    QTemporaryDir cfgDir;
    KxRtxOle::Utility::FolderConfig folders;  // as they were before
    QString registryFile;
    QString base;
    QString iniFile;
    KxRegSvr::Registry registry;
    KxRtxOle::IniStore settings;
    qlcGlobals globals;
    FakeFrame port;
    QStringList boxes;
    QList<qint32> styles;
    qint32 answer = 1;
    qint32 iniResult = 0;
    qint32 kxrResult = 0;
    int rebootAsked = 0;
};

// The fixture registry with changes to its profile and first database.
inline QJsonObject RegistryWith(const QJsonObject& profile, const QJsonObject& database = {}) {
    QJsonObject root = SessionFixture::minimal();
    QJsonObject p = root[QStringLiteral("Profiles")].toArray()[0].toObject();
    for (auto it = profile.begin(); it != profile.end(); ++it)
        p[it.key()] = it.value();
    root[QStringLiteral("Profiles")] = QJsonArray{p};
    QJsonObject d = root[QStringLiteral("Databases")].toArray()[0].toObject();
    for (auto it = database.begin(); it != database.end(); ++it)
        d[it.key()] = it.value();
    root[QStringLiteral("Databases")] = QJsonArray{d};
    return root;
}

// The fixture registry with a second user, "guest", of the same password, and a second
// database, "OTHER", a copy of the first over the same files.
inline QJsonObject TwoUsers() {
    QJsonObject root = SessionFixture::minimal();
    QJsonArray users = root[QStringLiteral("Users")].toArray();
    QJsonObject guest = users[0].toObject();
    guest[QStringLiteral("Name")] = QStringLiteral("guest");
    users.append(guest);
    root[QStringLiteral("Users")] = users;
    QJsonArray databases = root[QStringLiteral("Databases")].toArray();
    QJsonObject other = databases[0].toObject();
    other[QStringLiteral("Name")] = QStringLiteral("OTHER");
    databases.append(other);
    root[QStringLiteral("Databases")] = databases;
    return root;
}

}  // namespace StartupFixture
