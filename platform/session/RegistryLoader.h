#pragma once

#include <QString>
#include <memory>

namespace KxRegSvr {

class RegistryData;

// Reads a registry file (docs/registry.md) strictly: a file that is not JSON, a member that is
// missing, unknown or of the wrong type, a name given twice, or a reference to something that
// does not exist (an index, a page file) is refused with one message that names the file and
// the member. Nothing is half-loaded: the result is complete or null.
namespace RegistryLoader {

// `dataFolder` overrides the file's DataFolder when not empty. `filesFolder`, when not empty,
// holds the pages and templates that the file names relative to its own folder (the retrieval
// server's files folder, whose copy of them it serves). On failure `error` holds the message and
// the result is null.
std::unique_ptr<RegistryData> Load(const QString& path, const QString& dataFolder, QString& error,
                                   const QString& filesFolder = {});

}  // namespace RegistryLoader

}  // namespace KxRegSvr
