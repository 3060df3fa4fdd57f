// Feeds arbitrary set-up packets to the set-up action library as the start-up lists hand them
// over: split, given the program's own items ("LOCALPATH=" a scratch base folder) and put
// together again. Every run answers 0 to 4; nothing is written outside the base folder. Packets
// with the actions that wait, fetch, install or run programs (SLEEP, DOWNLOAD, FAXSETUP,
// IEDETECT) are passed over: the run would wait or reach outside the machine for them.
#include <QDir>
#include <cstdlib>

#include "FuzzFolder.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "setupactions/PelRunDll.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzFolder::Dir().isValid())
        return 0;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString upper = text.toUpper();
    for (const char* passed : {"SLEEP", "DOWNLOAD", "FAXSETUP", "IEDETECT"}) {
        if (upper.contains(QLatin1String(passed)))
            return 0;
    }
    static const QString root = FuzzFolder::Dir().filePath(QStringLiteral("setup"));
    static const QString base = root + QStringLiteral("/base");
    static const QString work = root + QStringLiteral("/work");
    static const bool moved = QDir().mkpath(work) && QDir::setCurrent(work);
    if (!moved)
        return 0;
    QDir(base).removeRecursively();
    if (!QDir().mkpath(base))
        return 0;
    static const KxRegSvr::Registry parser;
    QString progId;
    QStringList items;
    if (parser.ParamParse(text, progId, items) ||
        parser.ParamSet(items, QStringLiteral("INIFILE="), base + QStringLiteral("/QROVE.INI")) ||
        parser.ParamSet(items, QStringLiteral("LOCALPATH="), base + QStringLiteral("/")) ||
        parser.ParamSet(items, QStringLiteral("FILTERPATH="), base + QStringLiteral("/FILTERS")) ||
        parser.ParamSet(items, QStringLiteral("RUNFIRST="), QStringLiteral("False"))) {
        KxRtxOle::Utility::ErrorClear();
        return 0;
    }
    QString packet = parser.ParamCompose(progId, items);
    qint32 mode = 0;
    PelRunDll library;
    const qint32 answer = library.Run(packet, mode, nullptr);
    if (answer < 0 || answer > 4)
        std::abort();
    // The base folder is the only place written: nothing beside it, nothing in the working folder.
    if (QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) !=
            QStringList({QStringLiteral("base"), QStringLiteral("work")}) ||
        !QDir(work).isEmpty())
        std::abort();
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
