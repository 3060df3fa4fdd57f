#include "client/startup/qlcModuleRunLists.h"

#include "client/startup/qlcGlobals.h"

namespace qlcModule {

qint32 RunDll(qlcGlobals&, const QString&, qint32) { return 0; }

qint32 RunServers(qlcGlobals&, const QStringList&, qint32, const QString&) { return 0; }

qint32 RunDefaultSetup(qlcGlobals&) { return 0; }

qint32 ClientStartIniProcs(qlcGlobals&) { return 0; }

qint32 ClientStartKxrProcs(qlcGlobals&) { return 0; }

qint32 RebootAsk(qlcGlobals&) { return 0; }

}  // namespace qlcModule
