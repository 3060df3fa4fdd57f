#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "platform/components/SetupPlugin.h"

namespace Components {
class Factory;
}
class SetupDialogs;

// The setup-action library: runs a packet of set-up actions for the main program's start-up
// lists (docs/formats.md, "Set-up packets"). Run answers 0 go on, 1 failed, 2 failed critically
// or leave, 3 end quietly, 4 restart; the failure itself is the pending error, which LastError
// hands out. The fields that packet items set stay for every later action and Run call on the
// same object. Used from one thread, the caller's.
class PelRunDll final : public QObject, public Components::SetupPlugin {
    Q_OBJECT
    Q_INTERFACES(Components::SetupPlugin)
    Q_PROPERTY(QString LastError READ LastError)

public:
    static constexpr const char* kProgId = "PELRUN.PelRunDll";

    // The largest download a site that sets no limit of its own takes: a set-up's files, never
    // a disk's worth.
    static constexpr qint64 kDefaultDownloadLimitBytes = qint64{2} << 30;

    // What the library takes from the program around it.
    struct Ports {
        // The windows; none: no window is shown and the browser set-up dialog answers
        // "Non installare".
        std::shared_ptr<SetupDialogs> dialogs;
        // The version of the page engine the program shows its pages with, as "major.minor.build";
        // none or empty: no engine is installed.
        std::function<std::optional<QString>()> browserVersion;
        // Longest silence of a download (nothing arriving), in milliseconds.
        qint32 downloadTimeoutMs = 60000;
        // Largest download, in bytes, unless the site's "SORBELA.INI" sets its own
        // ("DownloadLimitMB" of section "QROVE"); 0: what the target's disk has free.
        qint64 downloadLimitBytes = kDefaultDownloadLimitBytes;
    };

    explicit PelRunDll(QObject* parent = nullptr);
    explicit PelRunDll(Ports ports, QObject* parent = nullptr);
    ~PelRunDll() override;

    // Registers the library with `factory` under kProgId; true when it was there already.
    [[nodiscard]] static bool RegisterBuiltIn(Components::Factory& factory, Ports ports);

    qint32 Run(QString& Packet, qint32& Mode, KxRegSvr::Registry* Registry) override;
    // The pending error as one text (what the program shows after a failed Run).
    QString LastError() const override;
    // The pending error's fields; never fails.
    void LastError(QVariant& Number, QVariant& Source, QVariant& Description, QVariant& HelpFile,
                   QVariant& HelpContext, QVariant& LastDLLError) const;

    // A version text as three whole numbers: "5.50.4134.0600" gives 5, 50, 4134.
    struct Version {
        qint32 major = 0;
        qint32 minor = 0;
        qint32 build = 0;
    };
    static Version VersionParse(const QString& text);
    // True when `installed` is `required` or later.
    static bool VersionEnough(const Version& installed, const Version& required);

private:
    // An action's own item: takes the value of a name it knows and answers true; false for a
    // name that goes to the standard parameters.
    using OwnItem = std::function<bool(const QString& name, const QString& value)>;

    [[nodiscard]] bool GetPacketItem(const QString& item, QString& name, QString& value);
    // An item's name with its "=" in capitals and its value, leading blanks off; both empty
    // without "=". Never fails: GetPacketItem is the one that refuses such an item.
    static void PacketItemSplit(const QString& item, QString& name, QString& value);
    [[nodiscard]] bool GetStandardParm(const QString& name, const QString& value);
    // The folder of the installation source ("$$HTMLPATH$$" up to its last separator, a
    // relative value taken in the registry's folder), ending with a separator; true, with the
    // error being handled set, when no session object was given or no full path comes out.
    [[nodiscard]] bool GetBasePath(QString& basePath) const;
    // True, with the error being handled set, when LocalPath is empty or not a full path: the
    // actions' files are never taken from the working folder.
    [[nodiscard]] bool LocalPathRefused(const QString& source) const;

    // Reads an action's items from `position` up to the next "ACTION=" item and hands the stop
    // position back; true (position unchanged, failure recorded by the callee) on a failed split
    // or, unless `skipUnknown`, a failed standard parameter.
    [[nodiscard]] bool ReadItems(const QStringList& items, qint32& position, const OwnItem& own,
                                 bool skipUnknown = false);
    // The position of the next "ACTION=" item from `position`, or one past the last item,
    // without acting on the items.
    static qint32 SkipItems(const QStringList& items, qint32 position);

    // Failure endings: the error being handled (flags 0) or a callee's recorded one (flag 4) is
    // recorded under `source`; 2 with CriticalError or `always2`, else 1.
    qint32 FailRaised(const QString& source, bool always2 = false) const;
    qint32 FailRecorded(const QString& source, bool always2 = false) const;
    qint32 FailWith(const QString& source, const QString& text, bool always2 = false) const;

    qint32 DemoFilesCopy(const QStringList& items, qint32& position);
    qint32 ProfilesCopy(const QStringList& items, qint32& position);
    qint32 FileDownload(const QStringList& items, qint32& position);
    // The INI file the program reads: the one its packet names (INIFILE=), else the one of the
    // base folder's start (Utility::ProgramIniFile).
    QString ProgramIniFile() const;
    // The largest download in bytes: the site's "DownloadLimitMB" of section "QROVE" of the
    // program's INI file, else the program's (Ports).
    qint64 DownloadLimit() const;
    qint32 FaxSetup(const QStringList& items, qint32& position);
    qint32 IEDetect(const QStringList& items, qint32& position);
    qint32 ReleaseSet(const QStringList& items, qint32& position);
    qint32 Sleep(const QStringList& items, qint32& position);

    // The wait dialog for the length of one action.
    class WaitScope;

    Ports ports_;
    std::unique_ptr<KxRegSvr::Registry> parser_;  // splits packets; no session of its own

    bool CriticalError = false;
    qint64 HwndOwner = 0;
    QString LocalPath;
    KxRegSvr::Registry* RegistryObject = nullptr;
    QString Title;
    QString IniFile;
    QString FilterPath;
    bool RunFirst = false;
};
