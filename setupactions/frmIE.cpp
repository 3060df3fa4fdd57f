/*
 * Decides whether the browser set-up dialog may close and what answer it leaves. Command1_Click
 * returns true to hide the dialog, while TestPath returns true on failure, so a failed "Installa"
 * keeps the dialog open for another try. The caller reads the outcome from Tag once the dialog is
 * gone.
 */
#include "setupactions/frmIE.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/rtx/UtilityText.h"

namespace {

constexpr qint32 kErrBrowserSetup = 20000;

}  // namespace

// Each failing branch only raises its error and falls through to the shared lines at the end,
// which record and show it; a successful start is the one early return.
bool frmIE::TestPath() {
    const QString source = QStringLiteral("frmIE.TestPath");
    namespace U = KxRtxOle::Utility;
    const QString path = U::TrimBlanks(Path);
    qint32 attributes = 0;
    if (path.isEmpty()) {
        Err::Raise(kErrBrowserSetup, source, QStringLiteral("Nessun percorso specificato."));
    } else if (!QDir::isAbsolutePath(U::PathConvert(path))) {
        // A name is never looked for in the working folder, which may be anyone's.
        Err::Raise(
            kErrBrowserSetup, source,
            QCoreApplication::translate("frmIE", "Indicare il percorso completo del programma."));
    } else if (U::FileTest(path, &attributes) != U::FileFound) {
        // FileTest also fills `attributes`, so the folder test has to come after it.
        Err::Raise(kErrBrowserSetup, source,
                   QStringLiteral("Il file specificato non esiste o non è accessibile."));
    } else if ((attributes & U::AttrDirectory) != 0) {
        Err::Raise(kErrBrowserSetup, source,
                   QStringLiteral("Non è stato specificato un file valido."));
    } else if (!QFileInfo(U::PathConvert(path)).isExecutable()) {
        // Only a program is started: a document would go to whatever the desktop opens it with.
        Err::Raise(kErrBrowserSetup, source,
                   QStringLiteral("Il file specificato non esiste o non è accessibile."));
    } else {
        U::RunOptions options;
        options.noWait = true;
        if (!U::RunProgram(path, QStringList(), options))
            return false;
        // Hands on the error of the failed start itself, so that it is recorded and shown like the
        // others.
        U::RaiseLastError();
    }
    DvRtxExtra::ErrorRecord(source);
    (void)U::MessageBox();
    return true;
}

bool frmIE::Command1_Click(qint32 index) {
    if (index == 0) {
        if (TestPath())
            return false;
        Tag = QStringLiteral("*");
        return true;
    }
    // Every index but 0 counts as a refusal and wipes an earlier answer.
    Tag.clear();
    return true;
}
