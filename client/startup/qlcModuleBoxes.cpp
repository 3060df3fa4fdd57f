#include "client/startup/qlcModuleBoxes.h"

#include <QCoreApplication>
#include <memory>

#include "client/database/CatalogGeneration.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleHook.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/PageCallScope.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace qlcModule {
namespace {

// The profile's idle limit and dialog font, or none before the logon.
struct BoxSettings {
    qint32 timeOut = 0;
    MessageDialog::FontSpec font;
};

BoxSettings ProfileSettings(const qlcGlobals& globals) {
    BoxSettings s;
    if (globals.Registry == nullptr)
        return s;
    KxRegSvr::ClientConfig& config = globals.Registry->Config();
    KxRegSvr::FontDef font;
    if (!globals.Registry->ApplyFont(config.DialogFont, font))
        s.font = {font.Name, font.Size, font.Bold, font.Italic, font.Underline};
    s.timeOut = config.IdleLimit > 0 ? config.IdleLimit : 0;
    return s;
}

qint32 Options(const BoxSettings& s) {
    return MessageDialog::kOptionModal | MessageDialog::kOptionCentred |
           (s.timeOut != 0 ? MessageDialog::kOptionTimeOut : 0);
}

std::unique_ptr<MessageDialog> NewDialog(const qlcGlobals& globals, const QString& source) {
    std::unique_ptr<MessageDialog> dialog;
    if (globals.NewMessageDialog)
        dialog = globals.NewMessageDialog();
    if (!dialog)
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   QCoreApplication::translate("qlcModule", "Manca la finestra del messaggio"));
    return dialog;
}

}  // namespace

QString ReplyDamagedText(const KxRegSvr::Registry* registry) {
    const QString text = registry != nullptr ? registry->ErrorText(kErrReplyDamaged) : QString();
    if (!text.isEmpty())
        return text;
    return QCoreApplication::translate("qlcModule",
                                       "Il catalogo ha dato una risposta che non si può leggere. "
                                       "La pagina resta com'è: riprovare tra poco.");
}

qint32 DispError(qlcGlobals& globals, const QString& text, qint32 buttons) {
    const HookFlagsScope hook(globals);
    // A server that went away is no fault of the program: the log keeps the details, the reader
    // reads what it means for them.
    // So is a catalogue rebuilt under the session: the reader is told to search again, and
    // whatever shows the box, the session reads the new catalogue from here on.
    const qint32 pending = KxRtxOle::Utility::LastErrorNumber();
    if (pending == kErrCatalogRenewed)
        CatalogPins::Program().Clear();
    if (text.isEmpty() && (pending == kErrServerGone || pending == kErrCatalogRenewed) &&
        globals.Registry != nullptr) {
        (void)globals.Log.LogFileError(QStringLiteral("QROVE"), text, buttons,
                                       QStringLiteral("Sorbela"), 1, QStringLiteral("Errore"), 1);
        return KxRtxOle::Utility::MessageBox(globals.Registry->MessageText(pending), buttons,
                                             QStringLiteral("Sorbela"));
    }
    // Nor is a reply of the server that could not be read.
    if (text.isEmpty() && pending == kErrReplyDamaged) {
        (void)globals.Log.LogFileError(QStringLiteral("QROVE"), text, buttons,
                                       QStringLiteral("Sorbela"), 1, QStringLiteral("Errore"), 1);
        return KxRtxOle::Utility::MessageBox(ReplyDamagedText(globals.Registry), buttons,
                                             QStringLiteral("Sorbela"));
    }
    return globals.Log.LogFileError(QStringLiteral("QROVE"), text, buttons,
                                    QStringLiteral("Sorbela"), 0, QStringLiteral("Errore"), 1);
}

qint32 DispFailure(qlcGlobals& globals, const QString& text) {
    const HookFlagsScope hook(globals);
    const qint32 pending = KxRtxOle::Utility::LastErrorNumber();
    if (pending == kErrCatalogRenewed)
        CatalogPins::Program().Clear();
    (void)globals.Log.LogFileError(QStringLiteral("QROVE"), text, RunTime::BoxExclamation,
                                   QStringLiteral("Sorbela"), 1, QStringLiteral("Errore"), 1);
    // What was wrong with a reply of the server is for the log: the reader reads what it means
    // for them.
    const QString reason = pending == kErrReplyDamaged ? ReplyDamagedText(globals.Registry)
                                                       : KxRtxOle::Utility::LastErrorDescription();
    KxRtxOle::Utility::ErrorClear();
    QString shown = text;
    if (!reason.isEmpty() && !text.contains(reason))
        shown += (shown.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) + reason;
    return KxRtxOle::Utility::MessageBox(shown, RunTime::BoxExclamation, QStringLiteral("Sorbela"));
}

qint32 DispMessage(qlcGlobals& globals, const QString& text, qint32 style, const QString& title) {
    const QString source = QStringLiteral("qlcModule.DispMessage");
    // A page's call that brings up the same message again is answered without it.
    if (KxRtxOle::PageBoxes* page = KxRtxOle::PageCallScope::Current();
        page != nullptr && !page->FirstTime(title + QLatin1Char('\n') + text))
        return KxRtxOle::Utility::TimeOutAnswer(style);
    const HookFlagsScope hook(globals);
    // A box over a busy screen still gets the arrow to answer it with.
    const ScreenPointerScope pointer(globals.ScreenPointer, RunTime::PointerArrow);
    const BoxSettings settings = ProfileSettings(globals);
    const std::unique_ptr<MessageDialog> dialog = NewDialog(globals, source);
    if (!dialog) {
        DvRtxExtra::ErrorRecord(source);
        return -1;
    }
    dialog->Message = text;
    dialog->Style = style;
    dialog->Title = title;
    dialog->TimeOut = settings.timeOut;
    dialog->Alignment = 0;
    dialog->Font = settings.font;
    dialog->Options = Options(settings);
    const qint32 answer = dialog->Show();
    if (answer < 0) {
        DvRtxExtra::ErrorRecord(source, 4);
        return -1;
    }
    return answer;
}

qint32 InputString(qlcGlobals& globals, const QString& prompt, QString& value, qint32 style,
                   bool password) {
    const QString source = QStringLiteral("qlcModule.InputString");
    const HookFlagsScope hook(globals);
    const ScreenPointerScope pointer(globals.ScreenPointer, RunTime::PointerArrow);
    const BoxSettings settings = ProfileSettings(globals);
    const std::unique_ptr<MessageDialog> dialog = NewDialog(globals, source);
    if (!dialog) {
        DvRtxExtra::ErrorRecord(source);
        return -1;
    }
    dialog->Style = style;
    dialog->TimeOut = settings.timeOut;
    dialog->Font = settings.font;
    dialog->Message = prompt;
    dialog->Text = value;
    dialog->Alignment = 0;
    dialog->PasswordChar = password ? QStringLiteral("*") : QString();
    dialog->Options = Options(settings);
    const qint32 answer = dialog->ShowInput();
    if (answer < 0) {
        DvRtxExtra::ErrorRecord(source, 4);
        return -1;
    }
    value = dialog->Text;
    return answer;
}

}  // namespace qlcModule
