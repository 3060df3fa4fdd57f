// Feeds arbitrary compiled help files to the help reader: each file opens or is refused, every
// object it lists reads or fails, and its extraction writes nothing outside the folder given
// (neither beside it nor in the working folder, where a name read as a relative path lands).
#include <QDir>
#include <cstdlib>

#include "FuzzFolder.h"
#include "platform/rtx/ChmFile.h"
#include "platform/rtx/UtilityErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzFolder::Dir().isValid())
        return 0;
    static const QString root = FuzzFolder::Dir().filePath(QStringLiteral("help"));
    static const QString path = root + QStringLiteral("/help.chm");
    static const QString folder = root + QStringLiteral("/pages");
    static const QString work = root + QStringLiteral("/work");
    static const bool moved = QDir().mkpath(work) && QDir::setCurrent(work);
    if (!moved)
        return 0;
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder) ||
        !FuzzFolder::Write(path, reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))
        return 0;
    ChmFile help;
    if (!help.Open(path)) {
        const QStringList objects = help.Objects();
        for (qsizetype i = 0; i < objects.size() && i < 16; ++i) {
            QByteArray bytes;
            (void)help.Read(objects.at(i), bytes);
        }
        (void)help.ExtractTo(folder);
        // Only the help file and the extraction folder stand beside each other.
        const QStringList beside = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        if (beside != QStringList({QStringLiteral("help.chm"), QStringLiteral("pages"),
                                   QStringLiteral("work")}) ||
            !QDir(work).isEmpty())
            std::abort();
    }
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
