#pragma once

#include <QString>
#include <QStringList>

struct qlcGlobals;
namespace Components {
class Factory;
}

// The plug-in lists the start runs: the INI lists before the logon, the profile's lists after it,
// and the built-in first-run entry. A plug-in is created by its ProgID through the component
// factory and run with a packet of NAME=value items.
namespace qlcModule {

// Run modes a plug-in receives; RunServers reads its list from the INI file when kRunFromIni is
// set in its mode.
constexpr qint32 kRunEveryStart = 1;
constexpr qint32 kRunOnce = 2;
constexpr qint32 kRunFirst = 3;
constexpr qint32 kRunFromIni = 0x100;

// Runs one plug-in spec ("PROGID,NAME=value;..."): 0 go on, 1 end the start quietly, 2 restart
// the PC, -1 failure (recorded).
[[nodiscard]] qint32 RunDll(qlcGlobals& g, const QString& spec, qint32 mode);

// Runs a list of specs, or the INI list of `section` when `mode` has kRunFromIni: 0 go on,
// 1 end quietly, 2 restart, other = the failure of the entry that stopped the list.
[[nodiscard]] qint32 RunServers(qlcGlobals& g, const QStringList& list, qint32 mode,
                                const QString& section);

// Runs the built-in setup-action entry with mode 2.
[[nodiscard]] qint32 RunDefaultSetup(qlcGlobals& g);

// Before the logon: the INI lists, the built-in entry, then the registry connection string.
// 0 go on, 1 end quietly, 2 reboot asked, other = failure.
[[nodiscard]] qint32 ClientStartIniProcs(qlcGlobals& g);

// After the logon: the profile's lists of modes 3, 2 and 1. Same results.
[[nodiscard]] qint32 ClientStartKxrProcs(qlcGlobals& g);

// Registers the program's built-in servers (the setup-action library "PELRUN.PelRunDll" once it
// joins the program; loan servers are plug-ins) in `factory`; the start calls
// it once on Components::Factory::Instance(). Fails when a ProgID is registered twice.
[[nodiscard]] bool RegisterBuiltInComponents(Components::Factory& factory);

// Asks whether to restart the PC now and, on Yes, asks the power port for it. Never fails; the
// result is 0 and may be ignored.
qint32 RebootAsk(qlcGlobals& g);

}  // namespace qlcModule
