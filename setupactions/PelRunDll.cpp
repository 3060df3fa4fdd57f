/*
 * Carries out a packet of setup actions, each an ACTION= item followed by its parameters as
 * NAME=value items. Run has the packet split and walks the list, handing each action the list and
 * the position after its ACTION= item. ReadItems collects parameters, giving an action's own
 * callback the first look and GetStandardParm the rest, whose values land in members that persist
 * from one action to the next. The helpers that read items and check paths return true on failure;
 * the Fail functions turn an error into code 1, or 2 when it is critical.
 */
#include "setupactions/PelRunDll.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <exception>
#include <limits>

#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/components/Factory.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Registry.h"
#include "setupactions/SetupDialogs.h"

namespace {

// Holds the equals sign and capitals, the form in which PacketItemSplit gives names.
const QString kAction = QStringLiteral("ACTION=");

// A number as the packet gives it, rounded to a 32-bit whole number (halves to the even
// neighbour); false when it leaves that range.
bool RoundToLong(double value, qint32& result) {
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is tested after
    // rounding, so 2147483647.4 passes and 2147483647.5 does not.
    const double rounded = std::nearbyint(value);
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused
    // before the cast.
    if (!(rounded >= std::numeric_limits<qint32>::min() &&
          rounded <= std::numeric_limits<qint32>::max()))
        return false;
    result = static_cast<qint32>(rounded);
    return true;
}

}  // namespace

PelRunDll::PelRunDll(QObject* parent) : QObject(parent) {}

PelRunDll::PelRunDll(Ports ports, QObject* parent) : QObject(parent), ports_(std::move(ports)) {}

PelRunDll::~PelRunDll() = default;

// The lambda holds its own copy of ports, so the factory can create objects after the caller's
// argument is gone.
bool PelRunDll::RegisterBuiltIn(Components::Factory& factory, Ports ports) {
    return factory.Register(QLatin1String(kProgId),
                            [ports] { return std::make_unique<PelRunDll>(ports); });
}

// --- Run and the pending error ------------------------------------------------------------------

qint32 PelRunDll::Run(QString& Packet, qint32& Mode, KxRegSvr::Registry* Registry) {
    // Returns the code of the last action run, 0 when the first item is no action, or the code of
    // a Fail function.
    const QString source = QStringLiteral("PelRunDll.Run");
    Q_UNUSED(Mode);  // the caller's list kind; every kind runs alike
    try {
        // Kept for GetBasePath, which reports an error when it is null.
        RegistryObject = Registry;
        if (!parser_)
            parser_ = std::make_unique<KxRegSvr::Registry>();
        QString progId;
        QStringList items;
        if (parser_->ParamParse(Packet, progId, items))
            return FailRecorded(source);
        if (items.isEmpty())
            return FailWith(source, QStringLiteral("No command."));

        const qint32 last = static_cast<qint32>(items.size());
        // Positions count from 1, so items[position - 1] is the current item and last + 1 means
        // the list is used up.
        qint32 position = 1;
        qint32 result = 0;
        while (position <= last) {
            QString name;
            QString value;
            if (GetPacketItem(items[position - 1], name, value))
                return FailRecorded(source);
            // An action must leave position on the next ACTION= item or past the end for the run
            // to go on. ReadItems leaves it unchanged on failure, still on a parameter, so an
            // action that returns then can end the run here with its own code.
            if (name.compare(kAction, Qt::CaseInsensitive) != 0)
                return result;
            // The action starts at its first parameter; on its own ACTION= item ReadItems would
            // stop at once and read nothing.
            ++position;
            const QString keyword = value.toUpper();
            if (keyword == QLatin1String("COPYDEMOFILES"))
                result = DemoFilesCopy(items, position);
            else if (keyword == QLatin1String("COPYPROFILES"))
                result = ProfilesCopy(items, position);
            else if (keyword == QLatin1String("DOWNLOAD"))
                result = FileDownload(items, position);
            else if (keyword == QLatin1String("FAXSETUP"))
                result = FaxSetup(items, position);
            else if (keyword == QLatin1String("IEDETECT"))
                result = IEDetect(items, position);
            else if (keyword == QLatin1String("RELEASESET"))
                result = ReleaseSet(items, position);
            else if (keyword == QLatin1String("SLEEP"))
                result = Sleep(items, position);
            else
                return FailWith(source, QStringLiteral("Unknown command."));
        }
        return result;
    } catch (const std::exception& e) {
        // A std::exception from an action becomes a recorded error and a return code instead of
        // reaching the caller.
        Err::Raise(kErrGeneral, source, QString::fromLocal8Bit(e.what()));
        return FailRaised(source);
    }
}

QString PelRunDll::LastError() const {
    return KxRtxOle::Utility::LastErrorText();
}

