// Feeds arbitrary packed files (docs/formats.md, "Packed files") to UnpackFiles: each is
// restored or refused whole, and nothing lands outside the target folder.
#include <QDir>
#include <QDirIterator>
#include <cstdlib>

#include "FuzzFolder.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"

namespace {

// The entries under `folder`, links not followed.
qint32 entriesUnder(const QString& folder) {
    qint32 count = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QDir scratch(FuzzFolder::Dir().path());
    const QString packed = scratch.filePath("input.qcf");
    const QString outside = scratch.filePath("outside");
    const QString target = outside + "/target";
    if (!FuzzFolder::Write(packed, reinterpret_cast<const char*>(data),
                           static_cast<qsizetype>(size)))
        return 0;
    QDir(outside).removeRecursively();
    QDir().mkpath(target);
    const bool failed = KxRtxOle::Utility::UnpackFiles(
        packed, target, KxRtxOle::Utility::UnpackOverwrite | KxRtxOle::Utility::UnpackCreateFolder);
    // Beside the target folder nothing may appear, and a refused file writes nothing.
    if (entriesUnder(outside) != 1 + entriesUnder(target))
        std::abort();
    if (failed && entriesUnder(target) != 0)
        std::abort();
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
