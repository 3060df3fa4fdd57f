/*
 * Rebuilds the toolbar of each browse and table definition that names a TOOLBAR master, changing
 * the definitions in place. The master decides which commands appear and in what order; a
 * definition's own command replaces the master's one with the same code. The first failure stops
 * the whole pass, leaving the definitions already done as they are.
 */
#include "client/startup/qlcModuleMasters.h"

#include <QCoreApplication>
#include <QString>

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

constexpr qint32 kErrNotFound = 20016;
const QString kToolbar = QStringLiteral("TOOLBAR");

template <typename Definitions>
bool ResolveToolbar(Definitions& definitions, qint32 index) {
    const QString source = QStringLiteral("qlcModule.ResolveMasterToolbar");
    auto* entry = definitions.Item(index);
    if (entry == nullptr || !*entry) {
        DvRtxExtra::ErrorRecord(source, 4);
        return true;
    }
    KxRegSvr::ViewDef& definition = **entry;
    // Without a TOOLBAR master the definition keeps its own commands, and that is a success.
    if (!definition.Masters.Exists(kToolbar))
        return false;

    // The definition's own commands by code; of a code given twice the first counts.
    KxRegSvr::ButtonDefs own;
    for (const auto& command : definition.Commands()) {
        if (!own.Exists(command->Code))
            (void)own.Add(command, command->Code);
    }
    // The commands live on in `own`, which must be filled before this.
    definition.Commands().Clear();

    const QString masterName = (*definition.Masters.Item(kToolbar))->Text;
    if (!definitions.Exists(masterName)) {
        Err::Raise(kErrNotFound, source,
                   QCoreApplication::translate(
                       "qlcModule", "Il modello TOOLBAR \"%1\" di \"%2\" non è definito.")
                       .arg(masterName, definition.Name));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    // Read as it stands now: a master with a lower index has already been resolved, a later one
    // has not.
    const KxRegSvr::ViewDef& master = **definitions.Item(masterName);
    definition.ToolAlign = master.ToolAlign;
    // A definition that is its own master keeps the commands it had.
    const KxRegSvr::ButtonDefs masterCommands = &master == &definition ? own : master.Commands();
    // Own commands A and C under a master with A and B give the own A, then the master's B; C is
    // dropped. Each is copied, so definitions share no button object.
    for (const auto& command : masterCommands) {
        const auto* mine = own.Exists(command->Code) ? own.Item(command->Code) : nullptr;
        auto copy = std::make_shared<KxRegSvr::ButtonDef>();
        (mine != nullptr ? **mine : *command).CopyTo(*copy);
        (void)definition.Commands().Add(std::move(copy));
    }
    return false;
}

template <typename Definitions>
bool ResolveAll(Definitions& definitions) {
    // Items are counted from 1, so Count() itself is a valid index.
    for (qint32 i = 1; i <= definitions.Count(); ++i) {
        if (ResolveToolbar(definitions, i))
            return true;
    }
    return false;
}

}  // namespace

bool ResolveMasterToolbar(KxRegSvr::BrowseDefs& definitions, qint32 index) {
    return ResolveToolbar(definitions, index);
}

bool ResolveMasterToolbar(KxRegSvr::TableDefs& definitions, qint32 index) {
    return ResolveToolbar(definitions, index);
}

bool ResolveMasters(KxRegSvr::Registry& registry) {
    for (const auto& database : registry.Databases()) {
        if (!database)
            continue;
        if (ResolveAll(database->Browses) || ResolveAll(database->Tables))
            return true;
    }
    return false;
}

}  // namespace qlcModule
