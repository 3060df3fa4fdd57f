#pragma once

#include <optional>

#include "platform/rtx/UtilityErrors.h"

// The error recorder and the file open and close routines that every module of the program uses.
namespace DvRtxExtra {

// Arguments of the recorder that a trap may give; what it leaves out comes from the error being
// handled.
struct RecordArgs {
    std::optional<qint32> number;
    std::optional<QString> source;
    std::optional<QString> description;
    std::optional<QString> helpFile;
    std::optional<QString> helpContext;
    std::optional<qint32> dllError;
};

// Records the error being handled (and clears it) as the pending error. Flags 4 or 8 pass the
// arguments through unchanged: a caller reporting a callee's already recorded failure. Flag 2
// adds the system's text for the DLL error code. Never fails.
void ErrorRecord(const RecordArgs& args, qint32 flags = 0, const QVariant& extra = {},
                 std::optional<qint32> line = std::nullopt);
// The common case: a trap recording under its own source text.
void ErrorRecord(const QString& source, qint32 flags = 0);

}  // namespace DvRtxExtra
