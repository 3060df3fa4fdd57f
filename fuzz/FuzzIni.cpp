// Feeds arbitrary INI files to the INI store: every section and key reads, and a change rewrites
// the file without failing on what it cannot parse.
#include "FuzzFolder.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzFolder::Dir().isValid())
        return 0;
    static const QString path = FuzzFolder::Dir().filePath("FUZZ.INI");
    if (!FuzzFolder::Write(path, reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))
        return 0;
    KxRtxOle::IniStore store(path);
    const QStringList sections = store.SectionNames();
    for (const QString& section : sections) {
        for (const QString& key : store.KeyNames(section))
            (void)store.Value(section, key);
    }
    (void)store.SetValue(sections.isEmpty() ? QStringLiteral("S") : sections.first(),
                         QStringLiteral("Fuzz"), QStringLiteral("1"));
    (void)store.RemoveKey(QStringLiteral("S"), QStringLiteral("K"));
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
