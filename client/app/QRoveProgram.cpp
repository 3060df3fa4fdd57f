#include "client/app/QRoveProgram.h"
#include "platform/components/jpeg/KxJpegCvt.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRegularExpression>
#include <utility>

#include "client/app/MainWindowParts.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/mainwindow/views/QueryProgressView.h"
#include "client/startup/MsgFrm.h"
#include "client/startup/qlcModuleRunLists.h"
#include "client/startup/qlcModuleStart.h"
#include "client/startup/views/ClientSetupView.h"
#include "client/startup/views/LoginFormView.h"
#include "client/startup/views/MDIFrmView.h"
#include "client/startup/views/frmLoginView.h"
#include "common/RunTime.h"
#include "platform/browser/webengine/DvqScheme.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/components/Factory.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/ui/UiLanguage.h"
#include "platform/ui/widgets/KeyboardOnShow.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"
#include "setupactions/PelRunDll.h"
#include "setupactions/views/SetupDialogsWidgets.h"

namespace {

constexpr qint32 kErrCannotShow = 5;  // invalid procedure call: the window system refused

// An argument as the command-line parser reads it back whole: a value with blanks or quotes
// goes between quotes, a quote inside doubled.
QString QuoteArgument(const QString& argument) {
    static const QRegularExpression needsQuotes(QStringLiteral(R"([\s"])"));
    if (!argument.contains(needsQuotes))
        return argument;
    auto quoted = [](QString text) {
        return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
    };
    static const QRegularExpression switchForm(QStringLiteral(R"(^([/-][^=\s"]+=)(.*)$)"),
                                               QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = switchForm.match(argument);
    if (m.hasMatch())
        return m.captured(1) + quoted(m.captured(2));
    return quoted(argument);
}

}  // namespace

void QRoveProgram::BeforeApplication() {
    DvqScheme::Register();
    // The page engine's own pages (a site that cannot be reached) speak the program's language,
    // in which every session starts; the engine takes its language once, at its start.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--lang=")) {
        flags += flags.isEmpty() ? "--lang=it" : " --lang=it";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

QString QRoveProgram::CommandLineFrom(const QStringList& arguments) {
    QStringList parts;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        parts.append(QuoteArgument(arguments.at(i)));
    return parts.join(u' ');
}

QRoveProgram::QRoveProgram(QString commandLine) {
    Q_INIT_RESOURCE(animations);
    // The page engine starts its own processes now, beside the program's reading of its fonts,
    // log, INI, animations and registry, so that the first page finds them ready. No page is
    // made or loaded here: that waits for the logon.
    WebEnginePane::PrepareEngine();

    globals_.ProgramPath = QCoreApplication::applicationDirPath();
    globals_.Registry = &registry_;
    KxRegSvr::Registry::SetInstance(&registry_);
    globals_.Settings = &settings_;
    globals_.NewMessageDialog = NewMessageDialogWidgets;
    // The session's searches show their progress over the application frame.
    globals_.NewQueryProgressDialog = [this]() -> std::unique_ptr<QueryProgressDialog> {
        return std::make_unique<QueryProgressView>(frame_.get());
    };
    // A box without a caption of its own carries the same name as the program's other boxes.
    QGuiApplication::setApplicationDisplayName(MsgFrm::DesignCaption());
    InstallMessageBoxHandler();
    // Each box and dialog takes the keyboard as it comes on the screen.
    KeyboardOnShow::Install();
    globals_.NewLoginView = frmLoginView::New;
    loginForm_ = std::make_unique<LoginFormView>();
    registry_.SetLoginFormPort(loginForm_.get());
    ClientSetupView::Install(registry_);
    // The engine behind the main window's panes, started above, gets on with its work while the
    // password is checked.
    registry_.SetWhilePasswordCheck([this, first = true]() mutable {
        WebEnginePane::PrepareEngine();
        // At the program's start the engine's first tasks (its other processes) run while the
        // check ends, not after the first page is built. Only then: with a main window open, an
        // event let through here could act on the session that the logon is replacing.
        if (std::exchange(first, false) && mainWindow_ == nullptr)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    globals_.Product =
        ProductInfo(QStringLiteral("Sorbela Rove"), QStringLiteral(QR_PRODUCT_VERSION),
                    QStringLiteral("Copyright (C) %1 Sorbela").arg(QLatin1String(QR_BUILD_YEAR)));
    // Export servers read the program's title and version off its application object.
    QCoreApplication::setApplicationVersion(globals_.Product.Version());
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->setProperty("Title", globals_.Product.ProductName());
    globals_.ScreenPointer = [this](qint32 pointer) {
        const qint32 previous = pointer_;
        if (pointer == RunTime::PointerHourglass && pointer_ != RunTime::PointerHourglass)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else if (pointer != RunTime::PointerHourglass && pointer_ == RunTime::PointerHourglass)
            QGuiApplication::restoreOverrideCursor();
        pointer_ = pointer;
        return previous;
    };
    // The activity logs of the workstation, whatever the base folder of the start.
    globals_.Log.Writer().SetLogDir(KxRtxOle::Utility::CommonDataDir() +
                                    QStringLiteral("/QRove/log"));

    frame_ = std::make_unique<MDIFrmView>(
        globals_, std::move(commandLine), [this](QMdiArea& area) -> MDIFrmChild* {
            MainFrmView* view = MainFrmView::Create(globals_, MainWindowParts::Maker(), area);
            mainWindow_ = view;
            return view;
        });
}

QRoveProgram::~QRoveProgram() {
    frame_.reset();
    registry_.SetLoginFormPort(nullptr);
    loginForm_.reset();
    if (pointer_ == RunTime::PointerHourglass)
        QGuiApplication::restoreOverrideCursor();
    if (KxRegSvr::Registry::Instance() == &registry_)
        KxRegSvr::Registry::SetInstance(nullptr);
}

bool QRoveProgram::Start() {
    // The built-in servers join the program's one factory once, however many programs a process
    // starts (the gui tests start several).
    static const bool builtInFailed =
        qlcModule::RegisterBuiltInComponents(Components::Factory::Instance());
    Q_UNUSED(builtInFailed);
    // The JPEG converter draws with the application's fonts: it joins here, beside the window.
    static const bool converterFailed = Components::KxJpegCvt::RegisterBuiltIn();
    Q_UNUSED(converterFailed);
    // The set-up packets of the start-up lists; their browser check asks for the version of the
    // page engine that shows the program's pages.
    static const bool setupFailed = [] {
        PelRunDll::Ports ports;
        ports.dialogs = std::make_shared<SetupDialogsWidgets>();
        ports.browserVersion = [] {
            return std::optional<QString>(QString::fromLatin1(qWebEngineChromiumVersion()));
        };
        return PelRunDll::RegisterBuiltIn(Components::Factory::Instance(), std::move(ports));
    }();
    Q_UNUSED(setupFailed);
    // Until a reader's session names a language, the program speaks its own, Italian.
    (void)UiLanguage::Use(QStringLiteral("IT"));
    const bool failed = qlcModule::Main([this] {
        frame_->Load();
        if (frame_->Logic().InitFailed() || frame_->isVisible())
            return false;
        Err::Raise(kErrCannotShow, QStringLiteral("qlcModule.Main"),
                   QCoreApplication::translate("QRoveProgram",
                                               "La finestra principale non può essere mostrata."));
        return true;
    });
    return !failed && !frame_->Logic().InitFailed();
}
