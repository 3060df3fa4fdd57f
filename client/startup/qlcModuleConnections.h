#pragma once

#include <QString>

#include "platform/rtx/Collection.h"
#include "platform/rtx/UtilityCommandLine.h"

class KXRCONNECTION;
struct qlcGlobals;

// The frame's connection stack: every start and restart pushes the connection it opened, and a
// restart takes its switches from the record it reopens.
namespace qlcModule {

// Writes the switches that `conn`'s Flags ask for into `switches` (ALONE, DB, LOG, PWD, KXR, in
// this order; a switch already there gets the new value) and removes CFG. 0, or -1 on failure
// (recorded as "MDIFrm.GetConnectionParms").
[[nodiscard]] qint16 GetConnectionParms(
    const KXRCONNECTION& conn, KxRtxOle::Collection<KxRtxOle::Utility::SwitchItem>& switches);

// Pushes a record of the running session onto ConnectionStack: `cmdLine`, the frame's
// `caption` and `icon`, the session's logon and registry connection name; Flags 0. 0, or -1 on
// failure (recorded as "MDIFrm.AddNewConnection").
[[nodiscard]] qint16 AddNewConnection(qlcGlobals& globals, const QString& cmdLine,
                                      const QString& caption, const QString& icon);

}  // namespace qlcModule
