#pragma once

#include <QString>
#include <QtPlugin>

namespace KxRegSvr {
class Registry;
}

namespace Components {

// A plug-in that the start runs from its lists (see qlcModule::RunDll). Objects implement it
// beside QObject (Q_INTERFACES) and should also expose LastError as a Q_PROPERTY, so that the
// utility library's ShowObjectError finds it.
class SetupPlugin {
public:
    virtual ~SetupPlugin() = default;

    // Runs with a packet of "NAME=value" items and the run mode (1 every start, 2 once, 3 first).
    // 0 go on, 1 failed (ask whether to go on), 2 critical, 3 end quietly, 4 restart the PC.
    // The packet and the mode may be changed; the caller does not read them back.
    virtual qint32 Run(QString& packet, qint32& mode, KxRegSvr::Registry* session) = 0;
    // The text of the plug-in's last failure.
    virtual QString LastError() const = 0;
};

}  // namespace Components

#define Components_SetupPlugin_iid "org.qrove.Components.SetupPlugin/1"
Q_DECLARE_INTERFACE(Components::SetupPlugin, Components_SetupPlugin_iid)
