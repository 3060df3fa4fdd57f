// The release stamp and the pause.
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <cmath>
#include <limits>

#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/rtx/UtilityText.h"
#include "setupactions/PelRunDll.h"

namespace {

// The pause when the packet has no TIME= item.
constexpr qint32 kDefaultSeconds = 10;
// A pause hands the event loop this many milliseconds at a time, and sleeps a little between
// turns so that it does not spin a processor.
constexpr qint32 kEventSliceMs = 20;
constexpr qint32 kNapMs = 10;

}  // namespace

// Stamps the release into the program's INI file, taking it from the packet or else from the
// installation source. Each failure answers 2, whatever CriticalError says.
qint32 PelRunDll::ReleaseSet(const QStringList& items, qint32& position) {
    const QString source = QStringLiteral("PelRunDll.ReleaseSet");
    namespace U = KxRtxOle::Utility;
    constexpr bool kAlways2 = true;

    // Optional, so that an item with an empty value differs from no item: "RELEASE=" alone stamps
    // an empty version and leaves the source unread.
    std::optional<QString> release;
    const auto own = [&](const QString& name, const QString& value) {
        if (name != QLatin1String("RELEASE="))
            return false;
        release = value;
        return true;
    };
    if (ReadItems(items, position, own))
        return FailRecorded(source, kAlways2);
    // Checked after the items are read, since they may set the folder.
    if (LocalPathRefused(source))
        return FailRaised(source, kAlways2);

    KxRtxOle::IniStore store;
    // The base path is asked for only here, so a packet that names its release needs no session
    // object.
    if (!release) {
        QString basePath;
        if (GetBasePath(basePath))
            return FailRaised(source, kAlways2);
        store.SetFileName(U::AddBackslash(basePath) + QStringLiteral("AUTORUN.INF"));
        release =
            U::GetSetting(QStringLiteral("Options"), QStringLiteral("Version"), QString(), store);
    }
    // The same store is turned to its second file only after the version has been read from the
    // first.
    store.SetFileName(ProgramIniFile());
    if (U::SaveSetting(QStringLiteral("QROVE"), QStringLiteral("Version"), *release, store))
        return FailRecorded(source, kAlways2);
    return 0;
}

qint32 PelRunDll::Sleep(const QStringList& items, qint32& position) {
    const QString source = QStringLiteral("PelRunDll.Sleep");
    namespace U = KxRtxOle::Utility;
    constexpr bool kAlways2 = true;
    constexpr bool kSkipUnknown = true;

    double seconds = kDefaultSeconds;
    const auto own = [&](const QString& name, const QString& value) {
        if (name != QLatin1String("TIME="))
            return false;
        // Halves go to the even number in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
        seconds = std::nearbyint(U::LeadingNumber(value));
        return true;
    };
    if (ReadItems(items, position, own, kSkipUnknown))
        return FailRecorded(source, kAlways2);

    // The end of the pause must be a tick the 32-bit clock can name.
    const qint32 start = U::TickCount();
    const double end = static_cast<double>(start) + seconds * 1000.0;
    // Written as a negated "all in range" so that a NaN, which fails every comparison, is refused
    // too. It also keeps the cast below defined: 2147483 seconds fit as milliseconds, 2147484 do
    // not.
    if (!(seconds * 1000.0 >= std::numeric_limits<qint32>::min() &&
          seconds * 1000.0 <= std::numeric_limits<qint32>::max() &&
          end >= std::numeric_limits<qint32>::min() && end <= std::numeric_limits<qint32>::max())) {
        Err::Raise(RunTime::ErrOverflow, source, QStringLiteral("Overflow"));
        return FailRaised(source, kAlways2);
    }
    const qint32 length = static_cast<qint32>(seconds * 1000.0);
    // The difference of two ticks stays right when the clock wraps during the pause.
    const auto elapsed = [start] {
        // Unsigned subtraction wraps by definition where signed would overflow: from 2147483000 to
        // -2147483296 it gives 1000.
        return static_cast<qint32>(static_cast<quint32>(U::TickCount()) -
                                   static_cast<quint32>(start));
    };
    // A zero or negative length ends at once. Event handlers run inside this loop and may change
    // the object's fields, so it relies on locals alone.
    while (elapsed() < length) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSliceMs);
        QThread::msleep(kNapMs);
    }
    return 0;
}
