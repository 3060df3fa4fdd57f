#include "shell/qShellMod.h"

#include <QDir>
#include <QLockFile>
#include <QVariant>
#include <cmath>
#include <exception>
#include <limits>

#include "autolist/sections/AutoRunSections.h"
#include "platform/power/PowerPort.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityRegistry.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/winreg/WinRegistry.h"
#include "shell/AutoRunList.h"
#include "shell/SetupFileMod.h"
#include "shell/ShellWindows.h"
#include "shell/frmShutdown.h"

using namespace SetupFileMod;

namespace qShellMod {

namespace {

ShellState& state() {
    static ShellState s;
    return s;
}

// A setting as a whole number: decimal digits with a sign, or a decimal fraction rounded half
// to even; anything else, or a number out of [low, high], fails with the error recorded.
bool numberRead(const QString& text, qint64 low, qint64 high, qint64& number) {
    const QString digits = text.trimmed();
    bool ok = false;
    double value = digits.toLongLong(&ok);
    if (!ok) {
        value = digits.toDouble(&ok);
        if (ok && std::isfinite(value))
            value = std::nearbyint(value);
        else
            ok = false;
    }
    if (!ok) {
        dfErrorSet(kErrTypeMismatch, QStringLiteral("Type mismatch"),
                   QStringLiteral("qShellMod.AutoRun"));
        return true;
    }
    if (value < double(low) || value > double(high)) {
        dfErrorSet(kErrOverflow, QStringLiteral("Overflow"), QStringLiteral("qShellMod.AutoRun"));
        return true;
    }
    number = qint64(value);
    return false;
}

// The alert for a main program whose path cannot be read. A store refused for who may change
// it says so and why, as whoever keeps the terminal must mend the permissions, not the path.
QString pathUnknownText() {
    const QString unknown =
        QStringLiteral("Non è stato possibile determinare il percorso per Sorbela Rove.");
    if (AutoRunSections::DllCodeOf(dfErrorGet().ErrDescription) != WinReg::AccessDenied)
        return unknown;
    const QString why = WinReg::WinRegistry(KxRtxOle::Utility::RegistryRoot())
                            .TrustRefusal(WinReg::HKEY_LOCAL_MACHINE);
    if (why.isEmpty())
        return unknown;
    return QStringLiteral(
               "Il registro di sistema è stato rifiutato perché %1: non viene letto "
               "finché altri possono cambiarlo.\n%2")
        .arg(why, unknown);
}

void mainProgramRun(ShellContext& context) {
    QVariant path;
    QString folder;
    if (dfRegistryRead(QString::fromLatin1(kAppPathsKey), QString(), path,
                       WinReg::HKEY_LOCAL_MACHINE)) {
        context.Windows->ShowAlert(pathUnknownText());
    } else {
        const QString value = dfRegistryValueText(path);
        const qsizetype last = std::max(value.lastIndexOf(u'\\'), value.lastIndexOf(u'/'));
        folder = last < 0 ? value : value.left(last);
    }
    const QString program = dfAddBackslash(folder) + QLatin1String(kMainProgram);
    if (!dfSpawn(program))
        return;
    dfErrorShow(QStringLiteral("Impossibile avviare Sorbela Rove."));
    if (dfMsgBox(QStringLiteral("Si vuole rimuovere la 'blindatura' da questo pc?"),
                 vbYesNo | vbQuestion | vbDefaultButton2) == vbYes)
        ShellRestore(context);
    DesktopStart();
}

}  // namespace

ShellState& State() {
    return state();
}

int Main(ShellContext& context) {
    // One copy at a time: the lock lives as long as this call, and a copy that died leaves a
    // stale lock that the next start takes over.
    // A lock that cannot be made at all (no such folder, a read-only one) does not keep the
    // terminal from starting.
    QDir().mkpath(dfWindowsDir());
    QLockFile running(dfAddBackslash(dfWindowsDir()) + QStringLiteral("QRSHELL.lock"));
    running.setStaleLockTime(0);
    if (!running.tryLock(0) && running.error() == QLockFile::LockFailedError)
        return 1;
    try {
        state().IniPath = dfAddBackslash(dfWindowsDir()) + QStringLiteral("SORBELA.INI");
        if (AutoRun(context))
            return 0;
        mainProgramRun(context);
    } catch (const std::exception& e) {
        (void)dfMsgBox(QString::fromLocal8Bit(e.what()), vbCritical | vbOKOnly);
    } catch (...) {
        (void)dfMsgBox(QStringLiteral("Errore imprevisto."), vbCritical | vbOKOnly);
    }
    try {
        context.Windows->AlertUnload();
        if ((state().IsShell & 1) != 0) {
            const qint32 flags = context.Windows->ShutDown(state().ShutCount);
            if (context.Power != nullptr) {
                if (flags == frmShutdown::EWX_SHUTDOWN)
                    (void)context.Power->PowerOff();
                else if (flags == frmShutdown::EWX_REBOOT)
                    (void)context.Power->Reboot();
            }
        }
    } catch (...) {
        // The end steps ignore their errors.
    }
    return 0;
}

bool AutoRun(ShellContext& context) {
    try {
        ShellState& s = state();
        qint64 number = 0;
        if (numberRead(dfIniRead(QStringLiteral("QROVE"), QStringLiteral("IsShell"),
                                 QStringLiteral("0"), s.IniPath),
                       std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(),
                       number))
            return true;
        s.IsShell = qint32(number);
        if (numberRead(dfIniRead(QStringLiteral("QROVE"), QStringLiteral("ShutCount"),
                                 QStringLiteral("0"), s.IniPath),
                       std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                       number))
            return true;
        s.ShutCount = qint32(std::clamp<qint64>(number, 0, frmShutdown::kMaxCount));
        if (s.IsShell != 0) {
            const QStringList lines = AutoRunList::Lines();
            if (!lines.isEmpty())
                context.Windows->AutoRunStart(lines);
        }
        return false;
    } catch (const std::exception& e) {
        dfErrorSet(kErrShell, QString::fromLocal8Bit(e.what()),
                   QStringLiteral("qShellMod.AutoRun"));
        return true;
    }
}

void ShellRestore(const ShellContext& context) {
    if (context.PlatformId == VER_PLATFORM_WIN32_NT) {
        (void)dfMsgBox(QStringLiteral("La blindatura su questo pc non è applicabile da Sorbela. "
                                      "Il sistema operativo è Windows NT."),
                       vbOKOnly);
        return;
    }
    dfIniWrite(QStringLiteral("boot"), QStringLiteral("shell"), QStringLiteral("EXPLORER.EXE"),
               dfAddBackslash(dfWindowsDir()) + QStringLiteral("SYSTEM.INI"));
}

void DesktopStart() {
    const QString command =
        dfIniRead(QStringLiteral("QROVE"), QStringLiteral("Desktop"), QString(), state().IniPath)
            .trimmed();
    if (command.isEmpty())
        return;
    QString program;
    QString parameters;
    KxRtxOle::Utility::CommandSplit(command, program, parameters);
    (void)dfSpawn(program, parameters, QString(), true);
}

}  // namespace qShellMod
