/*
 * Records an error by merging the one being handled with what the caller gives, the caller's
 * values first, and pushing the result through ErrorPush. The short overload gives only a source
 * and so keeps the rest of the current error.
 */
#include "common/DvRtxExtra.h"

#include "platform/rtx/Err.h"

namespace DvRtxExtra {

void ErrorRecord(const RecordArgs& args, qint32 flags, const QVariant& extra,
                 std::optional<qint32> line) {
    using KxRtxOle::Utility::ErrorArgs;
    // On this path the current error is neither read nor cleared, and an absent line stays absent
    // instead of becoming 0.
    if (flags & (4 | 8)) {
        ErrorArgs pass{args.number,
                       args.source,
                       args.description,
                       args.helpFile,
                       args.helpContext,
                       args.dllError,
                       flags,
                       extra,
                       line};
        KxRtxOle::Utility::ErrorPush(pass);
        return;
    }

    // Copied before Clear, so that the fields the caller left out are not lost.
    KxRtxOle::ErrorInfo e = Err::Current();
    if (e.number == 65535)
        e.number = 0;
    Err::Clear();

    if (args.number)
        e.number = *args.number;
    if (args.helpContext)
        e.helpContext = *args.helpContext;
    if (args.helpFile)
        e.helpFile = *args.helpFile;
    if (args.dllError)
        e.dllError = *args.dllError;
    if (args.source)
        e.source = *args.source;
    // The current text is kept in brackets: "Open failed" over "Disk full" gives "Open failed
    // (Disk full)".
    if (args.description) {
        e.description = e.description.isEmpty()
                            ? *args.description
                            : *args.description + QStringLiteral(" (") + e.description + u')';
    }
    // Comes after the merge so that a dllError given by the caller is the one looked up.
    if (flags & 2) {
        e.description += QStringLiteral("\r\n") + KxRtxOle::Utility::SystemErrorText(e.dllError);
    }

    ErrorArgs out;
    out.number = e.number;
    out.source = e.source;
    out.description = e.description;
    out.helpFile = e.helpFile;
    out.helpContext = e.helpContext;
    out.dllError = e.dllError;
    out.flags = flags;
    out.extra = extra;
    out.line = line.value_or(0);
    KxRtxOle::Utility::ErrorPush(out);
}

void ErrorRecord(const QString& source, qint32 flags) {
    RecordArgs args;
    args.source = source;
    ErrorRecord(args, flags);
}

}  // namespace DvRtxExtra