void PelRunDll::LastError(QVariant& Number, QVariant& Source, QVariant& Description,
                          QVariant& HelpFile, QVariant& HelpContext, QVariant& LastDLLError) const {
    // Copied once, so the six values belong to the same error.
    const KxRtxOle::ErrorInfo e = KxRtxOle::Utility::LastError();
    Number = e.number;
    Source = e.source;
    Description = e.description;
    HelpFile = e.helpFile;
    HelpContext = e.helpContext;
    LastDLLError = e.dllError;
}

// --- Items --------------------------------------------------------------------------------------

void PelRunDll::PacketItemSplit(const QString& item, QString& name, QString& value) {
    // The split is at the first equals sign, which stays with the capitalised name: Title=A=B
    // gives TITLE= and A=B. Without one, both results are empty.
    const qsizetype equals = item.indexOf(u'=');
    name = equals < 0 ? QString() : item.left(equals + 1).toUpper();
    value = equals < 0 ? QString() : KxRtxOle::Utility::TrimBlanksLeft(item.mid(equals + 1));
}

bool PelRunDll::GetPacketItem(const QString& item, QString& name, QString& value) {
    PacketItemSplit(item, name, value);
    // An empty item passes with an empty name. Text without an equals sign is a syntax error,
    // recorded here, which is why Run ends with FailRecorded.
    if (!name.isEmpty() || item.isEmpty())
        return false;
    const QString source = QStringLiteral("PelRunDll.GetPacketItem");
    Err::Raise(kErrGeneral, source, QStringLiteral("Errore di sintassi."));
    DvRtxExtra::ErrorRecord(source);
    return true;
}

// Stores one parameter in the member it names. The name must come as PacketItemSplit gives it, in
// capitals with the equals sign. A refused value leaves its member as it was.
bool PelRunDll::GetStandardParm(const QString& name, const QString& value) {
    const QString source = QStringLiteral("PelRunDll.GetStandardParm");
    if (name == QLatin1String("CRITICALERROR=")) {
        // A number other than 0 makes the Fail functions return 2 from this item on.
        CriticalError = KxRtxOle::Utility::LeadingNumber(value) != 0;
    } else if (name == QLatin1String("FILTERPATH=")) {
        FilterPath = value;
    } else if (name == QLatin1String("RUNFIRST=")) {
        bool flag = false;
        if (!KxRtxOle::Utility::TextToBoolean(value, flag)) {
            Err::Raise(
                kErrTypeMismatch, source,
                QStringLiteral("RUNFIRST=%1 is neither True, False nor a number.").arg(value));
            DvRtxExtra::ErrorRecord(source);
            return true;
        }
        RunFirst = flag;
    } else if (name == QLatin1String("INIFILE=")) {
        IniFile = value;
    } else if (name == QLatin1String("LOCALPATH=")) {
        LocalPath = value;
    } else if (name == QLatin1String("HWNDOWNER=")) {
        qint32 handle = 0;
        // The value must fit 32 bits: 4294967296 is refused as an overflow, not cut down to 0.
        if (!RoundToLong(KxRtxOle::Utility::LeadingNumber(value), handle)) {
            Err::Raise(RunTime::ErrOverflow, source, QStringLiteral("Overflow"));
            DvRtxExtra::ErrorRecord(source);
            return true;
        }
        HwndOwner = handle;
    } else if (name == QLatin1String("TITLE=")) {
        Title = value;
    } else {
        Err::Raise(kErrGeneral, source, QStringLiteral("Unknown parm: ") + name);
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    return false;
}

// On failure basePath is empty and the error is raised but not recorded; that is left to the
// caller, and FailRaised does it.
bool PelRunDll::GetBasePath(QString& basePath) const {
    namespace U = KxRtxOle::Utility;
    const QString source = QStringLiteral("PelRunDll.GetBasePath");
    basePath.clear();
    if (RegistryObject == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source, QStringLiteral("Kxr not set."));
        return true;
    }
    const QString variable = QStringLiteral("HTMLPATH");
    QString path;
    if (RegistryObject->Variables().Items.Exists(variable))
        path = U::PathConvert(RegistryObject->SubstituteVars(QStringLiteral("$$HTMLPATH$$"),
                                                             RegistryObject->Variables().Items));
    // The actions copy and run what lies under the base: a name without a folder of its own is
    // taken in the registry's folder, as the registry's other names are, and never in the
    // working folder, which may be anyone's.
    const QString registryFile = RegistryObject->RegistryFile();
    // With a registry file in /opt/app and a path of html/index.htm, this gives
    // /opt/app/html/index.htm and so the base /opt/app/html/.
    if (!path.isEmpty() && !QDir::isAbsolutePath(path) && !registryFile.isEmpty())
        path = QFileInfo(registryFile).absolutePath() + u'/' + path;
    const qsizetype separator = U::LastPathSeparator(path);
    // Also catches a missing HTMLPATH, which leaves path empty, and a relative path when the
    // registry has no file name.
    if (separator < 0 || !QDir::isAbsolutePath(path)) {
        Err::Raise(
            kErrGeneral, source,
            QCoreApplication::translate("PelRunDll",
                                        "Impossibile determinare la cartella di installazione: la "
                                        "variabile HTMLPATH non indica un percorso completo."));
        return true;
    }
    // The separator stays on, so a name can be appended directly. The last part counts as a file:
    // /opt/app/html gives /opt/app/.
    basePath = path.left(separator + 1);
    return false;
}

