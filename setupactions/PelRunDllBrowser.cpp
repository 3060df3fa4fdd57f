// The browser check: the version of the page engine against the version the packet requires,
// with the offer to run the browser's installer.
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "setupactions/PelRunDll.h"
#include "setupactions/SetupDialogs.h"
#include "setupactions/frmIE.h"

namespace {

constexpr qint32 kAnswerYes = 6;
// Yes and No, Yes the default, exclamation icon.
constexpr qint32 kYesNoExclamation = 4 + 48;
const QString kCrLf = QStringLiteral("\r\n");

// Gives exactly three numbers whatever the packet or the engine wrote: "5.50.4134.0600", parsed to
// 5, 50 and 4134, is shown as "5.50.4134".
QString VersionText(const PelRunDll::Version& v) {
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.build);
}

}  // namespace

// Answers 0 when the engine is recent enough or the user chooses to go on, 2 when the user agrees
// to leave and 3 after an accepted installer dialog. One message text grows along the way, so each
// box repeats what the earlier steps found.
qint32 PelRunDll::IEDetect(const QStringList& items, qint32& position) {
    const QString source = QStringLiteral("PelRunDll.IEDetect");
    namespace U = KxRtxOle::Utility;

    QString installPath;
    // Stays 0.0.0 when the packet has no VERSION= item.
    Version required;
    const auto own = [&](const QString& name, const QString& value) {
        if (name == QLatin1String("INSTALLPATH="))
            installPath = value;
        else if (name == QLatin1String("VERSION="))
            required = VersionParse(value);
        else
            return false;
        return true;
    };
    // Comes before any return, so position already stands at the next action even when the check
    // passes at once.
    if (ReadItems(items, position, own))
        return FailRecorded(source);

    QString message =
        QStringLiteral("Per eseguire questa applicazione è necessario che sul PC ") +
        QStringLiteral("sia installata una versione di Microsoft Internet Explorer ") +
        VersionText(required) + QStringLiteral(" (o successiva).");
    // Calling an empty std::function would throw, so a program that supplies none counts as having
    // no engine, just as a blank version text does.
    const std::optional<QString> installed =
        ports_.browserVersion ? ports_.browserVersion() : std::nullopt;
    if (!installed || installed->trimmed().isEmpty()) {
        message +=
            kCrLf + QStringLiteral("Su questo PC, Internet Explorer non risulta installato.");
    } else {
        const Version found = VersionParse(installed->trimmed());
        if (VersionEnough(found, required))
            return 0;
        message += kCrLf + QStringLiteral("Su questo PC, risulta installata una ") +
                   QStringLiteral("versione anteriore (") + VersionText(found) + u')';
    }

    // Without an INSTALLPATH= item nothing is offered and only the question about leaving is
    // asked.
    if (!installPath.isEmpty()) {
        message += kCrLf + QStringLiteral("E' possibile installare Internet ") +
                   QStringLiteral("Explorer dal CD di installazione dell'applicazione.") + kCrLf +
                   QStringLiteral("Vuoi eseguire adesso l'installazione?");
        if (U::MessageBox(message, kYesNoExclamation, Title) == kAnswerYes) {
            QString path = installPath;
            const qsizetype root = path.indexOf(QLatin1String("%%"));
            if (path.contains(QLatin1String("$$"))) {
                // Variables need the session object; without it the whole action fails, unlike the
                // "%%" case below, which goes on with an empty path.
                if (RegistryObject == nullptr)
                    return FailWith(source, QStringLiteral("Kxr not set."));
                path = RegistryObject->SubstituteVars(path, RegistryObject->Variables().Items);
            } else if (root >= 0) {
                QString rootText;
                bool failed = true;
                if (RegistryObject != nullptr) {
                    // An unresolved root only empties the path box: it is no failure of the check.
                    const U::ExitBlock keepError;
                    QString bare = path;
                    bare.remove(QLatin1String("%%"));
                    failed = RegistryObject->ResolveSourceRoot(bare, rootText, false);
                }
                // The root takes the place of the first "%%" only: "%%IE\SETUP.EXE" with root
                // "D:\" gives "D:\IE\SETUP.EXE".
                path = failed ? QString() : path.left(root) + rootText + path.mid(root + 2);
            }
            frmIE form;
            form.OwnerHwnd = HwndOwner;
            form.Caption = Title;
            form.Path = path;
            if (ports_.dialogs)
                ports_.dialogs->IeShowModal(form);
            // The dialog reports through Tag: text in it ends the run quietly, while an empty one
            // falls through to the question about leaving.
            if (!form.Tag.isEmpty())
                return 3;
        }
    }

    message += kCrLf + QStringLiteral("Si consiglia di chiudere l'applicazione e ") +
               QStringLiteral("installare Internet Explorer prima di eseguirla nuovamente.") +
               kCrLf + QStringLiteral("Confermi l'uscita dall'applicazione?");
    // Any answer but Yes lets the program go on with the engine missing or too old. The 2 is given
    // whatever CriticalError says.
    return U::MessageBox(message, kYesNoExclamation, Title) == kAnswerYes ? 2 : 0;
}