QString PelRunDll::ProgramIniFile() const {
    // Without OEM the program keeps its INI file in the user's configuration folder, apart from
    // the base folder: the file it opened is the one it names in the packet, and an action
    // before that item (the program's items stand at the packet's end) knows it by the base
    // folder.
    if (!IniFile.isEmpty())
        return IniFile;
    return KxRtxOle::Utility::ProgramIniFile(LocalPath);
}

// Raises its error without recording it, as GetBasePath does.
bool PelRunDll::LocalPathRefused(const QString& source) const {
    if (LocalPath.isEmpty()) {
        Err::Raise(kErrGeneral, source,
                   QStringLiteral("Impossibile determinare il path di installazione."));
        return true;
    }
    // The converted path serves this test alone; LocalPath keeps the text it was given, which the
    // message shows.
    if (!QDir::isAbsolutePath(KxRtxOle::Utility::PathConvert(LocalPath))) {
        Err::Raise(kErrGeneral, source,
                   QCoreApplication::translate("PelRunDll",
                                               "La cartella del programma \"%1\" non è un "
                                               "percorso completo.")
                       .arg(LocalPath));
        return true;
    }
    return false;
}

// Reads parameters from position up to the next ACTION= item or the end. The callback returns true
// for an item it takes; an empty one leaves them all to GetStandardParm.
bool PelRunDll::ReadItems(const QStringList& items, qint32& position, const OwnItem& own,
                          bool skipUnknown) {
    const qint32 last = static_cast<qint32>(items.size());
    // A local counter, so that a failure leaves the caller's position unchanged.
    qint32 at = position;
    for (; at <= last; ++at) {
        QString name;
        QString value;
        if (GetPacketItem(items[at - 1], name, value))
            return true;
        if (name == kAction)
            break;
        if (own && own(name, value))
            continue;
        // The call comes first in the test, so standard parameters are stored with skipUnknown
        // too; the flag passes over what GetStandardParm refuses. An item without an equals sign
        // fails above in either case.
        if (GetStandardParm(name, value) && !skipUnknown)
            return true;
    }
    // The next ACTION= item, or last + 1, which ends Run's loop.
    position = at;
    return false;
}

qint32 PelRunDll::SkipItems(const QStringList& items, qint32 position) {
    const qint32 last = static_cast<qint32>(items.size());
    qint32 at = position;
    for (; at <= last; ++at) {
        QString name;
        QString value;
        // PacketItemSplit raises nothing, so a malformed item among those passed over does not
        // become an error as it would through GetPacketItem.
        PacketItemSplit(items[at - 1], name, value);
        if (name == kAction)
            break;
    }
    return at;
}

// --- Failure endings ----------------------------------------------------------------------------

qint32 PelRunDll::FailRaised(const QString& source, bool always2) const {
    // For an error raised and not yet recorded. The condition is the whole of always2 ||
    // CriticalError: either gives 2, neither gives 1.
    DvRtxExtra::ErrorRecord(source);
    return always2 || CriticalError ? 2 : 1;
}

// For an error that a helper such as GetPacketItem or ReadItems has already recorded; the codes
// are those of FailRaised.
qint32 PelRunDll::FailRecorded(const QString& source, bool always2) const {
    DvRtxExtra::ErrorRecord(source, 4);
    return always2 || CriticalError ? 2 : 1;
}

qint32 PelRunDll::FailWith(const QString& source, const QString& text, bool always2) const {
    Err::Raise(kErrGeneral, source, text);
    return FailRaised(source, always2);
}

// --- Versions -----------------------------------------------------------------------------------

PelRunDll::Version PelRunDll::VersionParse(const QString& text) {
    Version v;
    QString rest = text;
    // Filled in order from the text between the dots: 6.0.2800.1106 gives 6, 0 and 2800, and the
    // fourth part is ignored.
    qint32* parts[] = {&v.major, &v.minor, &v.build};
    for (qint32* part : parts) {
        const qsizetype dot = rest.indexOf(u'.');
        const QString head = dot < 0 ? rest : rest.left(dot);
        // A part outside the 32-bit range counts as 0, and the parts after it are still read.
        if (!RoundToLong(KxRtxOle::Utility::LeadingNumber(head), *part))
            *part = 0;
        rest = dot < 0 ? QString() : rest.mid(dot + 1);
    }
    return v;
}

// The first part that differs decides, so 6.0.100 is enough for 5.5.4000 though its minor and
// build are lower. Equal versions are enough.
bool PelRunDll::VersionEnough(const Version& installed, const Version& required) {
    if (installed.major != required.major)
        return installed.major > required.major;
    if (installed.minor != required.minor)
        return installed.minor > required.minor;
    return installed.build >= required.build;
}
